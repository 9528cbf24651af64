#include "platform/focus.h"

#include "platform/input.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace wordvane::platform {

namespace {

// Layers stack only a few deep (a message over a menu over a menu over a screen).
constexpr size_t kCoveredKept = 8;

// An object that catches the pointer, with the clip it is drawn under. Kept in draw order, so the
// last match at a point is the topmost.
struct Taker {
    Object* object;
    std::optional<Rect> clip;
};

// A possible focus stop. Its bounds are measured once, so that filtering and both sorts use the
// same numbers.
struct Candidate {
    Object* object;
    std::optional<Rect> clip;
    Rect bounds;
};

bool IsAncestorOrSelf(const Object* ancestor, const Object* node)
{
    for (; node; node = node->parent()) {
        if (node == ancestor) {
            return true;
        }
    }
    return false;
}

std::optional<Rect> Intersect(const Rect& a, const Rect& b)
{
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Rectangles that merely touch do not intersect: x ranges 0 to 10 and 10 to 20 give x0 = x1 =
    // 10, hence nothing.
    if (x1 <= x0 || y1 <= y0) {
        return std::nullopt;
    }
    return Rect {x0, y0, x1 - x0, y1 - y0};
}

// The scroll view whose moving content holds the object, if any.
ScrollView* ScrollingParent(const Object& object)
{
    for (const Object* node = object.parent(); node; node = node->parent()) {
        // Walking upwards finds the innermost view first. The content test leaves out objects that
        // sit under the view but do not move with its content.
        if (ScrollView* view = node->GetComponent<ScrollView>();
            view && view->content && IsAncestorOrSelf(view->content, &object)) {
            return view;
        }
    }
    return nullptr;
}

bool TakesFocus(const Object& object)
{
    if (object.GetComponent<InputField>()) {
        return true;
    }
    // A button without listeners (an inactive row, a label drawn as a button) does nothing.
    const Button* button = object.GetComponent<Button>();
    return button && button->interactable && button->focusStop && button->listenerCount() > 0;
}

// Accepts null, since a stepper's arrow may be missing or gone. Unlike TakesFocus, it does not ask
// for listeners.
bool Pressable(const Object* object)
{
    if (!object || !object->activeInHierarchy() || object->beingDestroyed()) {
        return false;
    }
    const Button* button = object->GetComponent<Button>();
    return button && button->interactable;
}

// Looks at the control and its direct parent only, so a stepper further up has no effect on Left
// and Right.
FocusStepper* StepperOf(const Object& object)
{
    if (FocusStepper* own = object.GetComponent<FocusStepper>()) {
        return own;
    }
    return object.parent() ? object.parent()->GetComponent<FocusStepper>() : nullptr;
}

Rect Bounds(const Object& object)
{
    return object.rectTransform().CanvasBounds();
}

bool SameRow(const Rect& a, const Rect& b)
{
    // Negative when the two are apart vertically. Heights of 40 and 60 that overlap by 25 share a
    // row, because 25 is more than half of the smaller height, 20.
    float overlap = std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y);
    return overlap > 0.5f * std::min(a.height, b.height);
}

// Images that frame a rectangle: four edges of one band.
void BuildBand(Object& ring, const char* name, Color color)
{
    Object& band = ring.CreateChild(name);
    band.rectTransform().StretchToParent();
    for (const char* edge : {"Top", "Bottom", "Left", "Right"}) {
        Object& side = band.CreateChild(edge);
        Image& image = side.AddComponent<Image>();
        image.SetColor(color);
        image.raycastTarget = false;
    }
}

