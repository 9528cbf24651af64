#pragma once
// Builds the demo course into the service's data folder: "catalog.db" and "packs/<file>".

#include "course_content.h"
#include "platform/course_constants.h"
#include "platform/product_settings.h"
#include "speech_synth.h"

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace wordvane::course {

inline constexpr int kDefaultLevelCount = platform::kEnglishCourseLevels;
// The learned language of the demo course: index 0, "en" in the dictionary URLs.
inline constexpr int kCourseLanguage = 0;
inline constexpr const char* kCourseLanguageCode = "en";

struct CourseBuildOptions {
    std::string dataDir;
    int levels = kDefaultLevelCount;
    int jobs = 0; // encoding threads; 0 picks from the machine
    std::string dictionaryDir = "/usr/share/dictd";
    std::string frequencyFile = "/usr/share/wordnet/cntlist.rev";
    std::string blockListFile = std::string(WORDVANE_COURSE_SOURCE_DIR) + "/blocklist.txt";
    // The machine translations shipped with the sources; new ones go to the data folder's cache.
    std::string translationCacheFile = std::string(WORDVANE_COURSE_SOURCE_DIR) + "/translation-cache.tsv";
    bool runTranslator = true; // false: only cached machine translations
    double minCoverage = 100.0; // percent of phrases translated, per native language
    platform::ProductSettings product;
    // A voice name ("flite:rms", "espeak-ng:en"); part of every pack's content key.
    std::string voice = DefaultVoiceFor(kCourseLanguageCode);
    // The Spanish course beside the English one; 0 builds the English course alone.
    int spanishLevels = 0;
    std::string spanishVoice = DefaultVoiceFor("es");
    std::string spanishFrequencyFile = "/usr/share/onboard/models/es_ES.lm";
    // Apertium's Spanish analyser, which tells the word a form is of; empty counts forms alone.
    std::string spanishAnalyser = "/usr/share/apertium/apertium-eng-spa/spa-eng.automorf.bin";
    std::string spanishBlockListFile = std::string(WORDVANE_COURSE_SOURCE_DIR) + "/spanish-blocklist.txt";
    float vorbisQuality = 0.3f;
    // Lets a test change what a level says before it is built.
    std::function<void(std::vector<CourseLevel>&)> editContent;
    std::function<void(std::vector<CourseLevel>&)> editSpanishContent;
    std::ostream* progress = nullptr; // "level n of N" lines
};

struct CourseBuildResult {
    bool ok = false;
    std::string error;
    int version = 0;
    std::vector<int> builtPacks; // in id order
    std::vector<int> removedPacks;
    // Per native language: phrases with a translation, of all phrases.
    std::map<std::string, int> translated;
    int phrases = 0;
    // The same per course, by learned-language index.
    std::map<int, std::map<std::string, int>> translatedByCourse;
    std::map<int, int> phrasesByCourse;
};

// The dictionaries of the four native languages, by code, as file stems inside dictionaryDir.
struct NativeLanguageSource {
    const char* code;
    const char* stem;
};
const std::vector<NativeLanguageSource>& NativeLanguageSources();
// The dictionaries from three native languages into English: second sources for translations.
const std::vector<NativeLanguageSource>& ReverseLanguageSources();

CourseBuildResult BuildCourse(const CourseBuildOptions& options);

// The course's listing in the data folder: one line per phrase with its level, frequency band
// and translations. Written by every build, read by the report.
inline constexpr const char* kListingFile = "course-listing.tsv";
inline constexpr const char* kSpanishListingFile = "course-listing-es.tsv";

// Sample phrases per band of levels and the translation coverage of the course built in dataDir.
bool PrintCourseReport(const std::string& dataDir, std::ostream& out, std::string& error);

} // namespace wordvane::course
