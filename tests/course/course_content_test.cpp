// Which phrases the demo course holds and in which order.

#include "core_translations.h"
#include "course_builder.h"
#include "course_content.h"
#include "mueller_entry.h"
#include "source_text.h"
#include "support/dictd_texts.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <tuple>

namespace wordvane::course {
namespace {

// Changes ASCII letters one byte at a time, enough to compare the English phrases regardless of
// case. It is not meant for translations: FoldCase, tested further down, handles accented and
// Cyrillic letters.
std::string Lower(std::string text)
{
    // The cast to unsigned char matters: tolower is undefined for negative values, which is what
    // the bytes of an accented letter become where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What a phrase may not hold: the app joins phrases with "," in its translation request, the
// service answers "phrase=translation" lines, and the phrase list is one phrase per line.
bool TravelsSafely(const std::string& text)
{
    // Emptiness needs its own test, because searching an empty text finds no forbidden character
    // and would let it pass.
    return !text.empty() && text.find_first_of(",=\r\n") == std::string::npos;
}

// A headword may have inner hyphens, apostrophes and single spaces, but no capitals, accents,
// trailing hyphen or double space. Of the two single letters tried, "a" is a word and "x" is not.
// The last three rows pin the length limit: 21 and 23 characters pass, 25 do not. "one two three
// four" has just 18 characters, so it is the number of words that rules it out.
TEST(CourseContent, UsableHeadwords)
{
    struct Case {
        const char* headword;
        bool usable;
    };
    for (const Case& c : {
             Case {"house", true},
             Case {"a", true},
             Case {"good morning", true},
             Case {"full-grown", true},
             Case {"o'clock", true},
             Case {"x", false},
             Case {"Bucharest", false},
             Case {"café", false},
             Case {"water-", false},
             Case {"one two three four", false},
             Case {"a  b", false},
             Case {"", false},
             Case {"counter-revolutionary", true},
             Case {"counter-revolutionaries", true},
             Case {"counter-revolutionary act", false},
         }) {
        EXPECT_EQ(UsableHeadword(c.headword), c.usable) << c.headword;
    }
}

TEST(CourseContent, WrittenPhrasesFillTheFirstLevelsWithAllFourTranslations)
{
    const std::vector<CoursePhrase>& written = WrittenPhrases();
    // The tests below divide this size by kPhrasesPerLevel to learn where the built levels begin.
    // A remainder would be rounded away there and leave a level partly written, so the test stops
    // here.
    ASSERT_EQ(written.size() % kPhrasesPerLevel, 0u);
    std::set<std::string> seen;
    for (const CoursePhrase& phrase : written) {
        EXPECT_TRUE(TravelsSafely(phrase.text)) << phrase.text;
        // The insert reports false when the lower-case form is already in the set, so "House"
        // after "house" counts as a duplicate.
        EXPECT_TRUE(seen.insert(Lower(phrase.text)).second) << phrase.text;
        for (const char* code : {"ru", "es", "fr", "pt"}) {
            auto it = phrase.translations.find(code);
            // This has to be an ASSERT, because the next line reads through the iterator.
            ASSERT_NE(it, phrase.translations.end()) << phrase.text << " " << code;
            // A comma is allowed here, unlike in a phrase: the translation stands in the answer
            // line, not in the comma-joined request.
            EXPECT_EQ(it->second.find_first_of("=\r\n"), std::string::npos) << it->second;
        }
    }
}

// A small world of sources: WordNet counts, Mueller and freedict entries for each word.
struct SmallSources {
    std::string counts;
    test::DictdTexts mueller;
    std::map<std::string, test::DictdTexts> freedict;
    std::unordered_map<std::string, WordFrequency> frequencies;
    std::vector<DictdDictionary> dictionaries;
    DictdDictionary muellerDictionary;
    std::map<std::string, test::DictdTexts> reverse; // native code -> its words into English
    std::vector<DictdDictionary> reverseDictionaries;
    test::DictdTexts frenchRussian; // French words into Russian, when a test gives any
    DictdDictionary frenchRussianDictionary;

    // A reverse dictionary entry: the native word and its English senses, main one first.
    void Back(const std::string& code, const std::string& word, const std::string& english)
    {
        reverse[code].Add(word, word + " /x/\n" + english + "\n");
    }

    // Reverse dictionary entries: native code, native word, its English senses.
    void BackEach(const std::vector<std::tuple<const char*, const char*, const char*>>& entries)
    {
        for (const auto& [code, word, english] : entries)
            Back(code, word, english);
    }

    // A French-Russian entry as freedict writes them: numbered senses between French notes.
    void FrenchRussian(const std::string& french, const std::string& body)
    {
        frenchRussian.Add(french, french + " /x/ <n, fem>\n" + body + "\n");
    }

    // A noun (or verb) with a count, its Russian Mueller entry and freedict entries.
    void Word(const std::string& word, int count, const std::string& ru, const std::string& es,
        const std::string& fr, const std::string& pt, char wordClass = 'n', int topic = 5,
        const std::string& headword = {})
    {
        int type = wordClass == 'v' ? 2 : wordClass == 'a' ? 3 : 1;
        counts += word + "%" + std::to_string(type) + ":" + std::to_string(topic) + ":00:: 1 "
            + std::to_string(count) + "\n";
        if (!ru.empty())
            mueller.Add(word, (headword.empty() ? word : headword) + "\n   [x] _n.\n   1) " + ru + "; example of " + word + " пример\n");
        for (auto [code, text] : {std::pair {"es", es}, {"fr", fr}, {"pt", pt}}) {
            if (!text.empty())
                freedict[code].Add(word, word + " /x/\n" + text + "\n");
        }
    }

    CourseSources Make()
    {
        frequencies = ParseWordFrequencies(counts);
        muellerDictionary = DictdDictionary::Parse(mueller.index, mueller.dict);
        dictionaries.clear();
        dictionaries.reserve(3);
        CourseSources sources;
        for (const char* code : {"es", "fr", "pt"}) {
            dictionaries.push_back(DictdDictionary::Parse(freedict[code].index, freedict[code].dict));
            sources.dictionaries.push_back({code, &dictionaries.back()});
        }
        reverseDictionaries.clear();
        reverseDictionaries.reserve(3);
        for (const auto& [code, texts] : reverse) {
            reverseDictionaries.push_back(DictdDictionary::Parse(texts.index, texts.dict));
            sources.reverse.push_back({code, &reverseDictionaries.back()});
        }
        sources.frequencies = &frequencies;
        sources.mueller = &muellerDictionary;
        if (!frenchRussian.index.empty()) {
            frenchRussianDictionary = DictdDictionary::Parse(frenchRussian.index, frenchRussian.dict);
            sources.frenchRussian = &frenchRussianDictionary;
        }
        return sources;
    }
};

// Spells a number as three letters in base 26, lowest digit first: 0 gives "aaa", 1 gives "baa"
// and 27 gives "bba". Results are distinct below 17576, so the filler words do not collide.
std::string Letters(int i)
{
    std::string text;
    for (int k = 0; k < 3; ++k) {
        text += static_cast<char>('a' + i % 26);
        i /= 26;
    }
    return text;
}

// Does the same in base 10 with Cyrillic letters: 12 gives "вба". The letters are kept as strings
// because each takes two bytes in UTF-8. Distinct endings give each filler word its own Russian
// translation, since phrases that share a translation are kept out of the same level.
std::string Cyrillic(int i)
{
    static const char* const kLetters[] = {"а", "б", "в", "г", "д", "е", "ж", "з", "и", "к"};
    std::string text;
    for (int k = 0; k < 3; ++k) {
        text += kLetters[i % 10];
        i /= 10;
    }
    return text;
}

TEST(CourseContent, WordsComeByFrequencyWithoutWhatALearnerShouldNotMeet)
{
    SmallSources small;
    small.Word("house", 3, "дом", "casa", "maison", "casa"); // a core word: first despite its count
    small.Word("colour", 400, "цвет", "color", "couleur", "cor");
    small.Word("color", 390, "цвет", "color", "couleur", "cor"); // the other spelling of a taken word
    small.Word("stroll", 400, "гулять", "pasear", "flâner", "passear", 'v', 38);
    small.Word("loaf", 401, "буханка", "hogaza", "miche", "broa", 'n', 13);
    small.Word("thou", 500, "_уст. ты", "tú", "tu", "tu");
    small.Word("bugger", 500, "мерзавец", "cabrón", "salaud", "sacana");
    small.Word("paris", 450, "Париж", "París", "Paris", "Paris", 'n', 15, "Paris");
    small.Word("aeroplane", 300, "= airplane", "avión", "avion", "avião");
    small.Word("taxi", 200, "такси", "taxi", "taxi", "táxi");
    small.Word("stone", 100, "камень", "piedra", "pierre", "pedra");
    small.Word("rock", 99, "скала", "piedra|roca", "rocher", "rocha");
    for (int i = 0; i < 90; ++i) {
        // The last ten have no French.
        const std::string w = "fill" + Letters(i);
        small.Word(w, 20, "слово" + Cyrillic(i), "es" + w, i < 80 ? "fr" + w : "", "pt" + w);
    }
    CourseSources sources = small.Make();
    sources.blocked = ParseBlockList("# coarse\nBugger  \n\n");

    const int written = static_cast<int>(WrittenPhrases().size()) / kPhrasesPerLevel;
    std::vector<CourseLevel> course = BuildCourseContent(sources, written + 3);
    ASSERT_EQ(course.size(), static_cast<size_t>(written + 3));
    std::vector<std::string> order;
    std::map<std::string, const CoursePhrase*> byText;
    std::map<std::string, int> levelOf;
    for (const CourseLevel& level : course) {
        for (const CoursePhrase& phrase : level.phrases) {
            if (level.number >= written) {
                order.push_back(phrase.text);
                byText[phrase.text] = &phrase;
                levelOf[phrase.text] = level.number;
            }
        }
    }
    ASSERT_GE(order.size(), 5u);
    // The core word, then by band and within it by use: the noun used more before the noun and
    // the verb used alike, which come in the fixed shuffle.
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 2), (std::vector<std::string> {"house", "loaf"}));
    EXPECT_EQ(std::set<std::string>(order.begin() + 2, order.begin() + 4), (std::set<std::string> {"colour", "stroll"}));
    for (const char* left : {"color", "thou", "bugger", "paris", "aeroplane"})
        EXPECT_EQ(byText.count(left), 0u) << left;
    // Each phrase in all four languages, main translation first.
    EXPECT_EQ(byText.at("loaf")->translations,
        (std::map<std::string, std::string> {{"ru", "буханка"}, {"es", "hogaza"}, {"fr", "miche"}, {"pt", "broa"}}));
    // "taxi" has no Spanish or French word but itself: it waits until the fully translated
    // phrases run out, and keeps only its real translations.
    ASSERT_EQ(byText.count("taxi"), 1u);
    const size_t taxiAt = static_cast<size_t>(std::find(order.begin(), order.end(), "taxi") - order.begin());
    for (size_t i = 0; i < order.size(); ++i) {
        const bool full = byText.at(order[i])->translations.size() == 4;
        EXPECT_EQ(full, i < taxiAt) << order[i];
    }
    EXPECT_EQ(byText.at("taxi")->translations,
        (std::map<std::string, std::string> {{"ru", "такси"}, {"pt", "táxi"}}));
    // "rock" would share "piedra" with "stone": never in the same level.
    ASSERT_EQ(byText.count("stone"), 1u);
    ASSERT_EQ(byText.count("rock"), 1u);
    EXPECT_NE(levelOf["stone"], levelOf["rock"]);
    EXPECT_LT(levelOf["stone"], levelOf["rock"]);
}

TEST(CourseContent, EquallyUsedWordsComeInAFixedShuffleThatMixesWordClasses)
{
    // Thirty nouns and thirty verbs, all used alike, each class listed in alphabetical order.
    auto course = [](bool reversed) {
        SmallSources small;
        for (int k = 0; k < 60; ++k) {
            const int i = reversed ? 59 - k : k;
            const bool verb = i >= 30;
            const std::string w = (verb ? "v" : "n") + Letters(i % 30);
            small.Word(w, 20, "слово" + Cyrillic(i), "es" + w, "fr" + w, "pt" + w, verb ? 'v' : 'n');
        }
        CourseSources sources = small.Make();
        const int written = static_cast<int>(WrittenPhrases().size()) / kPhrasesPerLevel;
        std::vector<CourseLevel> levels = BuildCourseContent(sources, written + 2);
        std::vector<std::vector<std::string>> words;
        for (size_t n = static_cast<size_t>(written); n < levels.size(); ++n) {
            words.emplace_back();
            for (const CoursePhrase& phrase : levels[n].phrases)
                words.back().push_back(phrase.text);
        }
        return words;
    };
    const std::vector<std::vector<std::string>> levels = course(false);
    ASSERT_EQ(levels.size(), 2u);
    int pairs = 0;
    int alphabetical = 0;
    for (const std::vector<std::string>& level : levels) {
        ASSERT_EQ(level.size(), static_cast<size_t>(kPhrasesPerLevel));
        for (size_t k = 1; k < level.size(); ++k) {
            ++pairs;
            alphabetical += level[k - 1] < level[k] ? 1 : 0;
        }
        const long verbs = std::count_if(level.begin(), level.end(), [](const std::string& w) { return w[0] == 'v'; });
        EXPECT_GE(verbs, 8) << "a level of nouns";
        EXPECT_LE(verbs, kPhrasesPerLevel - 8) << "a level of verbs";
    }
    EXPECT_LT(alphabetical * 100, 60 * pairs) << alphabetical << " of " << pairs << " pairs in alphabetical order";
    // The shuffle depends on the words alone, not on the order the sources list them in.
    EXPECT_EQ(course(true), levels);
}

TEST(CourseContent, ASecondSourcePicksTheSenseAndPhrasesItCannotConfirmWait)
{
    SmallSources small;
    // The first source lists the wrong sense of "dove" first: the past of "dive".
    small.Word("dove", 900, "голубь", "buceó, paloma", "plongea, colombe", "mergulhou, pombo");
    small.BackEach({{"es", "buceó", "dived"}, {"es", "paloma", "dove, pigeon"}, {"fr", "plongea", "dived"},
        {"fr", "colombe", "dove"}, {"pt", "mergulhou", "dived"}, {"pt", "pombo", "dove, pigeon"}});
    // French for "belated" only as "evening": nothing confirms it, the reverse dictionary
    // says it means something else.
    small.Word("belated", 900, "запоздалый", "tardío", "soir", "tardio", 'a');
    small.BackEach(
        {{"es", "tardío", "belated, late"}, {"fr", "soir", "evening"}, {"pt", "tardio", "belated"}});
    // The same French, but the reverse dictionary holds a word whose main sense is "overdue":
    // that goes first, and the phrase keeps its place.
    small.Word("overdue", 900, "просроченный", "atrasado", "soir", "atrasado", 'a');
    small.BackEach(
        {{"es", "atrasado", "overdue"}, {"pt", "atrasado", "overdue"}, {"fr", "en retard", "overdue, late"}});
    // The English word standing in for a Spanish one, and one Spanish writes the same.
    small.Word("bug", 900, "клоп", "insecto, bug", "insecte", "inseto");
    small.BackEach({{"es", "insecto", "bug, insect"}, {"fr", "insecte", "bug"}, {"pt", "inseto", "bug"}});
    small.Word("motel", 900, "мотель", "hostal, motel", "hôtel de passage", "motel, pousada");
    small.BackEach({{"es", "hostal", "motel"}, {"es", "motel", "motel"}, {"fr", "hôtel de passage", "motel"},
        {"pt", "pousada", "motel"}});
    const int written = static_cast<int>(WrittenPhrases().size()) / kPhrasesPerLevel;
    const int levels = kConfirmedUntilLevel + 2;
    for (int i = 0; i < kPhrasesPerLevel * (levels - written); ++i) {
        std::string w = "w";
        for (int k = 0, rest = i; k < 3; ++k, rest /= 20)
            w += "bcdfghjklmnpqrstvwxz"[rest % 20];
        small.Word(w, 800 - i / 10, "слово" + Cyrillic(i) + Cyrillic(i / 1000), "es" + w, "fr" + w, "pt" + w);
        for (const char* code : {"es", "fr", "pt"})
            small.Back(code, code + w, w);
    }
    CourseSources sources = small.Make();
    std::vector<CourseLevel> course = BuildCourseContent(sources, levels);
    ASSERT_EQ(course.size(), static_cast<size_t>(levels));
    std::map<std::string, std::pair<int, const CoursePhrase*>> found;
    for (const CourseLevel& level : course) {
        for (const CoursePhrase& phrase : level.phrases)
            found[phrase.text] = {level.number, &phrase};
    }
    for (const char* word : {"dove", "belated", "overdue", "bug", "motel"})
        ASSERT_EQ(found.count(word), 1u) << word;

    const CoursePhrase& dove = *found["dove"].second;
    EXPECT_EQ(dove.translations.at("es"), "paloma|buceó");
    EXPECT_EQ(dove.translations.at("fr"), "colombe|plongea");
    EXPECT_EQ(dove.translations.at("pt"), "pombo|mergulhou");
    EXPECT_EQ(dove.confirmed, (std::set<std::string> {"es", "fr", "pt"}));
    EXPECT_EQ(found["dove"].first, written) << "confirmed: in its place by frequency";

    EXPECT_EQ(found["belated"].first, kConfirmedUntilLevel) << "waits for the first unchecked level";
    EXPECT_EQ(found["belated"].second->confirmed, (std::set<std::string> {"es", "pt"}));
    EXPECT_EQ(found["overdue"].second->translations.at("fr"), "en retard|soir");
    EXPECT_EQ(found["overdue"].second->confirmed, (std::set<std::string> {"es", "fr", "pt"}));
    EXPECT_LT(found["overdue"].first, kConfirmedUntilLevel) << "confirmed: no wait";

    EXPECT_EQ(found["bug"].second->translations.at("es"), "insecto");
    EXPECT_EQ(found["motel"].second->translations.at("es"), "hostal|motel");
    EXPECT_EQ(found["motel"].second->translations.at("pt"), "pousada") << "Portuguese has no such word";
}

// Words enough for the checked levels and two more, each confirmed in every language.
void FillConfirmed(SmallSources& small, int levels)
{
    const int written = static_cast<int>(WrittenPhrases().size()) / kPhrasesPerLevel;
    for (int i = 0; i < kPhrasesPerLevel * (levels - written); ++i) {
        std::string w = "w";
        for (int k = 0, rest = i; k < 3; ++k, rest /= 20)
            w += "bcdfghjklmnpqrstvwxz"[rest % 20];
        const std::string ru = "слово" + Cyrillic(i) + Cyrillic(i / 1000);
        small.Word(w, 800 - i / 10, ru, "es" + w, "fr" + w, "pt" + w);
        for (const char* code : {"es", "fr", "pt"})
            small.Back(code, code + w, w);
        small.FrenchRussian("fr" + w, ru);
    }
}

std::map<std::string, std::pair<int, CoursePhrase>> ByText(const std::vector<CourseLevel>& course)
{
    std::map<std::string, std::pair<int, CoursePhrase>> found;
    for (const CourseLevel& level : course) {
        for (const CoursePhrase& phrase : level.phrases)
            found[phrase.text] = {level.number, phrase};
    }
    return found;
}

TEST(CourseContent, RussianTakesTheSenseOfTheFrenchWordWhereMuellerListsIt)
{
    SmallSources small;
    // Mueller's first sense of "bank" is the river's; the money's is another homonym.
    small.Word("bank", 900, "", "banco", "banque", "banco");
    small.mueller.Add("bank",
        "bank\n   _I  [x]\n      1. _n.\n         1) вал, насыпь\n         2) берег (реки)\n"
        "   _II [x]\n      1. _n.\n         1) банк; bank of issue эмиссионный банк\n");
    small.FrenchRussian("banque", "1. банк 2.\nÉtablissement financier");
    // Mueller's first word is the one French gives, written with a stress mark there and "е"
    // for "ё".
    small.Word("fir", 900, "ёлка, ель", "abeto", "sapin", "abeto");
    small.FrenchRussian("sapin", "е́лка");
    small.Word("yolk", 900, "желток", "yema", "jaune", "gema");
    small.FrenchRussian("jaune", "жёлтый\nCouleur");
    // The French word's Russian is a word Mueller does not list for this one: unconfirmed.
    small.Word("gull", 900, "чайка", "gaviota", "mouette", "gaivota");
    small.FrenchRussian("mouette", "морская птица");
    small.BackEach({{"es", "banco", "bank"}, {"fr", "banque", "bank"}, {"pt", "banco", "bank"},
        {"es", "abeto", "fir"}, {"fr", "sapin", "fir"}, {"pt", "abeto", "fir"}, {"es", "yema", "yolk"},
        {"fr", "jaune", "yolk"}, {"pt", "gema", "yolk"}, {"es", "gaviota", "gull"}, {"fr", "mouette", "gull"},
        {"pt", "gaivota", "gull"}});
    const int levels = kConfirmedUntilLevel + 2;
    FillConfirmed(small, levels);
    CourseSources sources = small.Make();
    auto found = ByText(BuildCourseContent(sources, levels));
    for (const char* word : {"bank", "fir", "yolk", "gull"})
        ASSERT_EQ(found.count(word), 1u) << word;

    EXPECT_EQ(MainTranslation(found["bank"].second.translations.at("ru")), "банк");
    EXPECT_EQ(found["bank"].second.confirmed.count("ru"), 1u);
    EXPECT_LT(found["bank"].first, kConfirmedUntilLevel);
    EXPECT_EQ(found["fir"].second.translations.at("ru"), "ёлка|ель");
    EXPECT_EQ(found["fir"].second.confirmed.count("ru"), 1u);
    // "жёлтый" is listed nowhere in the entry for "yolk": the colour is not the sense.
    EXPECT_EQ(found["yolk"].second.translations.at("ru"), "желток");
    EXPECT_EQ(found["yolk"].second.confirmed.count("ru"), 0u);
    EXPECT_GE(found["yolk"].first, kConfirmedUntilLevel) << "unconfirmed: waits for the unchecked levels";
    EXPECT_EQ(found["gull"].second.confirmed.count("ru"), 0u);
    EXPECT_GE(found["gull"].first, kConfirmedUntilLevel);
}

TEST(CourseContent, TheRealWordSpelledAsTheEnglishOneIsTheTranslationOutsideThePlacementLevels)
{
    SmallSources small;
    // French has no other word for the tram: "rame" and "convoi" are other senses. Used most,
    // "tram" would open the first level after the written ones, a placement level of a course
    // of eleven (the last and every second one before it).
    small.Word("tram", 5000, "трамвай", "tranvía", "rame, convoi", "bonde");
    small.BackEach({{"es", "tranvía", "tram"}, {"pt", "bonde", "tram"}, {"fr", "rame", "oar"},
        {"fr", "convoi", "convoy"}, {"fr", "tram", "tram"}});
    // The real word lists the sense second, and the dictionary does not know the first
    // source's word: the real word. A false friend with the sense second stays behind a word
    // the dictionary knows.
    small.Word("technique", 4500, "техника", "técnica", "technicienne, technique", "técnica");
    small.BackEach({{"fr", "technique", "technics, technique"}, {"es", "técnica", "technique"},
        {"pt", "técnica", "technique"}});
    // The dictionary's headword without its accents is no real word beside the one with them.
    small.Word("edition", 4500, "издание", "edición", "édition", "edição");
    small.BackEach({{"fr", "edition", "edition"}, {"es", "edición", "edition"}, {"pt", "edição", "edition"}});
    small.Word("sensible", 4500, "благоразумный", "sensato", "raisonnable", "sensato", 'a');
    small.BackEach({{"fr", "raisonnable", "reasonable"}, {"fr", "sensible", "sensitive, sensible"},
        {"es", "sensato", "sensible"}, {"pt", "sensato", "sensible"}});
    // No dictionary of the language has "fax" as its word: it is dropped there, not kept.
    small.Word("fax", 4000, "факс", "fax", "télécopie", "fax");
    small.Back("es", "facsímil", "fax");
    small.Back("fr", "télécopie", "fax");
    const int written = static_cast<int>(WrittenPhrases().size()) / kPhrasesPerLevel;
    const int levels = 11;
    ASSERT_TRUE(IsPlacementLevel(written, levels));
    ASSERT_FALSE(IsPlacementLevel(written + 1, levels));
    // One fully translated phrase short of the levels: the partly translated "fax" ends them.
    for (int i = 0; i < kPhrasesPerLevel * (levels - written) - 5; ++i) {
        const std::string w = "fill" + Letters(i);
        small.Word(w, 20, "слово" + Cyrillic(i), "es" + w, "fr" + w, "pt" + w);
    }
    CourseSources sources = small.Make();
    auto found = ByText(BuildCourseContent(sources, levels));
    ASSERT_EQ(found.count("tram"), 1u);
    EXPECT_EQ(found["tram"].second.translations.at("fr"), "tram|rame|convoi");
    EXPECT_EQ(found["tram"].second.confirmed.count("fr"), 1u);
    EXPECT_EQ(found["tram"].first, written + 1) << "held back from the placement level";
    ASSERT_EQ(found.count("technique"), 1u);
    EXPECT_EQ(found["technique"].second.translations.at("fr"), "technique|technicienne");
    EXPECT_FALSE(IsPlacementLevel(found["technique"].first, levels));
    ASSERT_EQ(found.count("edition"), 1u);
    EXPECT_EQ(found["edition"].second.translations.at("fr"), "édition");
    ASSERT_EQ(found.count("sensible"), 1u);
    EXPECT_EQ(MainTranslation(found["sensible"].second.translations.at("fr")), "raisonnable");
    ASSERT_EQ(found.count("fax"), 1u);
    EXPECT_EQ(found["fax"].second.translations.count("es"), 0u);
    EXPECT_EQ(found["fax"].second.translations.count("pt"), 0u);
    EXPECT_EQ(found["fax"].second.translations.at("fr"), "télécopie");

    struct Case {
        int level, levelCount;
        bool placement;
    };
    for (const Case& c :
        {Case {185, 186, true}, Case {148, 186, true}, Case {37, 186, true}, Case {36, 186, false},
            Case {0, 186, false}, Case {119, 120, true}, Case {23, 120, true}, Case {24, 120, false}}) {
        EXPECT_EQ(IsPlacementLevel(c.level, c.levelCount), c.placement) << c.level << " of " << c.levelCount;
    }
}

TEST(CourseContent, AVerbIsNoTranslationOfANounWhateverTheReverseDictionarySays)
{
    SmallSources small;
    // The reverse dictionaries give no word class: "borbulhar" (to bubble) reads as "bubble".
    small.Word("bubble", 900, "пузырь", "burbujear, burbuja", "bouillonner, bulle", "borbulhar, bolha de ar");
    small.BackEach({{"es", "burbujear", "bubble"}, {"es", "burbuja", "bubble"},
        {"fr", "bouillonner", "bubble"}, {"fr", "bulle", "bubble, bladder"}, {"pt", "borbulhar", "bubble"},
        {"pt", "bolha de ar", "bubble"}});
    // And the other way: "cruz" is no verb.
    small.Word("traverse", 900, "пересекать", "cruz, atravesar", "croix, traverser", "cruz, atravessar", 'v');
    small.BackEach({{"es", "cruz", "traverse"}, {"es", "atravesar", "traverse"}, {"fr", "croix", "traverse"},
        {"fr", "traverser", "traverse"}, {"pt", "cruz", "traverse"}, {"pt", "atravessar", "traverse"}});
    // The dictionaries lose apostrophes and hyphens: the word with them stays.
    small.Word("halt", 900, "останавливаться", "parar", "sarrêter, s'arrêter", "meio dia, meio-dia, parar", 'v');
    small.Word("rainbow", 900, "радуга", "arco iris", "arc -en-ciel, arc‐en‐ciel", "arco-íris");
    small.BackEach({{"es", "arco iris", "rainbow"}, {"fr", "arc-en-ciel", "rainbow"}, {"pt", "arco-íris", "rainbow"}});
    small.BackEach({{"es", "parar", "halt"}, {"fr", "sarrêter", "halt"}, {"pt", "parar", "halt"}});
    const int levels = kConfirmedUntilLevel + 2;
    FillConfirmed(small, levels);
    CourseSources sources = small.Make();
    auto found = ByText(BuildCourseContent(sources, levels));
    ASSERT_EQ(found.count("halt"), 1u);
    EXPECT_EQ(found["halt"].second.translations.at("fr"), "s'arrêter");
    EXPECT_EQ(found["halt"].second.translations.at("pt"), "parar|meio-dia");
    ASSERT_EQ(found.count("rainbow"), 1u);
    EXPECT_EQ(found["rainbow"].second.translations.at("fr"), "arc-en-ciel");
    ASSERT_EQ(found.count("bubble"), 1u);
    ASSERT_EQ(found.count("traverse"), 1u);
    EXPECT_EQ(MainTranslation(found["bubble"].second.translations.at("es")), "burbuja");
    EXPECT_EQ(MainTranslation(found["bubble"].second.translations.at("fr")), "bulle");
    EXPECT_EQ(MainTranslation(found["bubble"].second.translations.at("pt")), "bolha de ar");
    EXPECT_EQ(MainTranslation(found["traverse"].second.translations.at("es")), "atravesar");
    EXPECT_EQ(MainTranslation(found["traverse"].second.translations.at("fr")), "traverser");
    EXPECT_EQ(MainTranslation(found["traverse"].second.translations.at("pt")), "atravessar");

    struct Case {
        const char* code;
        const char* word;
        bool infinitive;
    };
    for (const Case& c : {Case {"pt", "borbulhar", true}, Case {"pt", "pôr", true},
             Case {"pt", "vestir-se", true}, Case {"pt", "bolha", false}, Case {"es", "moverse", true},
             Case {"es", "mar", false}, Case {"fr", "se dresser", true}, Case {"fr", "s'asseoir", true},
             Case {"fr", "bulle", false}, Case {"fr", "se", false}, Case {"es", "bolha de ar", false}}) {
        EXPECT_EQ(LooksLikeInfinitive(c.code, c.word), c.infinitive) << c.code << " " << c.word;
    }
}

TEST(CourseContent, TheEverydayWordsTranslationsAreWrittenForEveryLanguage)
{
    for (const auto& [english, translations] : CoreTranslations()) {
        EXPECT_TRUE(IsCoreWord(english)) << english << " is no everyday word of the course";
        for (const std::string& code : CourseNativeCodes()) {
            auto it = translations.find(code);
            ASSERT_NE(it, translations.end()) << english << " " << code;
            std::vector<std::string> alternatives;
            for (size_t at = 0; at <= it->second.size();) {
                size_t bar = std::min(it->second.find('|', at), it->second.size());
                alternatives.push_back(it->second.substr(at, bar - at));
                at = bar + 1;
            }
            EXPECT_LE(alternatives.size(), 3u) << english << " " << code;
            for (const std::string& alternative : alternatives) {
                EXPECT_FALSE(alternative.empty()) << english << " " << code;
                EXPECT_EQ(alternative.find_first_of(",=;()\t\r\n"), std::string::npos)
                    << english << " " << code;
                EXPECT_EQ(alternative, TrimBlanks(alternative)) << english << " " << code;
            }
        }
    }
    for (const char* word : {"bank", "fast", "cold", "spring", "you"})
        EXPECT_EQ(CoreTranslations().count(word), 1u) << word;
}

TEST(CourseContent, TheTranslatorPicksAmongTheDictionaryWordsAndFillsGaps)
{
    SmallSources small;
    // "ticket": a word run together and the real one; "here": only another sense ("tenga");
    // "quick": the translator's adverb must not win over the adjective; "castle": no
    // dictionary has it in French.
    small.Word("ticket", 300, "билет", "billetedeviaje, billete", "billet", "bilhete");
    small.Word("here", 300, "здесь", "tenga", "ici", "aqui", 'r');
    small.Word("quick", 300, "быстрый", "rápido", "rapide", "rápido", 'a');
    small.Word("castle", 300, "замок", "castillo", "", "castelo");
    // "key": the translator reads it as a tone ("tono", French "ton"); French lists the
    // keyboard's key first, and only the reverse dictionary has "clé", which both sources
    // confirm: it reads back as the Spanish "llave".
    small.Word("key", 300, "ключ", "llave", "touche, touche de clavier, clef", "gama, escala, chave");
    small.BackEach({{"es", "llave", "key"}, {"fr", "touche", "key"}, {"fr", "touche de clavier", "key"},
        {"fr", "clef", "key, wrench"}, {"fr", "clé", "key"}, {"pt", "chave", "key"}});
    // "late": no French in the dictionary, the translator's "soir" is the evening; the reverse
    // dictionary's "tard" reads back as the Spanish "tarde", another of the phrase's Spanish
    // words for it.
    small.Word("late", 300, "поздний", "tardío", "", "tardio", 'a');
    small.BackEach({{"es", "tardío", "late"}, {"fr", "tard", "late"}, {"fr", "soir", "evening"},
        {"pt", "tardio", "late"}});
    // "dove": the translator knows neither "pichón" nor "colombe" and reads the word as the
    // past of "dive" ("buceó", Portuguese "mergulhou"); the reverse dictionaries have the bird,
    // the Spanish one only in a later sense.
    small.Word("dove", 300, "голубь", "pichón", "colombe, pigeon", "pombo");
    small.BackEach({{"es", "pichón", "pigeon, dove"}, {"fr", "colombe", "dove, pigeon"},
        {"pt", "pombo", "dove, pigeon"}});
    // "rigid": the dictionaries misspell the Spanish word alike; the translator does not know
    // it, and its own word, spelt almost alike, reads back as the sense.
    small.Word("rigid", 300, "жёсткий", "rigido, tieso", "rigide", "rígido", 'a');
    small.Back("es", "rigido", "rigid");
    small.Back("es", "tieso", "stiff, rigid");
    for (int i = 0; i < 30; ++i) {
        const std::string w = "fill" + Letters(i);
        small.Word(w, 20, "слово" + Cyrillic(i), "es" + w, "fr" + w, "pt" + w);
    }
    CourseSources sources = small.Make();
    MachineTranslations machine;
    sources.machine = &machine;
    const int written = static_cast<int>(WrittenPhrases().size()) / kPhrasesPerLevel;
    std::vector<CourseLevel> course = BuildCourseContent(sources, written + 1);
    ASSERT_EQ(course.size(), static_cast<size_t>(written + 1)) << machine.lastError();
    std::map<std::string, std::map<std::string, std::string>> translations;
    for (const CoursePhrase& phrase : course.back().phrases)
        translations[phrase.text] = phrase.translations;
    EXPECT_EQ(MainTranslation(translations["ticket"]["es"]), "billete");
    EXPECT_EQ(MainTranslation(translations["here"]["es"]), "aquí");
    EXPECT_EQ(MainTranslation(translations["quick"]["es"]), "rápido");
    // Not in the French dictionary: the translator, through Spanish, gives the word.
    EXPECT_EQ(translations["castle"]["fr"], "château");
    EXPECT_EQ(MainTranslation(translations["key"]["fr"]), "clé");
    EXPECT_EQ(MainTranslation(translations["key"]["pt"]), "chave");
    EXPECT_EQ(MainTranslation(translations["late"]["fr"]), "tard");
    EXPECT_EQ(MainTranslation(translations["dove"]["es"]), "pichón");
    EXPECT_EQ(MainTranslation(translations["dove"]["pt"]), "pombo");
    EXPECT_EQ(translations["rigid"]["es"], "rígido|tieso");
}

// One word cannot fill a level, and a partly filled level is not returned: the request for one
// more level gives just the written ones.
TEST(CourseContent, TooFewPhrasesGiveFewerLevels)
{
    SmallSources small;
    small.Word("bread", 401, "хлеб", "pan", "pain", "pão");
    CourseSources sources = small.Make();
    const int written = static_cast<int>(WrittenPhrases().size()) / kPhrasesPerLevel;
    EXPECT_EQ(BuildCourseContent(sources, written + 1).size(), static_cast<size_t>(written));
}

// Each row is an entry body as it follows the headword, with the word class to look for. Only
// sense 1) of the matching part counts, so "семья" under 2) is not taken for "house".
TEST(MuellerEntry, TheFirstSenseOfTheWordClassGivesTheMainWords)
{
    struct Case {
        const char* body;
        char wordClass;
        std::vector<std::string> words;
        std::string seeAlso;
        bool avoided;
    };
    // Clauses with English examples, bracketed notes and shortened words such as "кого-л." are
    // removed, so "ждать кого-л." leaves "ждать". A description such as "тот, кто продвигает" goes
    // entirely. A part without a class label can serve as the noun, as in the "ступня" row. The
    // two "_I ... _II" rows share one body: 'v' finds the second part, while 'a' matches neither
    // and falls back to the first.
    const Case cases[] = {
        {"   1. _n. [haʊs], _pl. [haʊzɪz]\n      1) дом; жилище; здание\n      2) семья; to keep house вести\n", 'n',
            {"дом", "жилище", "здание"}, "", false},
        {"   [kwɪk]\n   1. _a.\n      1) быстрый, скорый; quick step скорый шаг\n   2. _adv. быстро\n", 'a',
            {"быстрый", "скорый"}, "", false},
        {"   [rʌn]\n   1. _n.\n      1) бег, пробег; at a run бегом\n   2. _v. (ran; run)\n      1) бежать, бегать\n",
            'v', {"бежать", "бегать"}, "", false},
        {"   [fʊt]\n   1. (_pl. feet)\n      1) ступня; нога (ниже щиколотки); лапа\n   2. _v. идти пешком\n", 'n',
            {"ступня", "нога", "лапа"}, "", false},
        {"   [ðaʊ] _pron. _pers. (_obj. thee) _уст. _поэт. ты\n", 'n', {"ты"}, "", true},
        {"   [kʌlə] _ам. = colour\n", 'n', {}, "colour", false},
        {"   [weɪt] _v.\n   1) ждать кого-л., ожидать (for); to wait for smb.\n", 'v', {"ждать", "ожидать"}, "", false},
        {"   [prəˈməʊtə] _n.\n   1) тот, кто продвигает; покровитель\n", 'n', {"покровитель"}, "", false},
        {"   _I [liːv] _n.\n   1) разрешение, позволение\n   _II [liːv] _v. (left)\n   1) оставлять, покидать\n", 'v',
            {"оставлять", "покидать"}, "", false},
        {"   _I [liːv] _n.\n   1) разрешение, позволение\n   _II [liːv] _v. (left)\n   1) оставлять, покидать\n", 'a',
            {"разрешение", "позволение"}, "", false},
    };
    for (const Case& c : cases) {
        MuellerSense sense = MuellerMainSense(c.body, c.wordClass);
        EXPECT_EQ(sense.words, c.words) << c.body;
        EXPECT_EQ(sense.seeAlso, c.seeAlso) << c.body;
        // A regional label such as "_ам." must not count as avoided, whereas the row with "_уст.
        // _поэт." must.
        EXPECT_EQ(std::any_of(sense.labels.begin(), sense.labels.end(), AvoidedUsageLabel), c.avoided) << c.body;
    }
}

TEST(MuellerEntry, ListedWordsAreEverySenseButNotTheExamples)
{
    const std::string bank
        = "   _I  [bæŋk]\n      1. _n.\n         1) вал, насыпь\n         2) берег (особ. реки)\n"
          "         5) _ав. крен\n      2. _v.\n         1) делать насыпь\n"
          "   _II [bæŋk]\n      1. _n.\n         1) банк; bank of issue эмиссионный банк; to open an\n"
          "         account открыть счёт\n         2) _карт. банк\n";
    EXPECT_EQ(MuellerListedWords(bank),
        (std::vector<std::string> {"вал", "насыпь", "берег", "крен", "делать насыпь", "банк"}));
    EXPECT_EQ(MuellerListedWords("   [mʌnθ] _n. месяц; the current month текущий месяц\n"),
        (std::vector<std::string> {"месяц"}));
}

TEST(CourseContent, SpellingVariantsFoldCaseAndBlockLists)
{
    struct Case {
        const char* word;
        const char* variant;
    };
    for (const Case& c : {Case {"colour", "color"}, Case {"center", "centre"}, Case {"realise", "realize"},
             Case {"traveled", "travelled"}, Case {"grey", "gray"}, Case {"catalogue", "catalog"},
             Case {"defence", "defense"}, Case {"programme", "program"}}) {
        std::vector<std::string> variants = SpellingVariants(c.word);
        EXPECT_NE(std::find(variants.begin(), variants.end(), c.variant), variants.end())
            << c.word << " -> " << c.variant;
    }
    for (const char* word : {"house", "fire", "our"}) {
        std::vector<std::string> variants = SpellingVariants(word);
        EXPECT_EQ(std::find(variants.begin(), variants.end(), word), variants.end()) << word;
    }
    EXPECT_EQ(FoldCase("Être ÁRBOL Дом ЁЛКА Яма"), "être árbol дом ёлка яма");
    EXPECT_EQ(FoldCase("×÷"), "×÷");
    EXPECT_EQ(MainTranslation("casa|hogar"), "casa");
    BlockList parsed = ParseBlockList("# header\nAss\n  cock # coarse\n\n#\nrule hyphenated # compounds\nrule Participles\n");
    EXPECT_EQ(parsed.words, (std::set<std::string> {"ass", "cock"}));
    EXPECT_TRUE(parsed.hyphenated);
    EXPECT_TRUE(parsed.participles);
    EXPECT_FALSE(parsed.lateNumbers);
    EXPECT_TRUE(parsed.unknownRules.empty());
    EXPECT_EQ(ParseBlockList("rule everything\n").unknownRules, std::vector<std::string> {"everything"});
}

TEST(CourseContent, BlockListRulesLeaveOutWordsByTheirShape)
{
    auto frequencies = ParseWordFrequencies(
        "prefer%2:37:00:: 1 39\n"
        "preferred%5:00:00:best:00 1 1\n"
        "practise%2:41:00:: 1 1\n"
        "practised%5:00:00:skilled:00 1 1\n"
        "marry%2:41:00:: 1 46\n"
        "married%3:00:00:: 1 17\n" // used often as an adjective: a word to learn
        "prevail%2:42:00:: 1 18\n"
        "prevailing%5:00:00:common:00 1 1\n"
        "split%2:35:00:: 1 30\n"
        "splitting%5:00:00:painful:00 1 1\n"
        "carry%2:35:00:: 1 60\n"
        "carried%5:00:00:borne:00 1 2\n"
        "talent%1:09:00:: 1 10\n"
        "talented%5:00:00:gifted:00 1 2\n" // from a noun, not a verb's form
        "evening%1:28:00:: 1 40\n" // a noun, not an adjective
        "even%2:30:00:: 1 5\n"
        "red%3:00:00:: 1 2\n");
    BlockList rules = ParseBlockList("rule hyphenated\nrule participles\n");
    struct Case {
        const char* word;
        bool blocked;
    };
    for (const Case& c : {Case {"stone-dead", true}, Case {"such-and-such", true}, Case {"three-way", true},
             Case {"preferred", true}, Case {"practised", true}, Case {"prevailing", true},
             Case {"splitting", true}, Case {"carried", true}, Case {"married", false},
             Case {"talented", false}, Case {"evening", false}, Case {"red", false}, Case {"stone", false},
             Case {"ice cream", false}}) {
        EXPECT_EQ(BlockedByRule(rules, c.word, frequencies), c.blocked) << c.word;
    }
    // Without the rules nothing is left out by its shape.
    EXPECT_FALSE(BlockedByRule(BlockList {}, "stone-dead", frequencies));
    EXPECT_FALSE(BlockedByRule(BlockList {}, "preferred", frequencies));

    for (const char* number : {"seventy", "eleven", "million", "forty-two", "ninetieth", "twelfth", "one"})
        EXPECT_TRUE(IsNumberWord(number)) << number;
    for (const char* word : {"party", "often", "ton", "tone", "seventh heaven"})
        EXPECT_FALSE(IsNumberWord(word)) << word;
}

TEST(CourseContent, LateNumberWordsGiveWayToTheNextWords)
{
    SmallSources small;
    // Words for all but one place of the levels, then a number word that frequency puts in the
    // last place, past the first levels, and the word after it.
    const int written = static_cast<int>(WrittenPhrases().size()) / kPhrasesPerLevel;
    const int levels = kNumberWordsUntilLevel + 2;
    for (int i = 0; i < kPhrasesPerLevel * (levels - written) - 1; ++i) {
        // Consonants only: no two are other spellings of one word.
        std::string w = "w";
        for (int k = 0, rest = i; k < 3; ++k, rest /= 20)
            w += "bcdfghjklmnpqrstvwxz"[rest % 20];
        small.Word(w, 1000 - i / 10, "слово" + Cyrillic(i) + Cyrillic(i / 1000), "es" + w, "fr" + w, "pt" + w);
    }
    small.Word("seventy", 2, "семьдесят", "setenta", "soixante-dix", "setenta");
    small.Word("spare", 1, "запасной", "repuesto", "rechange", "reserva");
    CourseSources sources = small.Make();
    auto words = [&](bool rule) {
        sources.blocked.lateNumbers = rule;
        std::set<std::string> taken;
        for (const CourseLevel& level : BuildCourseContent(sources, levels)) {
            EXPECT_EQ(level.phrases.size(), static_cast<size_t>(kPhrasesPerLevel));
            for (const CoursePhrase& phrase : level.phrases)
                taken.insert(phrase.text);
        }
        return taken;
    };
    std::set<std::string> without = words(false);
    ASSERT_EQ(without.count("seventy"), 1u);
    std::set<std::string> with = words(true);
    EXPECT_EQ(with.count("seventy"), 0u);
    EXPECT_EQ(with.count("spare"), 1u) << "the next word fills the place";
}

// The two "run" lines add up to 120 + 30 = 150, while class 'v' and topic 38 come from the line
// with 120. The underscore in "ice_cream" becomes a space, and type 5, WordNet's satellite
// adjective, is read as 'a'.
TEST(WordFrequency, SensesAddUpAndTheMostUsedSenseGivesClassAndTopic)
{
    auto frequencies = ParseWordFrequencies(
        "run%2:38:00:: 1 120\n"
        "run%1:04:00:: 2 30\n"
        "ice_cream%1:13:00:: 1 12\n"
        "broken line\n"
        "bad%9:00:00:: 1 4\n"
        "fast%5:00:00:quick:00 1 7\n");
    // Six lines leave three words: two belong to "run", and both the line without a sense key and
    // the one with unknown type 9 are skipped.
    ASSERT_EQ(frequencies.size(), 3u);
    EXPECT_EQ(frequencies.at("run").count, 150);
    EXPECT_EQ(frequencies.at("run").wordClass, 'v');
    EXPECT_EQ(frequencies.at("run").topic, 38);
    EXPECT_EQ(frequencies.at("ice cream").topic, 13);
    EXPECT_EQ(frequencies.at("fast").wordClass, 'a');
}

// Reads the file from the installed WordNet package, so it checks the real format and only rough
// facts about the numbers.
TEST(WordFrequency, ReadsTheInstalledCounts)
{
    std::string error;
    auto frequencies = LoadWordFrequencies("/usr/share/wordnet/cntlist.rev", error);
    ASSERT_TRUE(frequencies.has_value()) << error;
    EXPECT_GT(frequencies->size(), 20000u);
    ASSERT_TRUE(frequencies->count("man") && frequencies->count("horse"));
    EXPECT_GT(frequencies->at("man").count, frequencies->at("horse").count);
    EXPECT_FALSE(LoadWordFrequencies("/no/such/file", error).has_value());
}

TEST(MachineTranslation, ApertiumTranslatesABatchAndMarksUnknownWords)
{
    std::string error;
    // The "$" in one text is enough to refuse the whole batch.
    auto answers = RunApertium("eng-spa", {"the house", "qwzxv", "the razor; echo $HOME", "to run"}, error);
    ASSERT_FALSE(answers.has_value()) << "a text with shell characters is refused before anything runs";
    // The semicolon is accepted, so the same batch without the "$" goes through.
    answers = RunApertium("eng-spa", {"the house", "qwzxv", "the razor; echo hi", "to run"}, error);
    ASSERT_TRUE(answers.has_value()) << error;
    // One answer per text, in the same order: an unknown word must not shift the answers after it.
    ASSERT_EQ(answers->size(), 4u);
    EXPECT_EQ(FoldCase((*answers)[0]), "la casa");
    EXPECT_NE((*answers)[1].find("*qwzxv"), std::string::npos) << (*answers)[1];
    // Passed as text, never run: the answer is a translation of the words.
    EXPECT_NE(FoldCase((*answers)[2]).find("navaja"), std::string::npos) << (*answers)[2];
    // The answer is the translator's own wording, so an English infinitive comes back with "para"
    // in front.
    EXPECT_EQ(FoldCase((*answers)[3]), "para correr");
    EXPECT_FALSE(RunApertium("no-such-pair", {"house"}, error).has_value());
}

TEST(MachineTranslation, TheCacheAnswersWithoutTheTranslator)
{
    // mkdtemp writes the generated name over the X characters, so the string needs writable
    // storage and afterwards holds the folder's path. The cache path must be built after that
    // call.
    std::string pattern = (std::filesystem::temp_directory_path() / "wordvane-mt-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string path = pattern + "/cache.tsv";
    {
        MachineTranslations machine;
        // The file does not exist yet. Load reports that with false, and the object can still be
        // used.
        EXPECT_FALSE(machine.Load(path));
        machine.offline = true;
        // Offline, an unknown text gives an empty answer that is not remembered. Otherwise
        // changed() would be true and the online call below would get the empty answer back.
        EXPECT_EQ(machine.Translate("eng-spa", {"the house"}), std::vector<std::string> {""});
        EXPECT_FALSE(machine.changed());
        machine.offline = false;
        EXPECT_EQ(FoldCase(machine.Translate("eng-spa", {"the house"})[0]), "la casa");
        EXPECT_TRUE(machine.changed());
        ASSERT_TRUE(machine.Save(path));
    }
    // A second object shares nothing with the first but the file, and being offline it can only
    // answer from there.
    MachineTranslations cached;
    ASSERT_TRUE(cached.Load(path));
    cached.offline = true;
    EXPECT_EQ(FoldCase(cached.Translate("eng-spa", {"the house"})[0]), "la casa");
    // The count of one also shows that the earlier empty answer was not saved.
    EXPECT_EQ(cached.size(), 1u);
    std::filesystem::remove_all(pattern);
}

} // namespace
} // namespace wordvane::course
