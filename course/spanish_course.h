#pragma once
// The Spanish course: Spanish phrases for speakers of English, Russian, French and Portuguese.
// Its English side comes from the English course's own English-Spanish pairs read in reverse, so
// every Russian, French and Portuguese translation is the one of the same English sense.

#include "course_content.h"
#include "dictd_dictionary.h"
#include "machine_translation.h"
#include "platform/course_constants.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace wordvane::course {

inline constexpr int kSpanishCourseLanguage = platform::kSpanishLanguage;
inline constexpr const char* kSpanishCourseLanguageCode = "es";

// The native languages of the Spanish course's phrases.
const std::vector<std::string>& SpanishNativeCodes();

// Word counts of an ARPA language model's unigram section ("count word" lines), lower-cased with
// the counts of one word's spellings added up; markers such as "<s>" are left out.
std::unordered_map<std::string, int64_t> ParseUnigramCounts(const std::string& text);

// Runs Apertium's analyser (lt-proc with the given automaton) on the words, one a line, never
// through a shell. Per word the distinct lemmas it may be a form of, lower case, proper nouns
// left out; empty for a word the analyser does not know, and the single entry kProperNoun for a
// word it knows only as a name. nullopt and error set when it cannot run.
inline constexpr const char* kProperNoun = "<np>";
// When classes is given, it gets per word its class as a word of its own ('n', 'v', 'a' for
// adjectives, 'r' for adverbs, 0 when it is not a lemma or of another class).
std::optional<std::vector<std::vector<std::string>>> AnalyseSpanishWords(const std::string& automaton,
    const std::vector<std::string>& words, std::string& error, std::vector<char>* classes = nullptr);

// Counts per lemma: a form that is a lemma itself counts for that lemma alone; any other form's
// count is shared out among the lemmas it may be a form of; a form without lemmas counts for
// itself; a name counts for nothing.
std::unordered_map<std::string, int64_t> LemmaCounts(const std::unordered_map<std::string, int64_t>& forms,
    const std::vector<std::string>& words, const std::vector<std::vector<std::string>>& lemmas);

struct SpanishSources {
    // The English course's content, the wider the better: its Spanish translations are the
    // Spanish course's phrases.
    const std::vector<CourseLevel>* english = nullptr;
    const std::unordered_map<std::string, int64_t>* counts = nullptr; // lemma -> count
    std::set<std::string> blocked; // lower-case Spanish words and phrases never taken
    // Beyond the English course's pairs: the most used Spanish words the analyser knows as words
    // (lemmas), translated into English by the Spanish-English dictionary and the translator, a
    // main translation from the translator, which the dictionary confirms where it lists it; into Russian
    // through the English main sense (the English course's own translation of it, else the Mueller
    // dictionary); into French and Portuguese by the translator, with the English course's translation of the
    // same sense beside it. Any of them may be missing.
    const std::set<std::string>* lemmas = nullptr;
    const std::unordered_map<std::string, char>* classes = nullptr; // lemma -> 'n', 'v', 'a', 'r'

    const DictdDictionary* spanishEnglish = nullptr;
    const DictdDictionary* mueller = nullptr;
    MachineTranslations* machine = nullptr;
    size_t lookedUpWords = 15000;
};

// Whether a Spanish text can be a course phrase: lower-case Spanish letters, up to three words,
// nothing a phrase list, a translation request or the writing mode would trip over.
bool UsableSpanishPhrase(const std::string& text);

// The written phrases first (the English course's written phrases in reverse), then words by
// how often they are used. Every phrase has a translation into every native language; within a
// level no two phrases share a main translation and no translation is another phrase's text.
// Returns fewer levels than levelCount when the sources do not hold enough phrases.
std::vector<CourseLevel> BuildSpanishContent(const SpanishSources& sources, int levelCount);

} // namespace wordvane::course
