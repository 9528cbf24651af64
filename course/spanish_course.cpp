#include "spanish_course.h"

#include "machine_translation.h"
#include "mueller_entry.h"
#include "platform/text_utils.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>

namespace wordvane::course {
namespace {

// More alternatives than this are more than a learner reads in a question.
constexpr size_t kMaxAlternatives = 3;

std::vector<std::string> SplitAlternatives(const std::string& translation)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t bar = translation.find('|', start);
        std::string part
            = translation.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!part.empty())
            parts.push_back(part);
        if (bar == std::string::npos)
            return parts;
        start = bar + 1;
    }
}

// Equal as a learner reads them: case and marks aside.
// The translator's English, French and Portuguese for each Spanish word; empty ones without it.
std::tuple<std::vector<std::string>, std::vector<std::string>, std::vector<std::string>> TranslateSpanish(
    MachineTranslations* machine, const std::vector<std::string>& words)
{
    if (machine == nullptr)
        return {std::vector<std::string>(words.size()), std::vector<std::string>(words.size()),
            std::vector<std::string>(words.size())};
    return {machine->Translate("spa-eng", words), machine->Translate("es-fr", words), machine->Translate("es-pt", words)};
}

bool IsSpanishLetter(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return true;
    for (char32_t letter : std::u32string_view(U"áéíóúüñ")) {
        if (c == letter)
            return true;
    }
    return false;
}

// The lemmas of one analysed unit "^form/lemma<tags>/lemma<tags>$" (or "^form/*form$").
// The word class of a tag list: 'n', 'v', 'a' (adjective), 'r' (adverb), or 0.
char TagClass(const std::string& tags)
{
    if (tags.rfind("<n>", 0) == 0)
        return 'n';
    if (tags.rfind("<vb", 0) == 0)
        return 'v';
    if (tags.rfind("<adj>", 0) == 0)
        return 'a';
    if (tags.rfind("<adv>", 0) == 0)
        return 'r';
    return 0;
}

std::vector<std::string> UnitLemmas(const std::string& line, char& ownClass)
{
    std::vector<std::string> lemmas;
    ownClass = 0;
    if (line.size() < 2 || line.front() != '^' || line.back() != '$'
        || std::count(line.begin(), line.end(), '^') != 1)
        return lemmas;
    const std::string unit = line.substr(1, line.size() - 2);
    size_t slash = unit.find('/');
    while (slash != std::string::npos) {
        size_t next = unit.find('/', slash + 1);
        std::string analysis
            = unit.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
        slash = next;
        if (analysis.empty() || analysis.front() == '*' || analysis.find("<np>") != std::string::npos)
            continue;
        const size_t tags = analysis.find_first_of("<#+");
        std::string lemma = FoldCase(analysis.substr(0, tags));
        // The class of the word as a word of its own, as its first analysis with itself as lemma says.
        const std::string form = unit.substr(0, unit.find('/'));
        if (ownClass == 0 && tags != std::string::npos && lemma == FoldCase(form))
            ownClass = TagClass(analysis.substr(tags));
        if (!lemma.empty() && std::find(lemmas.begin(), lemmas.end(), lemma) == lemmas.end())
            lemmas.push_back(std::move(lemma));
    }
    if (lemmas.empty() && unit.find("<np>") != std::string::npos)
        lemmas.push_back(kProperNoun);
    return lemmas;
}

