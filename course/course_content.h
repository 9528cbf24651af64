#pragma once
// What the demo course says: its levels, their phrases and the phrases' translations.

#include "dictd_dictionary.h"
#include "machine_translation.h"
#include "word_frequency.h"

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace wordvane::course {

struct CoursePhrase {
    std::string text; // in the learned language, one line of the level's phrase list
    // Translation by native-language code ("ru", "es", "fr", "pt"); alternatives joined with
    // "|", main one first. A language without a translation has no key.
    std::map<std::string, std::string> translations;
    // How common the phrase is: 0 for the written phrases and the core words, then frequency
    // bands from the most used words down.
    int band = 0;
    char wordClass = 0; // the English word's most used class ('n', 'v', 'a', 'r'), 0 when unknown
    // The native codes whose main translation a second source agrees with (the reverse
    // dictionary, the translator reading it back, or for Russian both Mueller and freedict).
    std::set<std::string> confirmed;
    bool handWritten = false; // one of the written phrases: its translations were written by hand
};

struct CourseLevel {
    int number = 0;
    std::vector<CoursePhrase> phrases;
};

// A dictionary from the learned language into one native language.
struct NativeDictionary {
    std::string code;
    const DictdDictionary* dictionary = nullptr;
};

constexpr int kPhrasesPerLevel = 30;
// The native languages every phrase is translated into.
inline const std::vector<std::string>& CourseNativeCodes()
{
    static const std::vector<std::string> codes = {"ru", "es", "fr", "pt"};
    return codes;
}

// The block list: words and phrases never taken, and rules that leave words out by their shape.
struct BlockList {
    std::set<std::string> words; // lower case
    bool hyphenated = false; // "rule hyphenated": compounds such as "stone-dead", "upside-down"
    // "rule participles": a verb's -ed or -ing form listed as an adjective but seldom used as one
    // ("preferred", "prevailing"); the verb itself is taught.
    bool participles = false;
    // "rule late-numbers": number words ("seventy") standing alone past the first levels; the
    // numbers a learner needs are core words.
    bool lateNumbers = false;
    std::vector<std::string> unknownRules; // rules the builder does not know: the build stops
};

// The block list's text: one word or phrase a line, or "rule NAME"; "#" starts a comment.
BlockList ParseBlockList(const std::string& text);

// A number word: a cardinal or an ordinal ("seventeen", "ninety", "million", "fortieth").
bool IsNumberWord(const std::string& word);

// Adjectives used this often or less that are a verb's participle are left out by the rule.
inline constexpr int kRareParticipleUses = 3;
// Number words are taken up to this level only, by the rule.
inline constexpr int kNumberWordsUntilLevel = 40;

// Whether a rule of the block list leaves the word out wherever it falls (late numbers are
// left to the levels).
bool BlockedByRule(const BlockList& blocked, const std::string& word,
    const std::unordered_map<std::string, WordFrequency>& frequencies);

// What the course is made from. Any source may be missing (null or empty); the phrases it would
// have given are then not in the course or not translated.
struct CourseSources {
    const std::unordered_map<std::string, WordFrequency>* frequencies = nullptr;
    const DictdDictionary* mueller = nullptr; // English-Russian, the first source for "ru"
    std::vector<NativeDictionary> dictionaries; // the freedict dictionaries by native code
    // The freedict dictionaries from a native language into English ("es", "fr", "pt"): the
    // second source for a main translation, and the word list that tells a real word of the
    // language written as the English one ("taxi") from a stand-in ("bug").
    std::vector<NativeDictionary> reverse;
    // The freedict French-Russian dictionary: the Russian of the French main translation, the
    // second source for a Russian one.
    const DictdDictionary* frenchRussian = nullptr;
    BlockList blocked;
    MachineTranslations* machine = nullptr; // fills what the dictionaries lack
};

// Main translations are checked against a second source for the phrases of the first levels:
// a phrase whose main translation a second source says means something else, and that has no
// confirmed alternative to put first, waits until this level.
inline constexpr int kConfirmedUntilLevel = 40;

// Whether a word of the native language ("es", "fr", "pt") has the shape of an infinitive
// ("borbulhar", "se dresser", "moverse", "pôr"); every verb of these languages has it.
bool LooksLikeInfinitive(const std::string& code, std::string word);

// The app's placement test draws its questions from this many levels: the last, and every
// levelCount / kPlacementTestLevels levels before it.
inline constexpr int kPlacementTestLevels = 5;
bool IsPlacementLevel(int level, int levelCount);

// The frequency band of a word used count times, where the most used word has topCount: 1 for
// the most used, one more for every step down by the band ratio.
int FrequencyBand(int count, int topCount);

// Whether the word is one of the everyday words that follow the written phrases.
bool IsCoreWord(const std::string& word);

// The phrases written for the first levels, with their translations.
const std::vector<CoursePhrase>& WrittenPhrases();

// Whether a dictionary headword can be a course phrase: plain lower-case words (a few at
// most), nothing a phrase list, a translation request or the writing mode would trip over.
bool UsableHeadword(const std::string& headword);


// Other spellings of a word (British and American endings, doubled consonants), lower case.
std::vector<std::string> SpellingVariants(const std::string& word);

// Lower case for the scripts of the native languages (Latin, Latin-1, Cyrillic).
std::string FoldCase(const std::string& text);

// Lower case without accents and other marks ("Édition" as "edition"): two spellings of a word
// compared as a reader of the language might mix them up.
std::string Plain(const std::string& text);

// The first of the "|"-separated alternatives.
std::string MainTranslation(const std::string& translation);

// The course: the written phrases and core words first, then words by frequency, equally used
// words of a band in a fixed shuffle. Fully translated phrases are taken first; when they run
// out, partly translated ones fill the remaining levels. Within a level no two phrases share a
// main translation and no translation is another phrase's text. Returns fewer levels than
// levelCount when the sources do not hold enough phrases.
std::vector<CourseLevel> BuildCourseContent(const CourseSources& sources, int levelCount);

} // namespace wordvane::course
