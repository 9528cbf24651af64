#pragma once
// The keyboard focus: one control at a time among those the pointer could reach right now, moved
// in reading order, drawn as a ring, and activated by the same click a pointer gives.

#include "platform/geometry.h"
#include "platform/scene.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wordvane::platform {

struct InputEvent;

// Marks a value row: Left and Right press these buttons; they are no focus stops of their own.
class FocusStepper : public Component {
public:
    using Component::Component;
    ObjectRef decrease;
    ObjectRef increase;
};

class FocusManager {
public:
    // What a key asks of the focus; Input turns key events into these.
    enum class Command { Next, Previous, Up, Down, Left, Right, PageUp, PageDown, First, Last, Activate };

    // The controls that take the focus now, in reading order (rows top to bottom, each row left to
    // right): active buttons that do something and input fields, whose centre (kept inside their
    // clipping viewport) no other layer covers, and not wholly off screen.
    static std::vector<Object*> Controls(const Scene& scene);

    // Runs a command. Returns the button to click (the caller clicks it as the pointer would), or
    // null. `taken` says whether the command meant anything here.
    Object* Run(Scene& scene, Command command, bool* taken);

    // Any pointer use hides the focus; the next navigation key shows it again where it was.
    void PointerUsed(Scene& scene);
    // Digits and letters a screen takes count as keyboard use too (corner labels show).
    void MarkKeyboardUsed() { inUse_ = true; }
    bool keyboardInUse() const { return inUse_; }
    bool ringShown() const { return inUse_ && ringWanted_ && drawn_ && focused_.get() != nullptr; }
    // The control the ring is on; null while the ring is hidden.
    Object* focused() const { return ringShown() ? focused_.get() : nullptr; }

    // Picks the first focus among a new layer's controls; empty or null: the first control.
    std::function<Object*(const std::vector<Object*>& controls)> chooseFirst;
    // The control Enter and Space press while no focus is shown (a message's OK, the next
    // button); empty or null: those keys only do nothing.
    std::function<Object*(const std::vector<Object*>& controls)> chooseDefault;
    // While true, Enter and Space press nothing (a screen's controls are still arriving); empty:
    // never.
    std::function<bool()> holdActivation;
    // Whether a control is still sliding to its place (a list's rows arriving): a focus the layer
    // gives, not a key, scrolls its list once the control rests there; empty: never moving.
    std::function<bool(const Object& control)> moving;
    void SetRingColors(Color outer, Color inner);

    // Keeps the focus on a reachable control (a rebuilt row keeps it, a new layer gets its first
    // focus) and the ring on it. The ring's own behaviour calls it after every frame's logic.
    void Refresh(Scene& scene);

private:
    // Controls as above; `lines` (when given) gets each one's line number, from 0 at the top.
    static std::vector<Object*> ControlLines(const Scene& scene, std::vector<int>* lines);
    // `scrollNow` false: the list scrolls to the control in Refresh, once it no longer moves.
    void SetFocus(Scene& scene, Object* control, bool scrollNow = true);
    Object* FirstFocus(const std::vector<Object*>& controls) const;
    // The newest covered control reachable again among these (dropping it and the newer ones).
    Object* TakeCovered(Scene& scene, const std::vector<Object*>& controls);
    void ScrollIntoView(Object& control);
    void PlaceRing(Scene& scene, bool shown = true);

    bool inUse_ = false;
    // The column Up and Down keep while they move the focus.
    std::optional<float> verticalGoal_;
    // A navigation key asked for the ring; digits and letters alone do not.
    bool ringWanted_ = false;
    // The ring is on screen (not while a sliding layer holds the keyboard).
    bool drawn_ = false;
    ObjectRef focused_;
    // A key moved the focus on this layer (so arriving rows no longer take it).
    bool chosen_ = false;
    std::string focusedPath_;
    // The focus is on a row of a scrolling list.
    bool focusedInList_ = false;
    // The focused row's list has yet to scroll to it (it was still sliding in).
    bool scrollPending_ = false;
    // The paths of the last controls seen: the same set again is the same layer rebuilt.
    std::vector<std::string> layerPaths_;
    // Controls a newer layer covered, oldest first.
    struct Covered {
        ObjectRef ref;
        std::string path;
    };
    std::vector<Covered> covered_;
    ObjectRef ring_;
    Color outer_ {0.1f, 0.1f, 0.1f, 1};
    Color inner_ {1, 1, 1, 1};
};

} // namespace wordvane::platform