void PlaceBand(Object& band, float inset, float thickness, Color color, bool shown)
{
    auto place = [&](const char* edge, Vec2 anchorMin, Vec2 anchorMax, Vec2 offsetMin, Vec2 offsetMax) {
        Object* side = band.Child(edge);
        if (!side) {
            return;
        }
        RectTransform& rect = side->rectTransform();
        rect.SetAnchorMin(anchorMin);
        rect.SetAnchorMax(anchorMax);
        rect.SetPivot({0.5f, 0.5f});
        rect.SetOffsetMin(offsetMin);
        rect.SetOffsetMax(offsetMax);
        if (Image* image = side->GetComponent<Image>()) {
            image->SetColor(color);
            image->SetEnabled(shown);
        }
    };
    float o = inset;
    float i = inset - thickness;
    place("Top", {0, 1}, {1, 1}, {-o, i}, {o, o});
    place("Bottom", {0, 0}, {1, 0}, {-o, -o}, {o, -i});
    place("Left", {0, 0}, {0, 1}, {-o, -i}, {-i, i});
    place("Right", {1, 0}, {1, 1}, {i, -i}, {o, i});
}

class FocusRingBehaviour : public Behaviour {
public:
    FocusRingBehaviour(Object& owner, FocusManager& manager)
        : Behaviour(owner)
        , manager_(manager)
    {
    }
    // Runs after the screens' own logic (the ring is the last root), so it sees this frame's layout.
    void Update() override { manager_.Refresh(object().scene()); }

private:
    // A plain reference, so the manager must outlive the scene object that carries this behaviour.
    FocusManager& manager_;
};

// The topmost scroll view with something to scroll whose visible middle no other layer covers and
// that holds none of the controls: a page of text, which the navigation keys then scroll.
ScrollView* ReadingView(const Scene& scene, const std::vector<Object*>& controls)
{
    std::vector<ScrollView*> views;
    scene.VisitDrawOrder([&](Object& object, const Rect*) {
        ScrollView* view = object.GetComponent<ScrollView>();
        if (view && view->viewport && view->content && view->scrollRange() > 0.5f) {
            views.push_back(view);
        }
    });
    for (auto view = views.rbegin(); view != views.rend(); ++view) {
        const Vec2 middle = Bounds(*(*view)->viewport).center();
        const Object* hit = Input::HitTest(scene, middle);
        if (!hit || !IsAncestorOrSelf(&(*view)->object(), hit)) {
            continue;
        }
        bool holdsControl = std::any_of(controls.begin(), controls.end(),
            [&](const Object* control) { return IsAncestorOrSelf((*view)->content, control); });
        return holdsControl ? nullptr : *view;
    }
    return nullptr;
}

// Content moves up (the text further down shows) by a positive step.
bool ScrollReading(ScrollView& view, FocusManager::Command command)
{
    using Command = FocusManager::Command;
    const float page = 0.9f * Bounds(*view.viewport).height;
    const float line = view.scrollSensitivity;
    switch (command) {
    case Command::Down:
        view.ScrollBy(line);
        break;
    case Command::Up:
        view.ScrollBy(-line);
        break;
    case Command::PageDown:
        view.ScrollBy(page);
        break;
    case Command::PageUp:
        view.ScrollBy(-page);
        break;
    case Command::Last:
        view.SetVerticalNormalizedPosition(0);
        break;
    case Command::First:
        view.SetVerticalNormalizedPosition(1);
        break;
    default:
        return false;
    }
    return true;
}

} // namespace

std::vector<Object*> FocusManager::Controls(const Scene& scene)
{
    return ControlLines(scene, nullptr);
}