std::string JoinAlternatives(const std::vector<std::string>& alternatives)
{
    std::string joined;
    for (const std::string& alternative : alternatives)
        joined += (joined.empty() ? "" : "|") + alternative;
    return joined;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string WithoutHead(const std::string& text, std::initializer_list<const char*> heads)
{
    for (const char* head : heads) {
        const std::string h = head;
        if (text.size() > h.size() && text.compare(0, h.size(), h) == 0)
            return text.substr(h.size());
    }
    return text;
}

// A translation as a learner reads it: lower case, no article or "to", no marks of an unknown
// word ("*") or of the translator's grammar ("#", "@"), nothing a phrase list cannot carry, two
// words at most. Empty when nothing usable is left.
std::string CleanWord(const std::string& raw, const std::string& code)
{
    std::string text = FoldCase(Trim(raw));
    while (!text.empty() && (text.back() == '.' || text.back() == ','))
        text.pop_back();
    if (text.empty() || text.find_first_of("*#@()[]{}_=;:.0123456789/,|!?\"\t") != std::string::npos)
        return {};
    if (code == "en")
        text = WithoutHead(text, {"to ", "the ", "a ", "an "});
    else if (code == "fr")
        text = WithoutHead(text, {"le ", "la ", "les ", "l'", "un ", "une "});
    else if (code == "pt")
        text = WithoutHead(text, {"o ", "a ", "os ", "as ", "um ", "uma "});
    text = Trim(text);
    if (text.empty() || std::count(text.begin(), text.end(), ' ') > 1)
        return {};
    // A conjugated verb ("il élabore"), not the word.
    if (code == "fr" && (text.rfind("il ", 0) == 0 || text.rfind("elle ", 0) == 0))
        return {};
    return text;
}

// The first words of the Mueller entry written exactly as the English word, unless its main
// sense is marked archaic, coarse or rare.
std::vector<std::string> MuellerWords(
    const DictdDictionary& mueller, const std::string& english, char preferred = 0)
{
    for (const DictdEntry* entry : mueller.Lookup(english)) {
        // Month and language names are written capitalised; other capitals are names.
        if (FoldCase(entry->headword) != english)
            continue;
        // The first word class that has words: the entry's first block may be a rare use.
        for (char wordClass : {preferred, 'n', 'a', 'v', 'r'}) {
            if (wordClass == 0)
                continue;
            MuellerSense sense = MuellerMainSense(entry->body, wordClass);
            if (!sense.seeAlso.empty() || sense.words.empty()
                || std::any_of(sense.labels.begin(), sense.labels.end(), AvoidedUsageLabel))
                continue;
            std::vector<std::string> words;
            for (const std::string& word : sense.words) {
                if (!word.empty() && word.find_first_of("=|\t,;()") == std::string::npos)
                    words.push_back(word);
            }
            if (!words.empty())
                return words;
        }
    }
    return {};
}

bool KnownEnglish(const DictdDictionary& mueller, const std::string& text)
{
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        if (mueller.entries().count(word) == 0)
            return false;
    }
    return true;
}

struct Candidate {
    CoursePhrase phrase;
    int64_t count = 0;
    size_t order = 0; // in the English course, for ties
};

int64_t PhraseCount(const std::string& text, const std::unordered_map<std::string, int64_t>& counts)
{
    // A phrase of several words is as common as its rarest word of some length.
    int64_t lowest = -1;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        if (platform::text::CharacterCount(word) < 3)
            continue;
        auto found = counts.find(word);
        int64_t count = found == counts.end() ? 0 : found->second;
        lowest = lowest < 0 ? count : std::min(lowest, count);
    }
    if (lowest < 0) {
        auto found = counts.find(text);
        lowest = found == counts.end() ? 0 : found->second;
    }
    return lowest;
}

// Whether a phrase would answer itself: a main translation reads as the phrase. A Russian, French
// or Portuguese translation whose main one does, but another does not, shows the other first.
bool AnswersItself(CoursePhrase& phrase)
{
    const std::string text = Plain(phrase.text);
    for (auto& [code, translation] : phrase.translations) {
        std::vector<std::string> alternatives = SplitAlternatives(translation);
        auto other = std::find_if(alternatives.begin(), alternatives.end(),
            [&text](const std::string& alternative) { return Plain(alternative) != text; });
        // The English main word is the sense the other languages translate: another English
        // word first would be another sense.
        if (other == alternatives.end() || (code == "en" && other != alternatives.begin()))
            return true;
        if (other != alternatives.begin()) {
            std::rotate(alternatives.begin(), other, other + 1);
            translation = JoinAlternatives(alternatives);
            phrase.confirmed.erase(code); // another main word than the one confirmed
        }
    }
    return false;
}

constexpr size_t kLongestAscendingRun = 6;

// Fills levels of kPhrasesPerLevel in the order given; a phrase that would make a question of
// its level ambiguous waits for the next level.
class LevelFiller {
public:
    LevelFiller(std::vector<CourseLevel>& levels, int levelCount)
        : levels_(levels)
        , levelCount_(levelCount)
    {
    }

