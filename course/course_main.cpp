// wordvane-course: builds the demo course into the service's data folder.

#include "course_builder.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// The caller picks the stream: --help prints to standard output and exits with 0, while a rejected
// command line prints to standard error and exits with 2. Default voices and the list of voices
// are asked for at run time, so only the option text itself has to be kept in step with main by
// hand.
void PrintUsage(std::ostream& out)
{
    out << "usage: wordvane-course --data DIR [--levels N] [--spanish-levels N] [--jobs N] [--dictionaries DIR]\n"
           "                       [--frequencies FILE] [--block-list FILE] [--translation-cache FILE]\n"
           "                       [--min-coverage PERCENT] [--no-translator] [--voice NAME]\n"
           "                       [--application-id ID] [--pack-key-constant TEXT]\n"
           "       wordvane-course --report DIR\n"
           "Builds the level packs, the catalog and the translations of the two demo courses, English\n"
           "and Spanish, into DIR (--spanish-levels 0 leaves the Spanish course out).\n"
           "A second run rebuilds only the levels whose content changed. The build is refused when\n"
           "fewer phrases than --min-coverage (default 100) percent have a translation in any native\n"
           "language of either course. --report prints sample phrases per band of levels and the\n"
           "coverage of the courses built in DIR. --voice picks the voice that speaks the English\n"
           "phrases (default "
        << wordvane::course::DefaultVoiceFor(wordvane::course::kCourseLanguageCode)
        << "; the Spanish ones: " << wordvane::course::DefaultVoiceFor("es") << "); the voices:";
    for (const std::string& voice : wordvane::course::KnownVoices())
        out << " " << voice;
    out << " (espeak-ng:CODE opens any of espeak-ng's voices).\n";
}

// True only when the whole text is one decimal number above zero that fits an int; a leading blank
// or plus sign is refused. std::from_chars stores the number before the other checks run, so "0"
// returns false yet leaves 0 in value, and "12x" leaves 12. Only an unreadable or overflowing text
// leaves value as it was.
bool ParseCount(const char* text, int& value)
{
    const char* end = text + std::strlen(text);
    auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end && value > 0;
}

} // namespace

// Reads the options from left to right, a later one overriding an earlier one, then runs the
// build. The exit code is 0 for help, a printed report or a finished build, 1 when the report or
// the build fails, and 2 when the command line is refused.
int main(int argc, char** argv)
{
    wordvane::course::CourseBuildOptions options;
    options.progress = &std::cerr;
    // Set before the options are read, so that --spanish-levels can replace it.
    options.spanishLevels = wordvane::platform::kSpanishCourseLevels;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            PrintUsage(std::cout);
            return 0;
        }
        // Handled ahead of the value check because this option stands alone; below that check it
        // would swallow the next argument, or be refused as the last one.
        if (argument == "--no-translator") {
            options.runTranslator = false;
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "wordvane-course: " << argument << " needs a value\n";
            PrintUsage(std::cerr);
            return 2;
        }
        // Steps over the value so the loop does not read it as an option. It is taken as it
        // stands, even when it begins with dashes.
        const char* value = argv[++i];
        if (argument == "--data") {
            options.dataDir = value;
        } else if (argument == "--levels") {
            if (!ParseCount(value, options.levels)) {
                std::cerr << "wordvane-course: --levels needs a positive number\n";
                return 2;
            }
        } else if (argument == "--spanish-levels") {
            // Zero is a valid answer here and leaves the Spanish course out. ParseCount returns
            // false for "0" but has already stored the 0, so accepting that exact text is enough;
            // "-3" or "00" still ends with the error.
            if (!ParseCount(value, options.spanishLevels) && std::strcmp(value, "0") != 0) {
                std::cerr << "wordvane-course: --spanish-levels needs a number\n";
                return 2;
            }
        } else if (argument == "--jobs") {
            if (!ParseCount(value, options.jobs)) {
                std::cerr << "wordvane-course: --jobs needs a positive number\n";
                return 2;
            }
        } else if (argument == "--report") {
            // The report runs as soon as it is met and ends the program, so it needs no --data,
            // and options after it are never looked at.
            std::string error;
            if (!wordvane::course::PrintCourseReport(value, std::cout, error)) {
                std::cerr << "wordvane-course: " << error << "\n";
                return 1;
            }
            return 0;
        } else if (argument == "--voice") {
            options.voice = value;
        } else if (argument == "--frequencies") {
            options.frequencyFile = value;
        } else if (argument == "--block-list") {
            options.blockListFile = value;
        } else if (argument == "--translation-cache") {
            options.translationCacheFile = value;
        } else if (argument == "--min-coverage") {
            char* end = nullptr;
            options.minCoverage = std::strtod(value, &end);
            // Written as a negated range so that "nan", which strtod accepts, is refused too: each
            // comparison with it is false. The end pointer catches an empty value and trailing
            // text such as "95%".
            if (end == value || *end != '\0' || !(options.minCoverage >= 0 && options.minCoverage <= 100)) {
                std::cerr << "wordvane-course: --min-coverage needs a percentage from 0 to 100\n";
                return 2;
            }
        } else if (argument == "--dictionaries") {
            options.dictionaryDir = value;
        } else if (argument == "--application-id") {
            options.product.applicationId = value;
        } else if (argument == "--pack-key-constant") {
            options.product.packKeyConstant = value;
        } else {
            std::cerr << "wordvane-course: unknown option " << argument << "\n";
            PrintUsage(std::cerr);
            return 2;
        }
    }
    // Checked after the loop because --data may stand anywhere among the options; it is the one
    // option a build cannot do without.
    if (options.dataDir.empty()) {
        PrintUsage(std::cerr);
        return 2;
    }
    auto started = std::chrono::steady_clock::now();
    wordvane::course::CourseBuildResult result = wordvane::course::BuildCourse(options);
    if (!result.ok) {
        std::cerr << "wordvane-course: " << result.error << "\n";
        return 1;
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::cerr << "wordvane-course: done in " << took.count() << " s\n";
    return 0;
}