std::vector<Object*> FocusManager::ControlLines(const Scene& scene, std::vector<int>* lines)
{
    std::vector<Taker> takers;
    std::vector<Candidate> candidates;
    std::vector<const Object*> arrows;
    scene.VisitDrawOrder([&](Object& object, const Rect* clip) {
        std::optional<Rect> area = clip ? std::optional<Rect>(*clip) : std::nullopt;
        if (Input::TakesPointer(object)) {
            takers.push_back({&object, area});
        }
        if (const FocusStepper* stepper = object.GetComponent<FocusStepper>()) {
            arrows.push_back(stepper->decrease.get());
            arrows.push_back(stepper->increase.get());
        }
        if (TakesFocus(object)) {
            candidates.push_back({&object, area, Bounds(object)});
        }
    });

    Vec2 size = scene.screenSize();
    const Rect screen {-size.x / 2, -size.y / 2, size.x, size.y};
    std::vector<Candidate> reachable;
    for (const Candidate& candidate : candidates) {
        const Rect& bounds = candidate.bounds;
        if (bounds.width <= 0 || bounds.height <= 0
            || std::find(arrows.begin(), arrows.end(), candidate.object) != arrows.end()) {
            continue;
        }
        std::optional<Rect> area = candidate.clip ? Intersect(*candidate.clip, screen) : screen;
        if (!area) {
            continue;
        }
        ScrollView* view = ScrollingParent(*candidate.object);
        Vec2 centre = bounds.center();
        // A row scrolled out of its list is still reachable (the list scrolls to it); anything
        // else must be on screen.
        Vec2 probe {std::clamp(centre.x, area->x, area->xMax()), std::clamp(centre.y, area->y, area->yMax())};
        bool clamped = probe.x != centre.x || probe.y != centre.y;
        if (clamped && !view) {
            continue;
        }
        const Object* hit = nullptr;
        for (auto taker = takers.rbegin(); taker != takers.rend(); ++taker) {
            if ((!taker->clip || taker->clip->Contains(probe))
                && taker->object->rectTransform().ContainsCanvasPoint(probe)) {
                hit = taker->object;
                break;
            }
        }
        bool uncovered = hit && IsAncestorOrSelf(candidate.object, hit);
        if (clamped) {
            uncovered = !hit || IsAncestorOrSelf(&view->object(), hit);
        }
        if (uncovered) {
            reachable.push_back(candidate);
        }
    }

    // Reading order: rows from the top, each row from the left.
    std::stable_sort(reachable.begin(), reachable.end(),
        [](const Candidate& a, const Candidate& b) { return a.bounds.yMax() > b.bounds.yMax(); });
    std::vector<Object*> ordered;
    size_t start = 0;
    int line = 0;
    while (start < reachable.size()) {
        const Rect& head = reachable[start].bounds;
        size_t end = start + 1;
        while (end < reachable.size() && reachable[end].bounds.center().y >= head.y) {
            ++end;
        }
        std::stable_sort(reachable.begin() + static_cast<long>(start),
            reachable.begin() + static_cast<long>(end),
            [](const Candidate& a, const Candidate& b) { return a.bounds.x < b.bounds.x; });
        for (size_t i = start; i < end; ++i) {
            ordered.push_back(reachable[i].object);
            if (lines) {
                lines->push_back(line);
            }
        }
        ++line;
        start = end;
    }
    return ordered;
}

// The chooser may decline by returning null, which leaves the first control in reading order. Null
// comes back only for an empty list.
Object* FocusManager::FirstFocus(const std::vector<Object*>& controls) const
{
    if (controls.empty()) {
        return nullptr;
    }
    if (chooseFirst) {
        if (Object* chosen = chooseFirst(controls)) {
            return chosen;
        }
    }
    return controls.front();
}