    bool Full() const { return static_cast<int>(levels_.size()) >= levelCount_ && current_.phrases.empty(); }

    void Offer(CoursePhrase phrase)
    {
        waiting_.push_back(std::move(phrase));
        Drain();
    }

private:
    bool Fits(const CoursePhrase& phrase) const
    {
        if (ExtendsAscendingRun(phrase))
            return false;
        const std::string text = Plain(phrase.text);
        for (const CoursePhrase& other : current_.phrases) {
            const std::string otherText = Plain(other.text);
            for (const auto& [code, translation] : phrase.translations) {
                auto theirs = other.translations.find(code);
                if (theirs != other.translations.end()
                    && Plain(MainTranslation(theirs->second)) == Plain(MainTranslation(translation)))
                    return false;
                for (const std::string& alternative : SplitAlternatives(translation)) {
                    if (Plain(alternative) == otherText)
                        return false;
                }
            }
            for (const auto& [code, translation] : other.translations) {
                for (const std::string& alternative : SplitAlternatives(translation)) {
                    if (Plain(alternative) == text)
                        return false;
                }
            }
        }
        return true;
    }

    // Words of one frequency band can fall in alphabetical order by chance, and a level read in
    // that order looks like a dictionary page: a phrase that would make the run too long waits
    // for the next place.
    bool ExtendsAscendingRun(const CoursePhrase& phrase) const
    {
        const std::vector<CoursePhrase>& placed = current_.phrases;
        if (placed.empty() || !(placed.back().text < phrase.text))
            return false;
        size_t run = 1;
        for (size_t k = placed.size() - 1; k > 0 && placed[k - 1].text < placed[k].text; --k)
            ++run;
        return run + 1 > kLongestAscendingRun;
    }

    void Drain()
    {
        bool placed = true;
        while (placed && static_cast<int>(levels_.size()) < levelCount_) {
            placed = false;
            for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
                if (!Fits(*it))
                    continue;
                current_.phrases.push_back(std::move(*it));
                waiting_.erase(it);
                placed = true;
                break;
            }
            if (current_.phrases.size() == static_cast<size_t>(kPhrasesPerLevel)) {
                current_.number = static_cast<int>(levels_.size());
                levels_.push_back(std::move(current_));
                current_ = {};
            }
        }
    }

    std::vector<CourseLevel>& levels_;
    const int levelCount_;
    CourseLevel current_;
    std::vector<CoursePhrase> waiting_;
};

} // namespace

const std::vector<std::string>& SpanishNativeCodes()
{
    static const std::vector<std::string> codes = {"en", "ru", "fr", "pt"};
    return codes;
}

std::unordered_map<std::string, int64_t> ParseUnigramCounts(const std::string& text)
{
    std::unordered_map<std::string, int64_t> counts;
    std::istringstream in(text);
    std::string line;
    bool unigrams = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '\\') {
            unigrams = line == "\\1-grams:";
            continue;
        }
        if (!unigrams)
            continue;
        const size_t space = line.find_first_of(" \t");
        if (space == std::string::npos)
            continue;
        int64_t count = 0;
        auto [end, error] = std::from_chars(line.data(), line.data() + space, count);
        const std::string word = line.substr(space + 1);
        if (error != std::errc() || end != line.data() + space || count <= 0 || word.empty()
            || word.find_first_of(" \t") != std::string::npos || word.front() == '<')
            continue;
        counts[FoldCase(word)] += count;
    }
    return counts;
}

std::optional<std::vector<std::vector<std::string>>> AnalyseSpanishWords(const std::string& automaton,
    const std::vector<std::string>& words, std::string& error, std::vector<char>* classes)
{
    std::string input;
    for (const std::string& word : words) {
        if (word.empty() || word.find_first_of(" \t\r\n[]\\^$@/<>") != std::string::npos) {
            error = "not a word for the analyser: \"" + word + "\"";
            return std::nullopt;
        }
        input += word;
        input += '\n';
    }
    std::string output;
    if (!RunFilter("lt-proc", automaton, input, output, error)) {
        if (error.empty())
            error = "lt-proc " + automaton + " failed (is apertium-eng-spa installed?)";
        return std::nullopt;
    }
    std::vector<std::vector<std::string>> lemmas;
    std::istringstream lines(output);
    std::string line;
    if (classes)
        classes->clear();
    while (lemmas.size() < words.size() && std::getline(lines, line)) {
        char ownClass = 0;
        lemmas.push_back(UnitLemmas(line, ownClass));
        if (classes)
            classes->push_back(ownClass);
    }
    if (lemmas.size() != words.size()) {
        error = "lt-proc gave " + std::to_string(lemmas.size()) + " answers for "
            + std::to_string(words.size()) + " words";
        return std::nullopt;
    }
    return lemmas;
}

