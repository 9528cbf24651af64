/*
 * Turns queued pointer, wheel, key, text and paste events into per-frame flags and calls on the
 * scene. ProcessFrame is the entry point: it clears the last frame's flags, then hands the events
 * in order to one handler per kind. A press stores what it hit, later moves may turn it into a
 * scroll drag, and the release clicks only if no drag took over. Keys go to the focus manager
 * first and reach the focused text field when it leaves them. Pointer and keyboard activation both
 * end in ClickButton.
 */
#include "platform/input.h"

#include <SDL2/SDL.h>
#include <cmath>
#include <optional>

namespace wordvane::platform {

namespace {

// Pointer travel, in pixels, after which a press on a list becomes a drag and no longer a click.
constexpr float kDragThreshold = 10;

// One string for the whole process, created on first use and returned by reference, so the setter
// assigns straight into it.
std::string& LocalClipboard()
{
    static std::string text;
    return text;
}

// SDL returns null while no video driver is initialised; that counts as no real video, like the
// named drivers, so the clipboard stays in-process.
bool RealVideo()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) {
        return false;
    }
    std::string name = driver;
    return name != "dummy" && name != "offscreen" && name != "evdev";
}

} // namespace

std::string Input::ClipboardText()
{
    if (RealVideo() && SDL_HasClipboardText()) {
        // SDL hands over an allocated copy that must go back through SDL_free, so the text is
        // copied into a string first.
        char* text = SDL_GetClipboardText();
        std::string result = text ? text : "";
        SDL_free(text);
        return result;
    }
    // Also reached under a real driver when the system clipboard holds no text; the last text set
    // through SetClipboardText is returned then.
    return LocalClipboard();
}

void Input::SetClipboardText(const std::string& text)
{
    if (RealVideo()) {
        SDL_SetClipboardText(text.c_str());
    }
    LocalClipboard() = text;
}

bool Input::TakesPointer(const Object& object)
{
    // A button counts even when it is not interactable, so it still covers what lies beneath it.
    // Images and texts must be both enabled and marked.
    if (object.GetComponent<Button>() || object.GetComponent<InputField>()) {
        return true;
    }
    if (auto* image = object.GetComponent<Image>(); image && image->enabled() && image->raycastTarget) {
        return true;
    }
    if (auto* text = object.GetComponent<Text>(); text && text->enabled() && text->raycastTarget) {
        return true;
    }
    return false;
}

// The canvas origin is the screen's centre: on an 800 by 600 screen, x runs from -400 to 400 and y
// from -300 to 300. Points outside hit nothing, even where an object reaches past the edge.
Object* Input::HitTest(const Scene& scene, Vec2 canvasPoint)
{
    Vec2 screen = scene.screenSize();
    if (!Rect {-screen.x / 2, -screen.y / 2, screen.x, screen.y}.Contains(canvasPoint)) {
        return nullptr;
    }
    Object* hit = nullptr;
    // Objects drawn later lie on top, so the visit doesn't stop at the first match: each later one
    // overwrites hit and the last one wins. A point outside an object's clip rectangle skips that
    // object, which keeps scrolled-out rows from taking clicks.
    scene.VisitDrawOrder([&](Object& object, const Rect* clip) {
        if (clip && !clip->Contains(canvasPoint)) {
            return;
        }
        if (TakesPointer(object) && object.rectTransform().ContainsCanvasPoint(canvasPoint)) {
            hit = &object;
        }
    });
    return hit;
}

Object* Input::ClickTarget(Object* hit)
{
    for (Object* node = hit; node; node = node->parent()) {
        if (node->GetComponent<Button>()) {
            return node;
        }
    }
    return nullptr;
}

void Input::ProcessFrame(Scene& scene)
{
    // held_ is left out on purpose of this reset: it spans frames, from the press to the release.
    pressed_ = released_ = back_ = escape_ = screenshotKey_ = replayKey_ = questionMenuKey_ = false;
    typed_.clear();
    // Hit tests must see the positions that were drawn last.
    scene.RefreshLayout();
    std::vector<InputEvent> events;
    // The swap empties queue_ before handling starts, so an event queued by a click's listener
    // waits for the next frame and can't disturb this loop.
    events.swap(queue_);
    for (const InputEvent& event : events) {
        switch (event.kind) {
        case InputEvent::Kind::PointerDown:
            focus_.PointerUsed(scene);
            PointerDown(scene, event.position);
            break;
        case InputEvent::Kind::PointerUp:
            PointerUp(scene, event.position);
            break;
        case InputEvent::Kind::PointerMove:
            PointerMove(scene, event.position);
            break;
        case InputEvent::Kind::Wheel:
            focus_.PointerUsed(scene);
            Wheel(scene, event.position, event.wheel);
            break;
        case InputEvent::Kind::KeyDown:
            KeyDown(scene, event);
            break;
        case InputEvent::Kind::Text:
            // Typed text is collected even when no field has the focus, so typedText() reports it
            // either way. Pasted text goes to the field alone.
            typed_ += event.text;
            if (InputField* field = scene.focusedField()) {
                field->Insert(event.text);
            }
            break;
        case InputEvent::Kind::Paste:
            if (InputField* field = scene.focusedField()) {
                field->Insert(event.text);
            }
            break;
        }
    }
}