Object* FocusManager::Run(Scene& scene, Command command, bool* taken)
{
    *taken = false;
    scene.RefreshLayout();
    std::vector<int> lines;
    std::vector<Object*> controls = ControlLines(scene, &lines);
    // Up and Down keep the column they started from over short lines (a full-width row between
    // two half-width ones); any other move forgets it.
    const bool keepsGoal = (command == Command::Up || command == Command::Down) && verticalGoal_.has_value();
    const float goal = keepsGoal ? *verticalGoal_ : 0.0f;
    verticalGoal_.reset();
    if (!ring_) {
        Object& ring = scene.CreateRoot("FocusRing");
        BuildBand(ring, "Outer", outer_);
        BuildBand(ring, "Inner", inner_);
        ring.AddComponent<FocusRingBehaviour>(*this);
        ring_ = ring.ref();
    }
    inUse_ = true;
    Object* current = focused_.get();
    auto at = std::find(controls.begin(), controls.end(), current);
    bool shown = ringWanted_ && at != controls.end();
    if (at == controls.end()) {
        // A field the pointer chose keeps the keyboard.
        InputField* field = scene.focusedField();
        at = field ? std::find(controls.begin(), controls.end(), &field->object()) : controls.end();
        current = at != controls.end() ? *at : nullptr;
    }
    InputField* field = current ? current->GetComponent<InputField>() : nullptr;

    if (command == Command::Activate && holdActivation && holdActivation()) {
        *taken = true;
        return nullptr;
    }
    if (command == Command::Activate) {
        if (field && (field->focused() || shown)) {
            // Enter in a field submits: the first button after it (the save or OK row).
            for (auto next = at + 1; next < controls.end(); ++next) {
                if (!(*next)->GetComponent<InputField>()) {
                    *taken = true;
                    return *next;
                }
            }
            return nullptr;
        }
        if (shown && current && !field) {
            *taken = true;
            return current;
        }
        // Nothing shown: Enter presses the screen's default action, if it has one; otherwise it
        // only shows where the focus is, like a navigation key.
        if (Object* fallback = chooseDefault ? chooseDefault(controls) : nullptr) {
            *taken = true;
            return fallback;
        }
    }
    if (command != Command::Activate && command != Command::Next && command != Command::Previous
        && command != Command::Left && command != Command::Right) {
        if (ScrollView* page = ReadingView(scene, controls); page && ScrollReading(*page, command)) {
            *taken = true;
            return nullptr;
        }
    }
    if (controls.empty()) {
        return nullptr;
    }
    *taken = true;
    ringWanted_ = true;
    if (!shown && !field) {
        // The first navigation key only shows where the focus is.
        SetFocus(scene, current ? current : FirstFocus(controls));
        PlaceRing(scene);
        return nullptr;
    }
    if (!current) {
        current = FirstFocus(controls);
        at = std::find(controls.begin(), controls.end(), current);
    }
    const long index = at - controls.begin();
    const long count = static_cast<long>(controls.size());
    Object* target = current;
    Rect here = Bounds(*current);
    switch (command) {
    case Command::Next:
        target = controls[static_cast<size_t>((index + 1) % count)];
        break;
    case Command::Previous:
        target = controls[static_cast<size_t>((index + count - 1) % count)];
        break;
    case Command::Down:
    case Command::Up: {
        // The control of the next (previous) line nearest below (above) the column: Left and
        // Right move within a line.
        const int from = lines[static_cast<size_t>(index)];
        const int to = command == Command::Down ? from + 1 : from - 1;
        const float column = keepsGoal ? goal : here.center().x;
        float best = 0;
        for (long i = 0; i < count; ++i) {
            if (lines[static_cast<size_t>(i)] != to) {
                continue;
            }
            const float distance = std::fabs(Bounds(*controls[static_cast<size_t>(i)]).center().x - column);
            if (target == current || distance < best) {
                target = controls[static_cast<size_t>(i)];
                best = distance;
            }
        }
        verticalGoal_ = column;
        break;
    }
    case Command::First:
        target = controls.front();
        break;
    case Command::Last:
        target = controls.back();
        break;
    case Command::PageUp:
    case Command::PageDown: {
        ScrollView* view = ScrollingParent(*current);
        float page = view && view->viewport ? Bounds(*view->viewport).height : 0.8f * scene.screenSize().y;
        float y = here.center().y + (command == Command::PageUp ? page : -page);
        target = command == Command::PageUp ? controls.front() : controls.back();
        if (command == Command::PageDown) {
            for (long i = index + 1; i < count; ++i) {
                if (Bounds(*controls[static_cast<size_t>(i)]).center().y <= y) {
                    target = controls[static_cast<size_t>(i)];
                    break;
                }
            }
        } else {
            for (long i = index - 1; i >= 0; --i) {
                if (Bounds(*controls[static_cast<size_t>(i)]).center().y >= y) {
                    target = controls[static_cast<size_t>(i)];
                    break;
                }
            }
        }
        break;
    }
    case Command::Left:
    case Command::Right: {
        bool right = command == Command::Right;
        if (FocusStepper* stepper = StepperOf(*current)) {
            Object* arrow = right ? stepper->increase.get() : stepper->decrease.get();
            return Pressable(arrow) ? arrow : nullptr;
        }
        // The nearest control beside this one on the same row: the other column of a grid.
        Object* best = nullptr;
        float bestDistance = 0;
        for (Object* other : controls) {
            Rect there = Bounds(*other);
            float distance = right ? there.x - here.x : here.x - there.x;
            if (other == current || distance <= 0 || !SameRow(here, there)) {
                continue;
            }
            if (!best || distance < bestDistance) {
                best = other;
                bestDistance = distance;
            }
        }
        if (!best) {
            *taken = false;
            return nullptr;
        }
        target = best;
        break;
    }
    case Command::Activate:
        break;
    }
    SetFocus(scene, target);
    chosen_ = true;
    PlaceRing(scene);
    return nullptr;
}