std::unordered_map<std::string, int64_t> LemmaCounts(const std::unordered_map<std::string, int64_t>& forms,
    const std::vector<std::string>& words, const std::vector<std::vector<std::string>>& lemmas)
{
    std::unordered_map<std::string, int64_t> counts;
    for (size_t i = 0; i < words.size() && i < lemmas.size(); ++i) {
        auto form = forms.find(words[i]);
        if (form == forms.end())
            continue;
        const std::vector<std::string>& of = lemmas[i];
        if (of.size() == 1 && of.front() == kProperNoun)
            continue;
        if (of.empty() || std::find(of.begin(), of.end(), words[i]) != of.end()) {
            counts[words[i]] += form->second;
            continue;
        }
        const int64_t share = std::max<int64_t>(form->second / static_cast<int64_t>(of.size()), 1);
        for (const std::string& lemma : of)
            counts[lemma] += share;
    }
    return counts;
}

bool UsableSpanishPhrase(const std::string& text)
{
    if (text.empty() || text.size() > 32)
        return false;
    const std::u32string letters = platform::text::ToCodePoints(text);
    int words = 1;
    for (char32_t c : letters) {
        if (c == U' ')
            ++words;
        else if (!IsSpanishLetter(c))
            return false;
    }
    if (letters.front() == U' ' || letters.back() == U' ' || text.find("  ") != std::string::npos)
        return false;
    // Lone letters are spelling lessons, not phrases; "y", "a", "o" and "e" are words.
    if (letters.size() == 1 && std::u32string_view(U"yaoe").find(letters[0]) == std::u32string_view::npos)
        return false;
    return words <= 3;
}

