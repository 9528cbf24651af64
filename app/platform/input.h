#pragma once
// Input state of one frame and the routing of pointer and keys into the scene.

#include "platform/focus.h"
#include "platform/geometry.h"
#include "platform/scene.h"

#include <string>
#include <vector>

namespace wordvane::platform {

// Escape is the desktop's back key: it also closes a message box, which a phone's back key leaves.
enum class Key {
    Back,
    Screenshot,
    Backspace,
    Delete,
    Left,
    Right,
    Home,
    End,
    Enter,
    Tab,
    SelectAll,
    Paste,
    Up,
    Down,
    PageUp,
    PageDown,
    Space,
    Escape,
    // Ctrl+R and Ctrl+F: the lesson's replay and question menu, also where R and F are typed.
    Replay,
    QuestionMenu,
};

struct InputEvent {
    enum class Kind { PointerDown, PointerUp, PointerMove, Wheel, KeyDown, Text, Paste };
    explicit InputEvent(Kind kind, Vec2 position = {})
        : kind(kind)
        , position(position)
    {
    }
    Kind kind;
    Vec2 position {}; // canvas coordinates
    float wheel = 0; // steps, positive away from the user (scrolls up)
    Key key = Key::Back;
    bool shift = false;
    std::string text;
};

// What the app reads each frame. Events queued between frames are applied at the frame's start.
class Input {
public:
    bool pointerPressed() const { return pressed_; } // went down this frame
    bool pointerReleased() const { return released_; } // went up this frame
    bool pointerHeld() const { return held_; }
    Vec2 pointerPosition() const { return position_; }
    bool backPressed() const { return back_; }
    // The back press came from Escape.
    bool escapePressed() const { return escape_; }
    bool screenshotKeyPressed() const { return screenshotKey_; }
    bool replayKeyPressed() const { return replayKey_; }
    bool questionMenuKeyPressed() const { return questionMenuKey_; }
    // Text typed this frame (UTF-8).
    const std::string& typedText() const { return typed_; }

    void Queue(InputEvent event) { queue_.push_back(std::move(event)); }

    // Path of the button that took the last release's click; empty when the release clicked nothing.
    const std::string& lastClickPath() const { return lastClickPath_; }
    int clickCount() const { return clicks_; }

    // Applies the queued events: updates the frame state, delivers clicks, scrolls and text.
    void ProcessFrame(Scene& scene);

    // The topmost active object under the point that takes pointer input (a button, or an image
    // or text marked as raycast target); null when nothing does.
    static Object* HitTest(const Scene& scene, Vec2 canvasPoint);
    // The button that receives a click on this hit: the hit itself or its nearest button ancestor.
    static Object* ClickTarget(Object* hit);
    // Buttons, input fields and images or texts marked as raycast targets.
    static bool TakesPointer(const Object& object);

    FocusManager& focus() { return focus_; }

    // The system clipboard when a real video driver runs; otherwise an in-process one.
    static std::string ClipboardText();
    static void SetClipboardText(const std::string& text);

private:
    void PointerDown(Scene& scene, Vec2 position);
    void PointerUp(Scene& scene, Vec2 position);
    void PointerMove(Scene& scene, Vec2 position);
    void Wheel(Scene& scene, Vec2 position, float steps);
    void KeyDown(Scene& scene, const InputEvent& event);
    bool FocusKey(Scene& scene, const InputEvent& event);
    void ClickButton(Object& target);

    std::vector<InputEvent> queue_;
    bool pressed_ = false;
    bool released_ = false;
    bool held_ = false;
    bool back_ = false;
    bool escape_ = false;
    bool screenshotKey_ = false;
    bool replayKey_ = false;
    bool questionMenuKey_ = false;
    Vec2 position_ {};
    std::string typed_;

    ObjectRef pressTarget_;
    ObjectRef dragView_;
    bool draggingHandle_ = false;
    Vec2 pressPosition_ {};
    float dragStartOffset_ = 0;
    bool dragging_ = false;
    std::string lastClickPath_;
    int clicks_ = 0;
    FocusManager focus_;
};

} // namespace wordvane::platform
