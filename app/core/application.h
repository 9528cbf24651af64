#pragma once
// The desktop app's entry: options, host, scene and frame loop.

#include <optional>
#include <string>
#include <vector>

namespace wordvane {

struct AppOptions {
    // The service's base address; the app's addresses are paths below it.
    std::string siteUrl;
    std::string dictionaryUrl;
    std::string dataDir;
    std::string cacheDir;
    int width = 540;
    int height = 960;
    bool headless = false;
    // Frames to run; 0 runs until the window closes (headless: a short default run).
    int frames = 0;
    std::string screenshotDir;
    // Overrides the device's language ("ru", "es", ...).
    std::string language;
    bool help = false;
};

// Parses the command line; none (with the reason in error) for an unknown option or a bad value.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& arguments, std::string* error);

std::string AppUsage();

// Runs the app; the result is the process exit code.
int RunApp(int argc, char** argv);

} // namespace wordvane
