#pragma once
// Drives a headless app host for tests and automation, the way a user would.

#include "platform/runtime.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace wordvane::platform {

struct ClickResult {
    bool found = false; // the object exists, is active and not being destroyed
    std::string target; // path of the object aimed at
    std::string takenBy; // path of the button that took the click; empty when it was swallowed
    // The aimed object (or the button it is part of) took the click.
    bool accepted() const
    {
        return found && !takenBy.empty()
            && (takenBy == target || target.compare(0, takenBy.size() + 1, takenBy + "/") == 0);
    }
};

class HeadlessDriver {
public:
    explicit HeadlessDriver(int width = 540, int height = 960, double fixedStep = 1.0 / 60);
    // A headless host with these options (headless is forced), then `build` fills its scene the
    // way the app does at start-up.
    HeadlessDriver(RuntimeOptions options, const std::function<void(Runtime&)>& build);
    // Drives a host built elsewhere (it must be headless).
    explicit HeadlessDriver(std::unique_ptr<Runtime> runtime);

    Runtime& runtime() { return *runtime_; }
    Scene& scene() { return runtime_->scene(); }
    bool ok() const { return runtime_ != nullptr; }
    const std::string& error() const { return error_; }

    void Step(int frames = 1);
    Object* Find(std::string_view path) const;

    // Presses and releases at the centre of the object's rectangle on screen, one frame each.
    ClickResult Click(std::string_view path);
    ClickResult Click(Object& object);
    ClickResult ClickAt(Vec2 canvasPoint);
    // Drags the pointer from one canvas point to another over `frames` frames.
    void Drag(Vec2 from, Vec2 to, int frames = 5);
    void Wheel(Vec2 canvasPoint, float steps);
    // Types into the focused input field, then steps one frame.
    void Type(std::string_view utf8);
    void Paste(std::string_view utf8);
    void PressKey(Key key, bool shift = false);
    void PressBack();
    void Resize(int width, int height);
    bool SaveScreenshot(const std::string& path);

private:
    std::unique_ptr<Runtime> runtime_;
    std::string error_;
};

} // namespace wordvane::platform
