#pragma once
// What the demo course says: its levels, their phrases and the phrases' translations.

#include "dictd_dictionary.h"

#include <map>
#include <string>
#include <vector>

namespace wordvane::course {

struct CoursePhrase {
    std::string text; // in the learned language, one line of the level's phrase list
    // Translation by native-language code ("ru", "es", "fr", "pt"); alternatives joined with
    // "|", main one first. A language without a translation has no key.
    std::map<std::string, std::string> translations;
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

// The phrases written for the first levels, with their translations.
const std::vector<CoursePhrase>& WrittenPhrases();

// Whether a dictionary headword can be a course phrase: plain lower-case words (a few at
// most), nothing a phrase list, a translation request or the writing mode would trip over.
bool UsableHeadword(const std::string& headword);

// The course: the written phrases first, then dictionary headwords from common and short to
// rare and long. Fills exactly levelCount levels of kPhrasesPerLevel phrases each, or returns
// fewer levels when the dictionaries do not hold enough phrases.
std::vector<CourseLevel> BuildCourseContent(
    const std::vector<NativeDictionary>& dictionaries, int levelCount);

} // namespace wordvane::course
