#pragma once
// The desktop app's entry: options, host, scene and frame loop.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wordvane {

namespace platform {
class Runtime;
}
class main;

struct AppOptions {
    // The service's base address; the app's addresses are paths below it.
    std::string siteUrl;
    std::string dictionaryUrl;
    std::string dataDir;
    std::string cacheDir;
    int width = 540;
    int height = 960;
    // --size was given: the window opens at that size instead of fitting the display.
    bool sizeGiven = false;
    bool headless = false;
    // Frames to run; 0 runs until the window closes (headless: a short default run).
    int frames = 0;
    std::string screenshotDir;
    // Overrides the device's language ("ru", "es", ...).
    std::string language;
    // Automation: commands on standard input, one JSON answer per line on standard output.
    // Implies headless.
    bool control = false;
    // Seconds a headless frame lasts on the manual clock.
    double frameStep = 1.0 / 61;
    // The shared random generator's seed; none seeds it from the system.
    std::optional<uint64_t> seed;
    bool help = false;
    bool version = false;
};

// Parses the command line; none (with the reason in error) for an unknown option or a bad value.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& arguments, std::string* error);

std::string AppUsage();

// The window's close: during a lesson the controller asks first (and quits once confirmed);
// elsewhere it quits at once.
void ConnectWindowClose(platform::Runtime& host, main& controller);

// Runs the app; the result is the process exit code.
int RunApp(int argc, char** argv);

} // namespace wordvane