void FocusManager::SetFocus(Scene& scene, Object* control, bool scrollNow)
{
    Object* previous = focused_.get();
    if (previous != control) {
        if (InputField* field = scene.focusedField(); field && &field->object() != control) {
            field->Blur();
        }
    }
    focused_ = control ? control->ref() : ObjectRef();
    focusedPath_ = control ? control->Path() : std::string();
    focusedInList_ = control && ScrollingParent(*control) != nullptr;
    if (!control) {
        return;
    }
    if (InputField* field = control->GetComponent<InputField>(); field && !field->focused()) {
        field->Focus();
    }
    scrollPending_ = !scrollNow;
    if (scrollNow) {
        ScrollIntoView(*control);
    }
}

void FocusManager::ScrollIntoView(Object& control)
{
    ScrollView* view = ScrollingParent(control);
    if (!view || !view->viewport) {
        return;
    }
    Rect shown = Bounds(*view->viewport);
    Rect bounds = Bounds(control);
    // Content moves up by a positive step.
    if (bounds.yMax() > shown.yMax() || bounds.height > shown.height) {
        // Lines up the top edges, also for a control taller than the view, whose start is then
        // what shows. With the view's top at 600 and the control's at 700 the step is -100, moving
        // the content down.
        view->ScrollBy(shown.yMax() - bounds.yMax());
    } else if (bounds.y < shown.y) {
        // With the view's bottom at 0 and the control's at -80, the step of 80 lifts the content
        // just far enough.
        view->ScrollBy(shown.y - bounds.y);
    }
}

void FocusManager::PointerUsed(Scene& scene)
{
    // Hides the ring but keeps focused_, so the next key can show it on the same control if that
    // is still reachable.
    inUse_ = false;
    ringWanted_ = false;
    PlaceRing(scene);
}

void FocusManager::SetRingColors(Color outer, Color inner)
{
    outer_ = outer;
    inner_ = inner;
}

Object* FocusManager::TakeCovered(Scene& scene, const std::vector<Object*>& controls)
{
    for (size_t i = covered_.size(); i-- > 0;) {
        // A covered row that was built anew meanwhile answers by its path.
        Object* earlier = covered_[i].ref ? covered_[i].ref.get() : scene.Find(covered_[i].path);
        if (std::find(controls.begin(), controls.end(), earlier) != controls.end()) {
            covered_.resize(i);
            return earlier;
        }
    }
    return nullptr;
}

