#pragma once
// Builds the demo course into the service's data folder: "catalog.db" and "packs/<file>".

#include "course_content.h"
#include "platform/product_settings.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace wordvane::course {

inline constexpr int kDefaultLevelCount = 186;
// The learned language of the demo course: index 0, "en" in the dictionary URLs.
inline constexpr int kCourseLanguage = 0;
inline constexpr const char* kCourseLanguageCode = "en";

struct CourseBuildOptions {
    std::string dataDir;
    int levels = kDefaultLevelCount;
    int jobs = 0; // encoding threads; 0 picks from the machine
    std::string dictionaryDir = "/usr/share/dictd";
    platform::ProductSettings product;
    std::string voice = "en";
    float vorbisQuality = 0.3f;
    // Lets a test change what a level says before it is built.
    std::function<void(std::vector<CourseLevel>&)> editContent;
    std::ostream* progress = nullptr; // "level n of N" lines
};

struct CourseBuildResult {
    bool ok = false;
    std::string error;
    int version = 0;
    std::vector<int> builtPacks; // in id order
    std::vector<int> removedPacks;
};

// The dictionaries of the four native languages, by code, as file stems inside dictionaryDir.
struct NativeLanguageSource {
    const char* code;
    const char* stem;
};
const std::vector<NativeLanguageSource>& NativeLanguageSources();

CourseBuildResult BuildCourse(const CourseBuildOptions& options);

} // namespace wordvane::course