void Input::PointerDown(Scene& scene, Vec2 position)
{
    scene.SetHovered(nullptr);
    pressed_ = true;
    held_ = true;
    position_ = position;
    pressPosition_ = position;
    dragging_ = false;
    draggingHandle_ = false;
    Object* hit = HitTest(scene, position);
    Object* target = ClickTarget(hit);
    // Press target and scroll view are kept as refs and looked up again on later events, since the
    // scene may change between frames while the pointer is held.
    pressTarget_ = target ? target->ref() : ObjectRef();

    dragView_ = ObjectRef();
    if (hit) {
        if (ScrollView* view = hit->GetComponentInParent<ScrollView>()) {
            dragView_ = view->object().ref();
            dragStartOffset_ = view->content ? view->content->rectTransform().anchoredPosition().y : 0;
            // Walks from the hit up through its ancestors, so a press on any part inside the
            // scrollbar counts as grabbing the handle.
            for (Object* node = hit; node; node = node->parent()) {
                if (node == view->verticalScrollbar) {
                    draggingHandle_ = true;
                }
            }
        }
    }

    // A press inside a field focuses it; a press anywhere else, including on empty space, takes
    // the focus away.
    InputField* field = hit ? hit->GetComponentInParent<InputField>() : nullptr;
    if (field) {
        field->Focus();
    } else {
        scene.SetFocusedField(nullptr);
    }
}

void Input::PointerMove(Scene& scene, Vec2 position)
{
    position_ = position;
    if (!held_) {
        // Hovering: only a button that would take a click shows it.
        Object* target = ClickTarget(HitTest(scene, position));
        const Button* button = target ? target->GetComponent<Button>() : nullptr;
        scene.SetHovered(button && button->interactable && button->listenerCount() > 0 ? target : nullptr);
        return;
    }
    Object* viewObject = dragView_.get();
    ScrollView* view = viewObject ? viewObject->GetComponent<ScrollView>() : nullptr;
    if (!view || !view->content) {
        return;
    }
    float dy = position.y - pressPosition_.y;
    // Only vertical travel counts: 10 pixels is still a click, 11 starts a drag. Dropping
    // pressTarget_ means the release can't click, even if the pointer returns to where it started.
    // Once started, the drag lasts until the release.
    if (!dragging_ && std::fabs(dy) > kDragThreshold) {
        dragging_ = true;
        pressTarget_ = ObjectRef();
    }
    if (!dragging_) {
        return;
    }
    float offset = dragStartOffset_ + dy;
    if (draggingHandle_ && view->verticalScrollbar && view->viewport) {
        // The handle moves against the content: dragging it down shows what lies further down.
        float barHeight = view->verticalScrollbar->rectTransform().rect().height;
        float contentHeight = view->content->rectTransform().rect().height;
        float viewHeight = view->viewport->rectTransform().rect().height;
        // Travel is the part of the bar that the handle doesn't fill. With a bar of 200, a view of
        // 300 and content of 1200, it is 200 * (1 - 0.25) = 150; if scrollRange() is 900, a dy of
        // -15 adds 90 to the offset. Content no taller than the view gives a travel of 0, and the
        // offset stays where it began, which also avoids a division by zero.
        float travel
            = barHeight * (1 - std::min(1.0f, contentHeight > 0 ? viewHeight / contentHeight : 1.0f));
        offset = travel > 0 ? dragStartOffset_ - dy * view->scrollRange() / travel : dragStartOffset_;
    }
    RectTransform& content = view->content->rectTransform();
    content.SetAnchoredPosition({content.anchoredPosition().x, offset});
    view->Refresh();
}