void FocusManager::Refresh(Scene& scene)
{
    if (!ringWanted_ || !inUse_) {
        PlaceRing(scene);
        return;
    }
    scene.RefreshLayout();
    std::vector<Object*> controls = Controls(scene);
    if (controls.empty()) {
        // A sliding menu or the blocking layer holds the keyboard for a moment.
        PlaceRing(scene, false);
        return;
    }
    std::vector<std::string> paths;
    paths.reserve(controls.size());
    for (Object* control : controls) {
        paths.push_back(control->Path());
    }
    Object* current = focused_.get();
    if (std::find(controls.begin(), controls.end(), current) == controls.end()) {
        if (current && current->activeInHierarchy() && !current->beingDestroyed()
            && std::none_of(
                covered_.begin(), covered_.end(), [&](const Covered& c) { return c.ref.get() == current; })) {
            // Covered by a new layer, not gone: it takes the focus back when that layer closes.
            covered_.push_back({current->ref(), current->Path()});
            if (covered_.size() > kCoveredKept) {
                covered_.erase(covered_.begin());
            }
        } else if (focusedInList_ && !focusedPath_.empty()
            && std::none_of(
                covered_.begin(), covered_.end(), [&](const Covered& c) { return c.path == focusedPath_; })) {
            // A list row whose screen went away or was hidden (a part opened its levels): going back
            // shows the list again, and the row (or the row built anew at its path) takes the focus.
            covered_.push_back(
                {current && !current->beingDestroyed() ? current->ref() : ObjectRef(), focusedPath_});
            if (covered_.size() > kCoveredKept) {
                covered_.erase(covered_.begin());
            }
        }
        Object* again = TakeCovered(scene, controls);
        if (!again && paths == layerPaths_) {
            // The same layer built anew (a value changed): the row of the same name keeps the focus.
            auto same = std::find(paths.begin(), paths.end(), focusedPath_);
            again = same != paths.end() ? controls[static_cast<size_t>(same - paths.begin())] : nullptr;
        }
        SetFocus(scene, again ? again : FirstFocus(controls), false);
        chosen_ = again != nullptr;
    } else if (!chosen_ && paths != layerPaths_) {
        // Rows still arriving: until a key moves it, the focus follows the layer's first choice,
        // unless the row it had before arrives.
        Object* again = TakeCovered(scene, controls);
        SetFocus(scene, again ? again : FirstFocus(controls), false);
        chosen_ = again != nullptr;
    }
    layerPaths_ = std::move(paths);
    // A row still sliding in is far from where it rests: scrolling to it now would leave the list
    // shifted by the slide once it arrives.
    if (Object* control = focused_.get(); scrollPending_ && control && !(moving && moving(*control))) {
        ScrollIntoView(*control);
        scrollPending_ = false;
    }
    PlaceRing(scene, true);
}

void FocusManager::PlaceRing(Scene& scene, bool shown)
{
    Object* ring = ring_.get();
    if (!ring) {
        drawn_ = false;
        return;
    }
    Object* control = focused_.get();
    shown = shown && inUse_ && ringWanted_ && control && control->activeInHierarchy()
        && !control->beingDestroyed();
    drawn_ = shown;
    Vec2 size = scene.screenSize();
    float thickness = std::max(2.0f, std::round(std::min(size.x, size.y) / 160));
    RectTransform& rect = ring->rectTransform();
    rect.SetAnchorMin({0.5f, 0.5f});
    rect.SetAnchorMax({0.5f, 0.5f});
    rect.SetPivot({0, 0});
    if (shown) {
        Rect bounds = Bounds(*control);
        rect.SetAnchoredPosition({bounds.x, bounds.y});
        rect.SetSize({bounds.width, bounds.height});
    }
    if (Object* band = ring->Child("Outer")) {
        PlaceBand(*band, 2 * thickness, thickness, outer_, shown);
    }
    if (Object* band = ring->Child("Inner")) {
        PlaceBand(*band, thickness, thickness, inner_, shown);
    }
}

} // namespace wordvane::platform
