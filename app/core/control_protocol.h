#pragma once
// The automation protocol of `wordvane --headless --control`: one command per line in, one line
// of JSON out. The session drives the headless host the way the tests' driver does and reads the
// controller's fields by their own names.

#include <cstdio>
#include <istream>
#include <string>
#include <string_view>

namespace wordvane::platform {
class HeadlessDriver;
class SettingsStore;
} // namespace wordvane::platform

namespace wordvane {

class main;

// Frames `until-state` runs at most when no limit is given.
inline constexpr int kUntilStateDefaultLimit = 6000;
// No single command runs more frames than this, so a typo cannot hang a script for hours.
inline constexpr int kMaxFramesPerCommand = 1000000;

class ControlSession {
public:
    ControlSession(platform::HeadlessDriver& driver, main& controller, platform::SettingsStore& store);

    struct Answer {
        std::string json; // one line, no line break
        bool quit = false;
    };
    // Runs one command line (without its line break) and answers it.
    Answer Handle(std::string_view line);

private:
    struct Arguments;
    std::string Frames(const Arguments& arguments);
    std::string UntilState(const Arguments& arguments);
    std::string Tree(std::string_view path);
    std::string Click(std::string_view path);
    std::string Pointer(std::string_view command, const Arguments& arguments);
    std::string Back(const Arguments& arguments);
    std::string KeyPress(const Arguments& arguments);
    std::string Type(std::string_view text);
    std::string Resize(const Arguments& arguments);
    std::string Screenshot(std::string_view file);
    std::string Inspect(const Arguments& arguments);
    std::string Store(const Arguments& arguments);

    platform::HeadlessDriver& driver_;
    main& controller_;
    platform::SettingsStore& store_;
};

// Answers commands read from `in` until `quit` or the end of the input, each answer flushed at once.
// The result is the process exit status.
int RunControlLoop(ControlSession& session, std::istream& in, std::FILE* out);

// An answer with only an error text.
std::string ErrorAnswer(std::string_view message);

} // namespace wordvane
