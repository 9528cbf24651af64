// The app's entry point: options, the scene roots and the frame loop.

#include "core/app_scene.h"
#include "platform/runtime.h"
#include "platform/scene.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

using namespace wordvane::platform;

namespace {

const char* const kUsage
    = "Usage: wordvane [options]\n"
      "  --help                 show this text\n"
      "  --size WxH             window or screen size in pixels (default 540x960)\n"
      "  --headless             draw offscreen with a fixed frame time, no display needed\n"
      "  --frames N             stop after N frames (headless default 1)\n"
      "  --screenshot-dir D     folder for screenshots; headless runs save the last frame there\n";

struct Options {
    RuntimeOptions runtime;
    int frames = 0;
};

bool ParseSize(std::string_view text, int& width, int& height)
{
    size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return false;
    }
    std::string w(text.substr(0, x)), h(text.substr(x + 1));
    char* end = nullptr;
    long parsedWidth = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || *end != '\0') {
        return false;
    }
    long parsedHeight = std::strtol(h.c_str(), &end, 10);
    if (h.empty() || *end != '\0') {
        return false;
    }
    if (parsedWidth < 1 || parsedHeight < 1 || parsedWidth > 16384 || parsedHeight > 16384) {
        return false;
    }
    width = static_cast<int>(parsedWidth);
    height = static_cast<int>(parsedHeight);
    return true;
}

// Returns 0 to run, or the exit code.
int ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return -1;
        }
        if (arg == "--headless") {
            options.runtime.headless = true;
        } else if (arg == "--size") {
            const char* size = value();
            if (!size || !ParseSize(size, options.runtime.width, options.runtime.height)) {
                std::fprintf(stderr, "wordvane: --size needs WxH, for example 540x960\n");
                return 2;
            }
        } else if (arg == "--frames") {
            const char* frames = value();
            char* end = nullptr;
            long count = frames ? std::strtol(frames, &end, 10) : 0;
            if (!frames || *end != '\0' || count < 1) {
                std::fprintf(stderr, "wordvane: --frames needs a positive number\n");
                return 2;
            }
            options.frames = static_cast<int>(count);
        } else if (arg == "--screenshot-dir") {
            const char* folder = value();
            if (!folder) {
                std::fprintf(stderr, "wordvane: --screenshot-dir needs a folder\n");
                return 2;
            }
            options.runtime.screenshotDirectory = folder;
        } else {
            std::fprintf(stderr, "wordvane: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (int code = ParseOptions(argc, argv, options)) {
        return code < 0 ? 0 : code;
    }
    std::string error;
    std::unique_ptr<Runtime> runtime = Runtime::Create(options.runtime, &error);
    if (!runtime) {
        std::fprintf(stderr, "wordvane: %s\n", error.c_str());
        return 1;
    }
    // The controller is not wired in yet: the screen roots and an empty "Main".
    wordvane::BuildCanvas(runtime->scene());
    runtime->scene().CreateRoot("Main");

    if (!options.runtime.headless) {
        runtime->Run(options.frames);
        return 0;
    }
    int frames = options.frames > 0 ? options.frames : 1;
    runtime->Run(frames);
    if (!options.runtime.screenshotDirectory.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(options.runtime.screenshotDirectory, ignored);
        std::string path = options.runtime.screenshotDirectory + "/frame_" + std::to_string(frames) + ".png";
        if (!runtime->SaveScreenshot(path)) {
            std::fprintf(stderr, "wordvane: could not save %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