void Input::PointerUp(Scene& scene, Vec2 position)
{
    position_ = position;
    held_ = false;
    released_ = true;
    // Cleared before the early returns, so the path stays empty when this release clicks nothing.
    lastClickPath_.clear();
    Object* pressed = pressTarget_.get();
    pressTarget_ = ObjectRef();
    dragView_ = ObjectRef();
    bool wasDrag = dragging_;
    dragging_ = false;
    if (!pressed || wasDrag) {
        return;
    }
    Object* target = ClickTarget(HitTest(scene, position));
    // Press and release must resolve to the same button; sliding off it before letting go cancels
    // the click.
    if (target != pressed) {
        return;
    }
    Button* button = target->GetComponent<Button>();
    // ClickTarget stops at the nearest button even if it is disabled, so the click ends here and
    // doesn't pass to an enclosing button.
    if (!button || !button->interactable) {
        return;
    }
    ClickButton(*target);
}

void Input::ClickButton(Object& target)
{
    // Path and count are set before the listeners run, so a listener already sees its own click in
    // them.
    lastClickPath_ = target.Path();
    ++clicks_;
    if (Button* button = target.GetComponent<Button>()) {
        button->Click();
    }
}

void Input::Wheel(Scene& scene, Vec2 position, float steps)
{
    Object* hit = HitTest(scene, position);
    ScrollView* view = hit ? hit->GetComponentInParent<ScrollView>() : nullptr;
    if (!view) {
        return;
    }
    // Positive steps scroll up, towards smaller offsets, hence the minus: 2 steps at a sensitivity
    // of 30 scroll by -60.
    view->ScrollBy(-steps * view->scrollSensitivity);
}

void Input::KeyDown(Scene& scene, const InputEvent& event)
{
    // These keys only set flags for the frame and return, so neither the focus manager nor a field
    // sees them.
    switch (event.key) {
    case Key::Escape:
        escape_ = true;
        back_ = true;
        return;
    case Key::Back:
        back_ = true;
        return;
    case Key::Screenshot:
        screenshotKey_ = true;
        return;
    case Key::Replay:
        replayKey_ = true;
        return;
    case Key::QuestionMenu:
        questionMenuKey_ = true;
        return;
    default:
        break;
    }
    // The focus manager goes first. Enter and Tab reach the cases below, where they blur the
    // field, only when it didn't take them.
    if (FocusKey(scene, event)) {
        return;
    }
    InputField* field = scene.focusedField();
    if (!field) {
        return;
    }
    switch (event.key) {
    case Key::Backspace:
        field->Backspace();
        break;
    case Key::Delete:
        field->Delete();
        break;
    case Key::Left:
        field->MoveCaret(-1, event.shift);
        break;
    case Key::Right:
        field->MoveCaret(1, event.shift);
        break;
    case Key::Home:
        // Moving back by the full length reaches the start from any caret position, because
        // MoveCaret clamps at 0.
        field->MoveCaret(-field->characterCount(), event.shift);
        break;
    case Key::End:
        field->MoveCaretToEnd(event.shift);
        break;
    case Key::SelectAll:
        field->SelectAll();
        break;
    case Key::Paste:
        // Text carried by the event wins; the clipboard is read only when the event brings none.
        field->Insert(event.text.empty() ? ClipboardText() : event.text);
        break;
    case Key::Enter:
    case Key::Tab:
        field->Blur();
        break;
    default:
        break;
    }
}

// Maps a key to a focus command and returns whether the focus manager took it. Tab, Enter, Up,
// Down and the page keys are offered even while a field is being edited; Home, End, Left, Right
// and Space only when none is.
bool Input::FocusKey(Scene& scene, const InputEvent& event)
{
    using Command = FocusManager::Command;
    // Editing keys stay with a field that has the caret.
    bool editing = scene.focusedField() != nullptr;
    std::optional<Command> command;
    switch (event.key) {
    case Key::Tab:
        command = event.shift ? Command::Previous : Command::Next;
        break;
    case Key::Up:
        command = Command::Up;
        break;
    case Key::Down:
        command = Command::Down;
        break;
    case Key::PageUp:
        command = Command::PageUp;
        break;
    case Key::PageDown:
        command = Command::PageDown;
        break;
    case Key::Home:
    case Key::End:
        if (!editing) {
            command = event.key == Key::Home ? Command::First : Command::Last;
        }
        break;
    case Key::Left:
    case Key::Right:
        if (!editing) {
            command = event.key == Key::Left ? Command::Left : Command::Right;
        }
        break;
    case Key::Enter:
        command = Command::Activate;
        break;
    case Key::Space:
        // A field takes the blank as text.
        if (!editing) {
            command = Command::Activate;
        }
        break;
    default:
        break;
    }
    if (!command) {
        return false;
    }
    bool taken = false;
    // Run returns an object when the command should click something, and reports separately
    // through taken whether the key is used up. A command may thus take the key, such as by moving
    // the focus, without any click.
    if (Object* target = focus_.Run(scene, *command, &taken)) {
        ClickButton(*target);
    }
    return taken;
}

} // namespace wordvane::platform
