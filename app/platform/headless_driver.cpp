/*
 * Simulates a user on a runtime without a window: pointer, text and key actions are queued as
 * input events, then frames are stepped so that the runtime can act on them. Clicks by path or
 * object narrow down to one canvas point, and their outcome is read back from the input's last
 * click path. Apart from ok() and error(), the methods use the runtime without a null check, so
 * test ok() after construction.
 */
#include "platform/headless_driver.h"

#include <algorithm>
#include <cassert>

namespace wordvane::platform {

HeadlessDriver::HeadlessDriver(int width, int height, double fixedStep)
{
    RuntimeOptions options;
    options.width = width;
    options.height = height;
    options.headless = true;
    options.fixedStep = fixedStep;
    runtime_ = Runtime::Create(options, &error_);
}

HeadlessDriver::HeadlessDriver(RuntimeOptions options, const std::function<void(Runtime&)>& build)
{
    options.headless = true;
    runtime_ = Runtime::Create(options, &error_);
    // A null runtime skips build and leaves error_ with whatever Create reported.
    if (runtime_ && build) {
        build(*runtime_);
    }
}

HeadlessDriver::HeadlessDriver(std::unique_ptr<Runtime> runtime)
    : runtime_(std::move(runtime))
{
    assert(!runtime_ || runtime_->headless());
}

void HeadlessDriver::Step(int frames)
{
    for (int i = 0; i < frames; ++i) {
        runtime_->Step();
    }
}

Object* HeadlessDriver::Find(std::string_view path) const
{
    return runtime_->scene().Find(path);
}

ClickResult HeadlessDriver::Click(std::string_view path)
{
    Object* object = Find(path);
    if (!object) {
        ClickResult result;
        result.target = std::string(path);
        return result;
    }
    return Click(*object);
}

ClickResult HeadlessDriver::Click(Object& object)
{
    ClickResult result;
    result.target = object.Path();
    // Returning here leaves found false, which sets an unclickable target apart from a click that
    // something else swallowed.
    if (!object.activeInHierarchy() || object.beingDestroyed()) {
        return result;
    }
    // The layout of the last frame is what a user sees and aims at.
    scene().RefreshLayout();
    const RectTransform& rect = object.rectTransform();
    // ClickAt and the hit test work in canvas coordinates, so the local centre has to be converted
    // first.
    Vec2 centre = rect.localToCanvas().Apply(rect.rect().center());
    ClickResult at = ClickAt(centre);
    result.found = true;
    result.takenBy = at.takenBy;
    return result;
}

ClickResult HeadlessDriver::ClickAt(Vec2 canvasPoint)
{
    Input& input = runtime_->input();
    input.Queue(InputEvent(InputEvent::Kind::PointerMove, canvasPoint));
    input.Queue(InputEvent(InputEvent::Kind::PointerDown, canvasPoint));
    // Press and release get a frame each, so what the press changed is in place before the release
    // is hit-tested. The release clears the last click path first, hence an empty takenBy means
    // that no button reacted.
    Step();
    input.Queue(InputEvent(InputEvent::Kind::PointerUp, canvasPoint));
    Step();
    ClickResult result;
    result.found = true;
    result.takenBy = input.lastClickPath();
    return result;
}

void HeadlessDriver::Drag(Vec2 from, Vec2 to, int frames)
{
    // Zero frames would skip the loop and lose the moves. With 4 frames from y 0 to y 100 they
    // land on 25, 50, 75 and 100; press and release make it 6 steps.
    frames = std::max(1, frames);
    Input& input = runtime_->input();
    input.Queue(InputEvent(InputEvent::Kind::PointerMove, from));
    input.Queue(InputEvent(InputEvent::Kind::PointerDown, from));
    Step();
    for (int i = 1; i <= frames; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(frames);
        input.Queue(InputEvent(InputEvent::Kind::PointerMove, from + (to - from) * t));
        Step();
    }
    input.Queue(InputEvent(InputEvent::Kind::PointerUp, to));
    Step();
}

void HeadlessDriver::Wheel(Vec2 canvasPoint, float steps)
{
    InputEvent event {InputEvent::Kind::Wheel, canvasPoint};
    event.wheel = steps;
    runtime_->input().Queue(event);
    Step();
}

void HeadlessDriver::Type(std::string_view utf8)
{
    InputEvent event {InputEvent::Kind::Text};
    event.text = std::string(utf8);
    runtime_->input().Queue(event);
    Step();
}

void HeadlessDriver::Paste(std::string_view utf8)
{
    // The text travels inside the event, so the clipboard is not read. PressKey(Key::Paste) leaves
    // the text empty and makes the input fetch the clipboard instead.
    InputEvent event {InputEvent::Kind::Paste};
    event.text = std::string(utf8);
    runtime_->input().Queue(event);
    Step();
}

void HeadlessDriver::PressKey(Key key, bool shift)
{
    InputEvent event {InputEvent::Kind::KeyDown};
    event.key = key;
    event.shift = shift;
    runtime_->input().Queue(event);
    Step();
}

void HeadlessDriver::PressBack()
{
    PressKey(Key::Back);
}

void HeadlessDriver::Resize(int width, int height)
{
    runtime_->Resize(width, height);
}

bool HeadlessDriver::SaveScreenshot(const std::string& path)
{
    return runtime_->SaveScreenshot(path);
}

} // namespace wordvane::platform
