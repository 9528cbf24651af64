// wordvane-course: builds the demo course into the service's data folder.

#include "course_builder.h"

#include <charconv>
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void PrintUsage(std::ostream& out)
{
    out << "usage: wordvane-course --data DIR [--levels N] [--jobs N] [--dictionaries DIR]\n"
           "                       [--application-id ID] [--pack-key-constant TEXT]\n"
           "Builds the level packs, the catalog and the translations of the demo course into DIR.\n"
           "A second run rebuilds only the levels whose content changed.\n";
}

bool ParseCount(const char* text, int& value)
{
    const char* end = text + std::strlen(text);
    auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end && value > 0;
}

} // namespace

int main(int argc, char** argv)
{
    wordvane::course::CourseBuildOptions options;
    options.progress = &std::cerr;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            PrintUsage(std::cout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::cerr << "wordvane-course: " << argument << " needs a value\n";
            PrintUsage(std::cerr);
            return 2;
        }
        const char* value = argv[++i];
        if (argument == "--data") {
            options.dataDir = value;
        } else if (argument == "--levels") {
            if (!ParseCount(value, options.levels)) {
                std::cerr << "wordvane-course: --levels needs a positive number\n";
                return 2;
            }
        } else if (argument == "--jobs") {
            if (!ParseCount(value, options.jobs)) {
                std::cerr << "wordvane-course: --jobs needs a positive number\n";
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