std::vector<CourseLevel> BuildSpanishContent(const SpanishSources& sources, int levelCount)
{
    std::vector<CourseLevel> levels;
    LevelFiller filler(levels, levelCount);
    std::set<std::string> taken; // Plain() of every phrase placed
    auto blocked = [&sources](const std::string& text) {
        if (sources.blocked.count(FoldCase(text)) != 0)
            return true;
        std::istringstream words(text);
        std::string word;
        while (words >> word) {
            if (sources.blocked.count(FoldCase(word)) != 0)
                return true;
        }
        return false;
    };
    // The Spanish side of an English phrase, with its English text as the answer and the other
    // languages' translations of the same English sense.
    auto reversed = [](const CoursePhrase& english, size_t sense) {
        CoursePhrase phrase;
        auto spanish = english.translations.find(kSpanishCourseLanguageCode);
        if (spanish == english.translations.end())
            return phrase;
        const std::vector<std::string> senses = SplitAlternatives(spanish->second);
        if (sense >= senses.size())
            return phrase;
        std::string text = senses[sense];
        // The translation request joins phrases with commas.
        text.erase(std::remove(text.begin(), text.end(), ','), text.end());
        phrase.text = text;
        phrase.translations["en"] = english.text;
        for (const std::string& code : SpanishNativeCodes()) {
            if (code == "en")
                continue;
            auto found = english.translations.find(code);
            if (found != english.translations.end() && !found->second.empty())
                phrase.translations[code] = found->second;
        }
        return phrase;
    };
    auto complete = [](const CoursePhrase& phrase) {
        for (const std::string& code : SpanishNativeCodes()) {
            auto found = phrase.translations.find(code);
            if (found == phrase.translations.end() || found->second.empty())
                return false;
        }
        return true;
    };

    // A Spanish word's own translations before those of the English sense: French and Portuguese
    // straight from Spanish, Russian from the Mueller dictionary's sense of the English main word
    // in the Spanish word's class ("estimar" is to rate, not a rate).
    auto refine = [&sources](CoursePhrase& phrase, const std::string& french, const std::string& portuguese) {
        auto put = [&phrase](const std::string& code, std::vector<std::string> first) {
            for (const std::string& other : SplitAlternatives(phrase.translations[code])) {
                if (std::find(first.begin(), first.end(), other) == first.end())
                    first.push_back(other);
            }
            if (first.size() > kMaxAlternatives)
                first.resize(kMaxAlternatives);
            phrase.translations[code] = JoinAlternatives(first);
            if (phrase.translations[code].empty())
                phrase.translations.erase(code);
        };
        if (!french.empty())
            put("fr", {french});
        if (!portuguese.empty())
            put("pt", {portuguese});
        char wordClass = 0;
        if (sources.classes != nullptr) {
            auto found = sources.classes->find(phrase.text);
            wordClass = found == sources.classes->end() ? 0 : found->second;
        }
        // The English word may be of another class than the Spanish one ("fleet" the adjective
        // for "flota"): the Mueller words of the Spanish word's class go first.
        if (wordClass != 0 && sources.mueller != nullptr) {
            const std::string english = MainTranslation(phrase.translations["en"]);
            std::vector<std::string> russian = MuellerWords(*sources.mueller, english, wordClass);
            if (!russian.empty())
                put("ru", std::move(russian));
        }
    };

    // Which main translations two sources agree on: the English one when the Spanish-English
    // dictionary or the translator gives it (set by the caller); another language's when it is
    // the English sense's own translation and that was confirmed, or the translator's straight
    // from Spanish says the same.
    auto confirm = [](CoursePhrase& phrase, const CoursePhrase* sense, const std::string& french,
                       const std::string& portuguese) {
        if (sense == nullptr)
            return;
        for (const auto& [code, straight] : {std::pair {std::string("ru"), std::string()},
                 std::pair {std::string("fr"), french}, std::pair {std::string("pt"), portuguese}}) {
            auto ours = phrase.translations.find(code);
            auto theirs = sense->translations.find(code);
            if (ours == phrase.translations.end() || theirs == sense->translations.end())
                continue;
            const std::string main = Plain(MainTranslation(ours->second));
            if (main != Plain(MainTranslation(theirs->second)))
                continue;
            if (sense->confirmed.count(code) != 0 || (!straight.empty() && Plain(straight) == main))
                phrase.confirmed.insert(code);
        }
    };

    // The written levels: everyday phrases in the order they were written.
    for (const CoursePhrase& english : WrittenPhrases()) {
        CoursePhrase phrase = reversed(english, 0);
        if (phrase.text.empty() || !complete(phrase) || blocked(phrase.text)
            || !taken.insert(Plain(phrase.text)).second)
            continue;
        phrase.band = 0;
        phrase.handWritten = english.handWritten;
        filler.Offer(std::move(phrase));
    }

    // Then every other Spanish word of the English course, the most used first. A Spanish word
    // that several English phrases give collects their English texts as alternatives.
    std::vector<Candidate> candidates;
    std::map<std::string, size_t> byText;
    size_t order = 0;
    // What the Spanish-English dictionary and the translator say a Spanish word of the English
    // course's pairs means: a pair they confirm is one sense of the word, not a far one.
    std::map<std::string, std::set<std::string>> meanings; // Spanish word -> English words
    std::map<std::string, std::pair<std::string, std::string>> direct; // Spanish word -> French, Portuguese
    if (sources.english && (sources.machine != nullptr || sources.spanishEnglish != nullptr)) {
        std::set<std::string> asked;
        for (const CourseLevel& level : *sources.english) {
            for (const CoursePhrase& english : level.phrases) {
                auto spanishSide = english.translations.find(kSpanishCourseLanguageCode);
                if (spanishSide == english.translations.end())
                    continue;
                for (const std::string& sense : SplitAlternatives(spanishSide->second)) {
                    if (UsableSpanishPhrase(sense))
                        asked.insert(sense);
                }
            }
        }
        std::vector<std::string> words(asked.begin(), asked.end());
        const auto [machineEn, machineFr, machinePt] = TranslateSpanish(sources.machine, words);
        for (size_t i = 0; i < words.size(); ++i) {
            direct[words[i]] = {CleanWord(machineFr[i], "fr"), CleanWord(machinePt[i], "pt")};
            std::set<std::string>& meaning = meanings[words[i]];
            if (std::string word = CleanWord(machineEn[i], "en"); !word.empty())
                meaning.insert(word);
            if (sources.spanishEnglish != nullptr) {
                for (const std::string& raw : sources.spanishEnglish->Translations(words[i], 12)) {
                    if (std::string word = CleanWord(raw, "en"); !word.empty())
                        meaning.insert(word);
                }
            }
        }
    }
    // A pair must be confirmed by a second source: the English word is among the senses they give
    // the Spanish word. Only a pair's first Spanish word stands alone, when they do not know it.
    auto confirmed = [&meanings](const std::string& spanish, const std::string& english, size_t sense) {
        auto found = meanings.find(spanish);
        if (found == meanings.end() || found->second.empty())
            return sense == 0;
        return found->second.count(FoldCase(english)) != 0;
    };
    if (sources.english) {
        for (const CourseLevel& level : *sources.english) {
            for (const CoursePhrase& english : level.phrases) {
                auto spanishSide = english.translations.find(kSpanishCourseLanguageCode);
                const size_t senses = spanishSide == english.translations.end()
                    ? 0
                    : SplitAlternatives(spanishSide->second).size();
                for (size_t sense = 0; sense < senses; ++sense) {
                    CoursePhrase phrase = reversed(english, sense);
                    ++order;
                    if (!UsableSpanishPhrase(phrase.text) || taken.count(Plain(phrase.text)) != 0
                        || blocked(phrase.text) || !confirmed(phrase.text, english.text, sense))
                        continue;
                    auto [known, fresh] = byText.emplace(Plain(phrase.text), candidates.size());
                    if (!fresh) {
                        std::string& answers = candidates[known->second].phrase.translations["en"];
                        if (SplitAlternatives(answers).size() < kMaxAlternatives)
                            answers += "|" + english.text;
                        continue;
                    }
                    const auto own = direct.find(phrase.text);
                    const std::string french = own != direct.end() ? own->second.first : std::string();
                    const std::string portuguese = own != direct.end() ? own->second.second : std::string();
                    refine(phrase, french, portuguese);
                    if (auto meaning = meanings.find(phrase.text);
                        meaning != meanings.end() && meaning->second.count(FoldCase(english.text)) != 0)
                        phrase.confirmed.insert("en");
                    confirm(phrase, &english, french, portuguese);
                    if (!complete(phrase))
                        continue;
                    Candidate candidate;
                    candidate.count = sources.counts ? PhraseCount(phrase.text, *sources.counts) : 0;
                    candidate.order = order;
                    candidate.phrase = std::move(phrase);
                    candidates.push_back(std::move(candidate));
                }
            }
        }
    }
    // The most used words beyond those pairs, from the dictionary and the translator.
    if (sources.counts != nullptr && sources.lemmas != nullptr
        && (sources.spanishEnglish != nullptr || sources.machine != nullptr)) {
        std::map<std::string, const CoursePhrase*> englishPhrases; // the English course by its text
        if (sources.english) {
            for (const CourseLevel& level : *sources.english) {
                for (const CoursePhrase& english : level.phrases)
                    englishPhrases.emplace(FoldCase(english.text), &english);
            }
        }
        std::vector<std::pair<int64_t, std::string>> common;
        for (const auto& [word, count] : *sources.counts) {
            if (sources.lemmas->count(word) != 0 && word.find(' ') == std::string::npos
                && platform::text::CharacterCount(word) >= 2 && UsableSpanishPhrase(word)
                && byText.count(Plain(word)) == 0 && taken.count(Plain(word)) == 0 && !blocked(word))
                common.emplace_back(count, word);
        }
        const size_t kept = std::min(common.size(), sources.lookedUpWords);
        std::partial_sort(common.begin(), common.begin() + static_cast<std::ptrdiff_t>(kept), common.end(),
            [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first > b.first : a.second < b.second;
            });
        common.resize(kept);
        std::vector<std::string> words;
        for (const auto& [count, word] : common)
            words.push_back(word);
        const auto [machineEn, machineFr, machinePt] = TranslateSpanish(sources.machine, words);
        for (size_t i = 0; i < words.size(); ++i) {
            std::vector<std::string> dictionary;
            if (sources.spanishEnglish != nullptr) {
                for (const std::string& raw : sources.spanishEnglish->Translations(words[i], 6)) {
                    std::string word = CleanWord(raw, "en");
                    // The dictionary runs words together ("spanishlanguage"): each word must be
                    // one the English-Russian dictionary knows.
                    if (!word.empty() && sources.mueller != nullptr && !KnownEnglish(*sources.mueller, word))
                        continue;
                    if (!word.empty()
                        && std::find(dictionary.begin(), dictionary.end(), word) == dictionary.end())
                        dictionary.push_back(word);
                }
            }
            const std::string machine = CleanWord(machineEn[i], "en");
            // The main English word: the translator's, which is the common sense and which the
            // dictionary confirms when it lists it too; the dictionary's first without it.
            std::string main = !machine.empty() ? machine
                : !dictionary.empty()           ? dictionary.front()
                                                : std::string();
            if (main.empty())
                continue;
            std::vector<std::string> english {main};
            for (const std::string& word : dictionary) {
                if (english.size() < kMaxAlternatives && word != main)
                    english.push_back(word);
            }
            CoursePhrase phrase;
            phrase.text = words[i];
            phrase.translations["en"] = JoinAlternatives(english);
            auto pivot = englishPhrases.find(main);
            const CoursePhrase* sense = pivot == englishPhrases.end() ? nullptr : pivot->second;
            auto pivotTranslation = [sense](const std::string& code) {
                if (sense == nullptr)
                    return std::string();
                auto found = sense->translations.find(code);
                return found == sense->translations.end() ? std::string() : found->second;
            };
            std::string russian = pivotTranslation("ru");
            if (russian.empty() && sources.mueller != nullptr) {
                std::vector<std::string> words = MuellerWords(*sources.mueller, main);
                if (words.size() > kMaxAlternatives)
                    words.resize(kMaxAlternatives);
                russian = JoinAlternatives(words);
            }
            if (!russian.empty())
                phrase.translations["ru"] = russian;
            for (const auto& [code, machineWord] :
                {std::pair {std::string("fr"), CleanWord(machineFr[i], "fr")},
                    std::pair {std::string("pt"), CleanWord(machinePt[i], "pt")}}) {
                std::vector<std::string> alternatives;
                if (!machineWord.empty())
                    alternatives.push_back(machineWord);
                for (const std::string& other : SplitAlternatives(pivotTranslation(code))) {
                    if (alternatives.size() < kMaxAlternatives
                        && std::find(alternatives.begin(), alternatives.end(), other) == alternatives.end())
                        alternatives.push_back(other);
                }
                if (!alternatives.empty())
                    phrase.translations[code] = JoinAlternatives(alternatives);
            }
            refine(phrase, {}, {});
            if (!machine.empty() && std::find(dictionary.begin(), dictionary.end(), machine) != dictionary.end())
                phrase.confirmed.insert("en");
            confirm(phrase, sense, CleanWord(machineFr[i], "fr"), CleanWord(machinePt[i], "pt"));
            if (!complete(phrase))
                continue;
            byText.emplace(Plain(phrase.text), candidates.size());
            Candidate candidate;
            candidate.count = common[i].first;
            candidate.order = ++order;
            candidate.phrase = std::move(phrase);
            candidates.push_back(std::move(candidate));
        }
    }

    std::vector<Candidate*> ranked;
    for (Candidate& candidate : candidates) {
        // A phrase nobody writes is not worth learning first, or at all.
        if (candidate.count > 0 && !AnswersItself(candidate.phrase))
            ranked.push_back(&candidate);
    }
    // Ties keep the English course's order (by topic), never the alphabet.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Candidate* a, const Candidate* b) {
        return a->count != b->count ? a->count > b->count : a->order < b->order;
    });
    const int64_t top = ranked.empty() ? 1 : std::max<int64_t>(ranked.front()->count, 1);
    for (Candidate* candidate : ranked) {
        if (filler.Full())
            break;
        candidate->phrase.band
            = FrequencyBand(static_cast<int>(std::min<int64_t>(candidate->count, INT32_MAX)),
                static_cast<int>(std::min<int64_t>(top, INT32_MAX)));
        filler.Offer(std::move(candidate->phrase));
    }
    return levels;
}

} // namespace wordvane::course
