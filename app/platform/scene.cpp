/*
 * Keeps a tree of rectangles with attached components, runs their per-frame logic and works out
 * where they lie and in which order they are drawn. Two counters tie it together: setters raise
 * the value count when a field really changes, and edits of the tree raise the tree count. Kept
 * lists (behaviours, draw order, layout components) remember the tree count they were built at and
 * are rebuilt on a mismatch. A frame of logic collects behaviours, starts and updates them, then
 * deletes the objects queued by Destroy(). RefreshLayout() belongs before drawing or hit testing,
 * since it clamps scroll offsets and places scrollbar handles.
 */
#include "platform/scene.h"

#include "platform/font_library.h"
#include "platform/text_utils.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wordvane::platform {

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// Cuts a slash path into its non-empty names, so leading, trailing and doubled slashes do not
// matter: "/List//Row/" gives "List" and "Row". The views point into the caller's text, which must
// outlive the result.
std::vector<std::string_view> SplitPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty()) {
            parts.push_back(part);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return parts;
}

} // namespace

// --- UTF-8 ---

// The checked decoder of the text helpers: overlong forms, surrogates and bytes past the last plane
// come out as replacement characters instead of other characters.
std::u32string DecodeUtf8(std::string_view text)
{
    return text::ToCodePoints(text);
}

std::string EncodeUtf8(char32_t c)
{
    return text::FromCodePoint(c);
}

std::string EncodeUtf8(std::u32string_view text)
{
    std::string out;
    // One byte per character is exact for ASCII; longer characters make the string grow.
    out.reserve(text.size());
    for (char32_t c : text) {
        out += text::FromCodePoint(c);
    }
    return out;
}

// --- Transforms ---

Affine2 Affine2::Inverse() const
{
    float det = a * d - b * c;
    // A zero determinant, as from a scale of 0 on one axis, has no inverse, and the identity comes
    // back instead. A caller that must tell the two apart tests the determinant first, as
    // ContainsCanvasPoint() does.
    if (det == 0) {
        return {};
    }
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is the old one sent through the inverted linear part and negated. With a
    // scale of 2 and tx = 10, ia is 0.5 and the new tx is -5, so 30 maps back to 15 - 5 = 10.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Vec2 RectTransform::offsetMin() const
{
    return {anchoredPosition_.x - sizeDelta_.x * pivot_.x, anchoredPosition_.y - sizeDelta_.y * pivot_.y};
}

Vec2 RectTransform::offsetMax() const
{
    return {anchoredPosition_.x + sizeDelta_.x * (1 - pivot_.x),
        anchoredPosition_.y + sizeDelta_.y * (1 - pivot_.y)};
}

// Moves the lower-left corner and leaves the upper-right one where it is: the size shrinks by the
// shift and the pivot follows by its share. With sizeDelta 100, pivot 0.5 and position 0, changing
// the offset from -50 to -30 gives size 80 and position 10, so the far edge stays at 10 + 40 = 50.
void RectTransform::SetOffsetMin(Vec2 value)
{
    Vec2 shift = value - offsetMin();
    SetSizeDelta(sizeDelta_ - shift);
    SetAnchoredPosition(anchoredPosition_ + Vec2 {shift.x * (1 - pivot_.x), shift.y * (1 - pivot_.y)});
}

// The mirror of SetOffsetMin(): the size grows by the shift and the pivot moves by pivot times the
// shift, which keeps the lower-left corner in place.
void RectTransform::SetOffsetMax(Vec2 value)
{
    Vec2 shift = value - offsetMax();
    SetSizeDelta(sizeDelta_ + shift);
    SetAnchoredPosition(anchoredPosition_ + Vec2 {shift.x * pivot_.x, shift.y * pivot_.y});
}

// Asking for the parent's rectangle asks for its size, which in turn asks for the grandparent's,
// so this climbs to the root. A root on a 540 x 960 screen gets {-270, -480, 540, 960}, with the
// origin at the centre.
Rect RectTransform::parentRect() const
{
    if (Object* parent = owner_.parent()) {
        return parent->rectTransform().rect();
    }
    Vec2 screen = owner_.scene().screenSize();
    return {-screen.x / 2, -screen.y / 2, screen.x, screen.y};
}

Vec2 RectTransform::size() const
{
    Rect parent = parentRect();
    return {parent.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
        parent.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
}

// Solves size() for sizeDelta. Under a parent 200 wide with anchors 0 to 1, a width of 150 stores
// -50; with both anchors at the same point the span is 0 and sizeDelta is the size itself. The
// result holds for the present parent size and anchors, so set the anchors first.
void RectTransform::SetSize(Vec2 value)
{
    Rect parent = parentRect();
    SetSizeDelta({value.x - parent.width * (anchorMax_.x - anchorMin_.x),
        value.y - parent.height * (anchorMax_.y - anchorMin_.y)});
}

void RectTransform::SetWidth(float width)
{
    SetSize({width, size().y});
}
void RectTransform::SetHeight(float height)
{
    SetSize({size().x, height});
}

Rect RectTransform::rect() const
{
    Vec2 s = size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vec3 RectTransform::localPosition() const
{
    Rect parent = parentRect();
    // The reference point lies between the anchors, at the pivot's fraction of their span. In a
    // parent 200 wide with its pivot in the middle, parent.x is -100; anchors both at 1 put refX
    // at 100, and an anchored x of -10 then gives 90.
    float refX = parent.x + parent.width * (anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x);
    float refY = parent.y + parent.height * (anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y);
    return {refX + anchoredPosition_.x, refY + anchoredPosition_.y, localZ_};
}

void RectTransform::SetLocalPosition(Vec3 position)
{
    // Moves by the difference from the current position, so the anchors and pivot need not be
    // undone by hand.
    Vec3 current = localPosition();
    SetAnchoredPosition(anchoredPosition_ + Vec2 {position.x - current.x, position.y - current.y});
    SetLocalZ(position.z);
}

Affine2 RectTransform::localMatrix() const
{
    Vec3 p = localPosition();
    float angle = rotation_ * kDegreesToRadians;
    float cs = std::cos(angle), sn = std::sin(angle);
    // Scale comes first, then rotation, then the move to the pivot's place: (a, b) is where the
    // scaled x axis points and (c, d) the scaled y axis. The z part of the scale has no effect
    // here.
    return {cs * localScale_.x, sn * localScale_.x, -sn * localScale_.y, cs * localScale_.y, p.x, p.y};
}

Affine2 RectTransform::localToCanvas() const
{
    Affine2 local = localMatrix();
    if (Object* parent = owner_.parent()) {
        // The object's own map is applied first and its ancestors' after it, hence the parent on
        // the left. Nothing is kept between calls, and each level also climbs the tree for its
        // parent rectangle, so the cost rises faster than the depth.
        return parent->rectTransform().localToCanvas() * local;
    }
    return local;
}

Vec3 RectTransform::position() const
{
    Vec2 p = localToCanvas().Apply({0, 0});
    float z = 0;
    // Depth is a plain sum of the local z values up to the root; scale and rotation do not touch
    // it. SetPosition() relies on this when it subtracts the parent's z.
    for (const Object* node = &owner_; node; node = node->parent()) {
        z += node->rectTransform().localZ_;
    }
    return {p.x, p.y, z};
}

void RectTransform::SetPosition(Vec3 position)
{
    Vec2 local {position.x, position.y};
    float parentZ = 0;
    if (Object* parent = owner_.parent()) {
        local = parent->rectTransform().localToCanvas().Inverse().Apply(local);
        parentZ = parent->rectTransform().position().z;
    }
    SetLocalPosition({local.x, local.y, position.z - parentZ});
}

void RectTransform::CanvasCorners(Vec2 corners[4]) const
{
    Rect r = rect();
    Affine2 m = localToCanvas();
    corners[0] = m.Apply({r.x, r.y});
    corners[1] = m.Apply({r.x, r.yMax()});
    corners[2] = m.Apply({r.xMax(), r.yMax()});
    corners[3] = m.Apply({r.xMax(), r.y});
}

Rect RectTransform::CanvasBounds() const
{
    // A rotated rectangle gets the upright box around its four corners, which is larger than the
    // rectangle itself. Clipping uses this box, while ContainsCanvasPoint() tests the exact shape.
    Vec2 corners[4];
    CanvasCorners(corners);
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

bool RectTransform::ContainsCanvasPoint(Vec2 point) const
{
    Affine2 toCanvas = localToCanvas();
    // A rectangle scaled to nothing covers nothing.
    if (toCanvas.a * toCanvas.d - toCanvas.b * toCanvas.c == 0) {
        return false;
    }
    return rect().Contains(toCanvas.Inverse().Apply(point));
}

// Four separate writes, each counted if it changes something. With the anchors at the parent's
// corners and no offsets, the rectangle follows later changes of the parent's size by itself.
void RectTransform::StretchToParent()
{
    SetAnchorMin({0, 0});
    SetAnchorMax({1, 1});
    SetAnchoredPosition({0, 0});
    SetSizeDelta({0, 0});
}

// The single way the setters below write a field. Writing to a field directly would leave the
// value count as it was, and RefreshLayout() would then skip work that is due.
template <class T> void RectTransform::Assign(T& field, const T& value)
{
    if (detail::Replace(field, value)) {
        owner_.scene().ValuesChanged();
    }
}

void RectTransform::SetAnchorMin(Vec2 value)
{
    Assign(anchorMin_, value);
}

void RectTransform::SetAnchorMax(Vec2 value)
{
    Assign(anchorMax_, value);
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max)
{
    SetAnchorMin(min);
    SetAnchorMax(max);
}

void RectTransform::SetPivot(Vec2 value)
{
    Assign(pivot_, value);
}

void RectTransform::SetAnchoredPosition(Vec2 value)
{
    Assign(anchoredPosition_, value);
}

void RectTransform::SetSizeDelta(Vec2 value)
{
    Assign(sizeDelta_, value);
}

void RectTransform::SetLocalScale(Vec3 value)
{
    Assign(localScale_, value);
}

void RectTransform::SetLocalZ(float value)
{
    Assign(localZ_, value);
}

void RectTransform::SetRotation(float value)
{
    Assign(rotation_, value);
}

// --- Components ---

RectTransform& Component::rectTransform() const
{
    return owner_.rectTransform();
}

void Button::Click()
{
    // A listener may rebind the button; the click runs the listeners it had when it happened.
    std::vector<Listener> current = listeners_;
    for (auto& listener : current) {
        if (listener) {
            listener();
        }
    }
}

// The flag is stored even while the object is inactive or being destroyed, but the handlers run
// only when the effective state changes. For an inactive object, OnEnable() comes later from
// HierarchyActiveChanged(). The tree count is not raised, which is why the kept list of behaviours
// holds disabled ones too.
void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (!object().activeInHierarchy() || object().beingDestroyed()) {
        return;
    }
    if (enabled && !enableNotified_) {
        // Set before the call, so that a handler which switches the behaviour again finds the
        // state already recorded; the flag makes OnEnable() and OnDisable() alternate.
        enableNotified_ = true;
        OnEnable();
    } else if (!enabled && enableNotified_) {
        enableNotified_ = false;
        OnDisable();
    }
}

bool Behaviour::isActiveAndEnabled() const
{
    return enabled_ && object().activeInHierarchy() && !object().beingDestroyed();
}

// --- Objects ---

Object::Object(Scene& scene, std::string name)
    : scene_(scene)
    , name_(std::move(name))
    , rect_(*this)
    , token_(std::make_shared<Object*>(this))
{
}

// The token is cleared first, so references already give null while the components and children
// are torn down. The scene is told next, while the object is still whole enough to be compared
// with the focused field's owner. Deleting an object deletes its subtree, and each child goes
// through this same destructor.
Object::~Object()
{
    *token_ = nullptr;
    scene_.ObjectDeleting(*this);
    components_.clear();
    children_.clear();
}

bool Object::activeInHierarchy() const
{
    for (const Object* node = this; node; node = node->parent_) {
        if (!node->active_) {
            return false;
        }
    }
    return true;
}

void Object::SetActive(bool active)
{
    if (active == active_) {
        return;
    }
    // Under an inactive ancestor nothing below changes its effective state, so no handler is
    // called; the flag takes effect once the ancestors are active.
    bool parentActive = !parent_ || parent_->activeInHierarchy();
    active_ = active;
    // Counted before the handlers run, so that anything they ask for is worked out from the new
    // tree.
    scene_.TreeChanged();
    if (parentActive && !destroyed_) {
        scene_.HierarchyActiveChanged(*this, active);
    }
}

// Takes the object out of its parent's list, or out of the roots, and hands its ownership to the
// caller. Dropping the result deletes the object and its subtree. The object must be in that list.
std::unique_ptr<Object> Object::Detach()
{
    auto& siblings = parent_ ? parent_->children_ : scene_.roots_;
    auto it
        = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    assert(it != siblings.end());
    std::unique_ptr<Object> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    scene_.TreeChanged();
    return self;
}

void Object::SetParent(Object* parent)
{
    if (parent == parent_) {
        SetAsLastSibling();
        return;
    }
    // Climbs from the new parent to the root: meeting this object there would close a loop and cut
    // the subtree off from the scene. With assertions compiled out, the call then leaves the tree
    // as it was.
    for (Object* node = parent; node; node = node->parent_) {
        if (node == this) {
            assert(false && "an object cannot become its own descendant");
            return;
        }
    }
    // The effective state is read before and after the move, so handlers run only if the new place
    // makes a difference, such as going from an active parent to an inactive one.
    bool wasActive = activeInHierarchy();
    std::unique_ptr<Object> self = Detach();
    parent_ = parent;
    scene_.TreeChanged();
    if (parent) {
        parent->children_.push_back(std::move(self));
    } else {
        scene_.roots_.push_back(std::move(self));
    }
    bool nowActive = activeInHierarchy();
    if (wasActive != nowActive && !destroyed_) {
        scene_.HierarchyActiveChanged(*this, nowActive);
    }
}

// Objects waiting for deletion still hold their place in the list and are counted.
int Object::siblingIndex() const
{
    const auto& siblings = parent_ ? parent_->children_ : scene_.roots_;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Object::SetSiblingIndex(int index)
{
    auto& siblings = parent_ ? parent_->children_ : scene_.roots_;
    int current = siblingIndex();
    std::unique_ptr<Object> self = std::move(siblings[current]);
    siblings.erase(siblings.begin() + current);
    // Clamped after the object was taken out, so the index refers to the list without it. Of three
    // siblings, moving the first to index 2 leaves two, and 2 inserts it at the end. Negative
    // values go to the front.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, std::move(self));
    scene_.TreeChanged();
}

void Object::SetAsLastSibling()
{
    // Any index beyond the list is clamped to its end.
    SetSiblingIndex(1 << 30);
}
void Object::SetAsFirstSibling()
{
    SetSiblingIndex(0);
}

Object* Object::Child(std::string_view name) const
{
    for (const auto& child : children_) {
        if (!child->destroyed_ && child->name_ == name) {
            return child.get();
        }
    }
    return nullptr;
}

// Goes down one name at a time, and the first live child with that name is the one followed. A
// path with no names in it returns this object.
Object* Object::Find(std::string_view path) const
{
    const Object* node = this;
    for (std::string_view part : SplitPath(path)) {
        node = node->Child(part);
        if (!node) {
            return nullptr;
        }
    }
    return const_cast<Object*>(node);
}

Object& Object::CreateChild(std::string name)
{
    auto child = std::make_unique<Object>(scene_, std::move(name));
    child->parent_ = this;
    // A child made under an object being destroyed shares its fate from the start: it stays out of
    // lookups and drawing, its behaviours get no OnEnable(), and it is deleted with the parent.
    child->destroyed_ = destroyed_;
    Object& result = *child;
    children_.push_back(std::move(child));
    scene_.TreeChanged();
    return result;
}

void Object::SetClipsChildren(bool clips)
{
    if (clips != clipsChildren_) {
        clipsChildren_ = clips;
        scene_.TreeChanged();
    }
}

// Called by AddComponent() once the component is in the list. OnEnable() therefore runs before
// AddComponent() returns, and does not see values the caller sets on the returned component.
void Object::ComponentAdded(Component& component)
{
    scene_.TreeChanged();
    // Fills a slot that is still empty, and only if the component is of the slot's type. A second
    // Image on the same object thus leaves image_ at the first.
    auto first = [&component](auto*& slot) {
        if (!slot) {
            slot = dynamic_cast<std::remove_reference_t<decltype(slot)>>(&component);
        }
    };
    first(image_);
    first(text_);
    first(field_);
    first(scrollView_);
    if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) {
        hasBehaviour_ = true;
        if (activeInHierarchy() && !destroyed_ && behaviour->enabled_) {
            behaviour->enableNotified_ = true;
            behaviour->OnEnable();
        }
    }
}

void Object::Destroy()
{
    if (destroyed_) {
        return;
    }
    // The handlers run before the subtree is marked, so in OnDisable() the object still counts as
    // active and can be found. If it was inactive already, its behaviours were told when that
    // happened.
    bool wasActive = activeInHierarchy();
    if (wasActive) {
        scene_.HierarchyActiveChanged(*this, false);
    }
    std::function<void(Object&)> mark = [&](Object& node) {
        node.destroyed_ = true;
        for (auto& child : node.children_) {
            mark(*child);
        }
    };
    mark(*this);
    scene_.TreeChanged();
    // HierarchyActiveChanged() drops the focus of an active subtree; this also covers a field
    // focused in an inactive one, or focused again by a handler.
    if (scene_.focused_ && scene_.focused_->object().destroyed_) {
        scene_.SetFocusedField(nullptr);
    }
    scene_.QueueDestroy(*this);
}

std::string Object::Path() const
{
    std::string path = name_;
    for (const Object* node = parent_; node; node = node->parent_) {
        path = node->name_ + "/" + path;
    }
    return path;
}

// --- The scene ---

namespace {

// Atomic, so scenes made on different threads still get different numbers.
std::atomic<std::uint64_t> nextSceneId {1};

} // namespace

Scene::Scene()
    : id_(nextSceneId++)
{
}

void Scene::SetScreenSize(Vec2 size)
{
    if (detail::Replace(screenSize_, size)) {
        ValuesChanged();
    }
}

void Scene::SetFonts(std::shared_ptr<FontLibrary> fonts)
{
    if (fonts != fonts_) {
        fonts_ = std::move(fonts);
        ValuesChanged();
    }
}

Scene::~Scene()
{
    focused_ = nullptr;
    // Each object's destructor calls back into ObjectDeleting(), which uses the counters and the
    // focus. Clearing here runs them while all of the scene's members exist; left to the members'
    // own order, the roots would go after those declared below them.
    roots_.clear();
}

Object& Scene::CreateRoot(std::string name)
{
    roots_.push_back(std::make_unique<Object>(*this, std::move(name)));
    TreeChanged();
    return *roots_.back();
}

Object* Scene::Find(std::string_view path) const
{
    auto parts = SplitPath(path);
    if (parts.empty()) {
        return nullptr;
    }
    for (const auto& root : roots_) {
        // The first live root with the name decides: if the rest of the path is not found under
        // it, a later root of the same name is not tried.
        if (!root->destroyed_ && root->name() == parts[0]) {
            Object* node = root.get();
            for (size_t i = 1; i < parts.size() && node; ++i) {
                node = node->Child(parts[i]);
            }
            return node;
        }
    }
    return nullptr;
}

void Scene::RegisterTemplate(std::string name, std::function<void(Object&)> build)
{
    for (auto& existing : templates_) {
        if (existing.name == name) {
            // Replaced in place, so a pointer from FindTemplate() stays good and sees the new
            // builder.
            existing.build = std::move(build);
            return;
        }
    }
    templates_.push_back({std::move(name), std::move(build)});
}

const Template* Scene::FindTemplate(std::string_view name) const
{
    for (const auto& existing : templates_) {
        if (existing.name == name) {
            return &existing;
        }
    }
    return nullptr;
}

Object& Scene::Instantiate(const Template& source, Object* parent)
{
    // The object joins the tree before its builder runs. Under an active parent, each behaviour
    // the builder adds gets OnEnable() at once, before the rest of the subtree is built.
    Object& object = parent ? parent->CreateChild(source.name) : CreateRoot(source.name);
    if (source.build) {
        source.build(object);
    }
    return object;
}

Object* Scene::Instantiate(std::string_view templateName, Object* parent)
{
    const Template* source = FindTemplate(templateName);
    if (!source) {
        return nullptr;
    }
    // Copied: a builder may register further templates while it runs.
    Template copy = *source;
    return &Instantiate(copy, parent);
}

void Scene::QueueDestroy(Object& object)
{
    destroyQueue_.push_back(object.ref());
}

// Tells a subtree that its effective state changed. The caller has already checked that it did,
// and the object's own flag is not looked at here. A child switched off by itself is passed over
// with all below it, since its state is the same either way.
void Scene::HierarchyActiveChanged(Object& object, bool nowActive)
{
    for (auto& component : object.components_) {
        auto* behaviour = dynamic_cast<Behaviour*>(component.get());
        if (!behaviour || !behaviour->enabled_) {
            continue;
        }
        if (nowActive && !behaviour->enableNotified_) {
            behaviour->enableNotified_ = true;
            behaviour->OnEnable();
        } else if (!nowActive && behaviour->enableNotified_) {
            behaviour->enableNotified_ = false;
            behaviour->OnDisable();
        }
    }
    if (!nowActive && focused_ && &focused_->object() == &object) {
        SetFocusedField(nullptr);
    }
    // Children are visited by index: a handler may add children while this runs.
    for (size_t i = 0; i < object.children_.size(); ++i) {
        Object& child = *object.children_[i];
        if (child.active_ && !child.destroyed_) {
            HierarchyActiveChanged(child, nowActive);
        }
    }
}

void Scene::ObjectDeleting(Object& object)
{
    // RunBehaviours() watches this count to know when its raw pointers can no longer be relied on.
    ++deletions_;
    TreeChanged();
    if (focused_ && &focused_->object() == &object) {
        // Cleared directly and not through SetFocusedField(), which would call Blur() on a field
        // that is about to be deleted.
        focused_ = nullptr;
    }
}

// Lists a node's behaviours before those of its children. An inactive or destroyed node ends the
// descent, so the listed objects are active in the hierarchy at this moment.
void Scene::CollectBehaviours(Object& node, std::vector<UpdateEntry>& entries) const
{
    if (!node.active_ || node.destroyed_) {
        return;
    }
    if (node.hasBehaviour_) {
        for (auto& component : node.components_) {
            if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) {
                entries.push_back({node.ref(), &node, behaviour});
            }
        }
    }
    // By index: nothing runs here, but the vector may be a child's own.
    for (size_t i = 0; i < node.children_.size(); ++i) {
        CollectBehaviours(*node.children_[i], entries);
    }
}

void Scene::RunBehaviours(const std::vector<UpdateEntry>& entries, bool checkRefs)
{
    // Objects are deleted only through their destructor, which counts: while the count stands still
    // every listed object is alive and its raw pointer may be used.
    // Likewise, while the tree is as it was when the list was taken, every listed object is active
    // in the hierarchy and not destroyed, so only the behaviour's own flag needs a look.
    const std::uint64_t deletions = deletions_;
    // The tree count starts at 1 and only rises, so 0 never matches: with checkRefs, each entry
    // takes the slow path and goes through its reference.
    const std::uint64_t version = checkRefs ? 0 : behavioursVersion_;
    auto runnable = [&](const UpdateEntry& entry) {
        if (version == treeVersion_) {
            return entry.behaviour->enabled_;
        }
        // If an Update() creates an object, the tree count moves but the deletion count does not,
        // and the raw pointer still serves. After a deletion the reference decides, before the
        // behaviour is touched.
        bool alive = (!checkRefs && deletions_ == deletions) || entry.ref.get() != nullptr;
        return alive && entry.behaviour->isActiveAndEnabled();
    };
    for (const UpdateEntry& entry : entries) {
        if (!runnable(entry)) {
            continue;
        }
        if (!entry.behaviour->started_) {
            // Marked before the call, so an Update() of the scene made from inside Start() does
            // not start it again. A behaviour that is disabled is not started until the first
            // frame that finds it enabled.
            entry.behaviour->started_ = true;
            entry.behaviour->Start();
            // Start() may have disabled, deactivated or destroyed its own object, in which case
            // the first Update() is left out.
            if (!runnable(entry)) {
                continue;
            }
        }
        entry.behaviour->Update();
    }
}

void Scene::Update()
{
    // Pass 1: take the behaviours in tree order, so that objects created while they run wait for
    // the next frame. The list is kept while the tree does not change.
    if (updating_) {
        // Called from a behaviour: the kept list is being walked, so this frame takes its own.
        std::vector<UpdateEntry> entries;
        for (size_t i = 0; i < roots_.size(); ++i) {
            CollectBehaviours(*roots_[i], entries);
        }
        RunBehaviours(entries, true);
        ApplyDestroyQueue();
        return;
    }
    if (behavioursVersion_ != treeVersion_) {
        behaviours_.clear();
        for (size_t i = 0; i < roots_.size(); ++i) {
            CollectBehaviours(*roots_[i], behaviours_);
        }
        // Collecting does not change the tree, so the count read here is the one the list was made
        // from. Changes made in pass 2 raise it, and the next frame collects anew.
        behavioursVersion_ = treeVersion_;
    }
    // Pass 2: Start before the first Update; skip whatever was deactivated or destroyed meanwhile.
    updating_ = true;
    RunBehaviours(behaviours_, false);
    updating_ = false;
    // Pass 3: removals queued during the frame.
    ApplyDestroyQueue();
}

void Scene::ApplyDestroyQueue()
{
    std::vector<ObjectRef> queue;
    // Works on a list of its own: objects queued by a destructor land in the fresh queue and wait
    // for the next call.
    queue.swap(destroyQueue_);
    for (const ObjectRef& ref : queue) {
        // The reference is null when an earlier entry took this object along, as when a parent and
        // then its child were queued.
        if (Object* object = ref.get()) {
            // Detached before deletion, so the sibling list no longer holds the object while its
            // destructor runs.
            std::unique_ptr<Object> doomed = object->Detach();
            doomed.reset();
        }
    }
}

void Scene::SetHovered(Object* object)
{
    if (hovered_.get() == object) {
        return;
    }
    hovered_ = object ? object->ref() : ObjectRef();
    ValuesChanged();
}

void Scene::SetFocusedField(InputField* field)
{
    if (focused_ == field) {
        return;
    }
    InputField* previous = focused_;
    // Switched before the old field is told, so whatever Blur() sets off already sees the new
    // focus. The new field itself is not notified here.
    focused_ = field;
    ValuesChanged();
    if (previous) {
        previous->Blur();
    }
}

void Scene::BuildDrawOrder()
{
    ++drawOrderBuilds_;
    drawOrder_.clear();
    layoutComponents_.clear();
    int clips = 0;
    // By index, as the tree's own vectors are walked; nothing runs while this builds.
    auto walk = [&](auto& self, Object& node, int clip) -> void {
        if (!node.active_ || node.destroyed_) {
            return;
        }
        // Numbers the clipping objects in drawing order. The first one gets 0 and its children
        // carry clip 0; a second one nested in it has clip 0 and own 1. Other objects pass their
        // parent's index on.
        int own = node.clipsChildren_ ? clips++ : -1;
        drawOrder_.push_back({&node, clip, own});
        if (node.field_ || node.scrollView_) {
            for (auto& component : node.components_) {
                if (auto* field = dynamic_cast<InputField*>(component.get())) {
                    layoutComponents_.push_back({field, nullptr});
                } else if (auto* view = dynamic_cast<ScrollView*>(component.get())) {
                    layoutComponents_.push_back({nullptr, view});
                }
            }
        }
        for (size_t i = 0; i < node.children_.size(); ++i) {
            self(self, *node.children_[i], own >= 0 ? own : clip);
        }
    };
    for (size_t i = 0; i < roots_.size(); ++i) {
        walk(walk, *roots_[i], -1);
    }
    // Only room is made here. The rectangles depend on layout values, which change without a
    // rebuild, so ForEachInDrawOrder() fills each one during its walk, before the children that
    // use it come up.
    drawClips_.assign(static_cast<size_t>(clips), Rect {});
    drawOrderVersion_ = treeVersion_;
}

bool CheckSkippedWork()
{
    // The environment is read once per process. Unset, empty and "0" mean off; any other text
    // means on.
    static const bool check = [] {
        const char* value = std::getenv("WORDVANE_CHECK_KEPT_FRAMES");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return check;
}

void Scene::RefreshLayout()
{
    // The remembered counts start at 0 and the live ones at 1, so the first call does refresh.
    const bool unchanged = treeVersion_ == layoutTree_ && valuesVersion_ == layoutValues_;
    if (unchanged && !CheckSkippedWork()) {
        return;
    }
    RefreshLayoutNow();
    if (unchanged && (treeVersion_ != layoutTree_ || valuesVersion_ != layoutValues_)) {
        std::fprintf(stderr,
            "wordvane: nothing counted a change since the last layout refresh, but refreshing changed the "
            "layout: a value it reads was changed without counting\n");
        std::fflush(stderr);
        std::abort();
    }
    // Stored after the refresh, because clamping and handle placement raise the counts themselves.
    // Storing the earlier counts would make the next idle frame refresh once more for nothing.
    layoutTree_ = treeVersion_;
    layoutValues_ = valuesVersion_;
}

void Scene::RefreshLayoutNow()
{
    if (drawOrderVersion_ != treeVersion_) {
        BuildDrawOrder();
    }
    const std::uint64_t version = treeVersion_;
    // Copied: a refresh may show or hide a placeholder, which changes the tree (and a handler of
    // that may refresh the layout itself).
    std::vector<LayoutEntry> pass;
    // Takes the spare buffer to reuse its memory. A nested refresh then finds an empty one and
    // cannot overwrite the list being walked here.
    pass.swap(layoutPass_);
    pass.assign(layoutComponents_.begin(), layoutComponents_.end());
    for (const LayoutEntry& entry : pass) {
        // Checked before the entry's raw pointer is used: a deletion also raises the tree count,
        // so an entry that may be gone is not touched.
        if (treeVersion_ != version) {
            // The tree changed under the pass: the rest is done the way the tree now is. Refreshing
            // the ones already done again changes nothing.
            VisitDrawOrder([](Object& object, const Rect*) {
                for (auto& each : object.components()) {
                    if (auto* field = dynamic_cast<InputField*>(each.get())) {
                        field->Refresh();
                    } else if (auto* view = dynamic_cast<ScrollView*>(each.get())) {
                        view->Refresh();
                    }
                }
            });
            break;
        }
        if (entry.field) {
            entry.field->Refresh();
        } else {
            entry.view->Refresh();
        }
    }
    layoutPass_.swap(pass);
}

// Walks the live tree instead of the kept list, which is what lets RefreshLayoutNow() use it after
// the tree changed. The clip pointer refers to a local of the walk and is valid during the visit
// alone.
void Scene::VisitDrawOrder(const std::function<void(Object&, const Rect*)>& visit) const
{
    std::function<void(Object&, const Rect*)> walk = [&](Object& node, const Rect* clip) {
        if (!node.active_ || node.destroyed_) {
            return;
        }
        visit(node, clip);
        Rect childClip;
        const Rect* nextClip = clip;
        if (node.clipsChildren_) {
            childClip = node.rectTransform().CanvasBounds();
            if (clip) {
                float x0 = std::max(childClip.x, clip->x), y0 = std::max(childClip.y, clip->y);
                float x1 = std::min(childClip.xMax(), clip->xMax()),
                      y1 = std::min(childClip.yMax(), clip->yMax());
                // Overlap of the object's own box with the one it inherits. Without overlap the
                // size stops at 0: a box from 0 to 100 under a clip from 120 to 200 gives x0 =
                // 120, x1 = 100 and width 0.
                childClip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
            }
            nextClip = &childClip;
        }
        for (size_t i = 0; i < node.children_.size(); ++i) {
            walk(*node.children_[i], nextClip);
        }
    };
    for (size_t i = 0; i < roots_.size(); ++i) {
        walk(*roots_[i], nullptr);
    }
}

// Makes an empty-handed scene its own library on first use. That counts as a value change, just as
// SetFonts() does.
FontLibrary& Scene::fonts()
{
    if (!fonts_) {
        fonts_ = std::make_shared<FontLibrary>();
        ValuesChanged();
    }
    return *fonts_;
}

} // namespace wordvane::platform

namespace wordvane::platform {

// --- Scroll views ---

ScrollView& ScrollView::Build(Object& object)
{
    auto& view = object.AddComponent<ScrollView>();
    Object& viewport = object.CreateChild("Viewport");
    viewport.rectTransform().StretchToParent();
    viewport.SetClipsChildren(true);
    // Invisible, but it takes the pointer so that the empty part of a list can be dragged.
    viewport.AddComponent<Image>().SetColor({1, 1, 1, 0});

    Object& content = viewport.CreateChild("Content");
    auto& contentRect = content.rectTransform();
    contentRect.SetAnchorMin({0, 1});
    contentRect.SetAnchorMax({1, 1});
    contentRect.SetPivot({0, 1});
    // Both vertical anchors are at the top, so this is a content of height 0 and the viewport's
    // width. Whoever fills the list sets the height, and the content grows downwards from its
    // pivot.
    contentRect.SetSizeDelta({0, 0});

    Object& scrollbar = object.CreateChild("Scrollbar");
    auto& barRect = scrollbar.rectTransform();
    barRect.SetAnchorMin({1, 0});
    barRect.SetAnchorMax({1, 1});
    barRect.SetPivot({1, 0.5f});
    barRect.SetSizeDelta({10, 0});
    scrollbar.AddComponent<Image>().SetColor({0, 0, 0, 0});

    Object& handle = scrollbar.CreateChild("Handle");
    handle.rectTransform().StretchToParent();
    handle.AddComponent<Image>().SetColor({0.6f, 0.6f, 0.6f, 1});

    view.viewport = &viewport;
    view.content = &content;
    view.verticalScrollbar = &scrollbar;
    view.handle = &handle;
    return view;
}

// How far the content can move: 1000 high in a viewport of 400 gives 600, and content that fits
// gives 0. Heights are taken before any scale.
float ScrollView::scrollRange() const
{
    if (!viewport || !content) {
        return 0;
    }
    float viewHeight = viewport->rectTransform().rect().height;
    float contentHeight = content->rectTransform().rect().height;
    return std::max(0.0f, contentHeight - viewHeight);
}

float ScrollView::verticalNormalizedPosition() const
{
    float range = scrollRange();
    if (range <= 0 || !content) {
        return 1;
    }
    // With a range of 600, an offset of 150 gives 1 - 0.25 = 0.75. A range of 0 was answered above
    // with 1, the top, which also avoids dividing by it.
    return std::clamp(1 - content->rectTransform().anchoredPosition().y / range, 0.0f, 1.0f);
}

void ScrollView::SetVerticalNormalizedPosition(float value)
{
    if (!content) {
        return;
    }
    RectTransform& rect = content->rectTransform();
    // The inverse of the getter: 0.25 with a range of 600 gives an offset of 450.
    rect.SetAnchoredPosition(
        {rect.anchoredPosition().x, (1 - std::clamp(value, 0.0f, 1.0f)) * scrollRange()});
    Refresh();
}

void ScrollView::ScrollToTop()
{
    SetVerticalNormalizedPosition(1);
}

void ScrollView::ScrollBy(float pixels)
{
    if (!content) {
        return;
    }
    RectTransform& rect = content->rectTransform();
    // Positive pixels move the content up and so show what is further down. The sum may leave the
    // range for a moment; Refresh() clamps it.
    rect.SetAnchoredPosition(rect.anchoredPosition() + Vec2 {0, pixels});
    Refresh();
}

void ScrollView::SetScrollbarWidth(float width)
{
    if (verticalScrollbar) {
        // The bar's pivot is on its right edge, so a wider bar grows to the left.
        verticalScrollbar->rectTransform().SetWidth(width);
    }
}

// Can run any number of times: a second run writes the values already there, which count as no
// change. RefreshLayout() depends on that.
void ScrollView::Refresh()
{
    if (!content) {
        return;
    }
    float range = scrollRange();
    RectTransform& contentRect = content->rectTransform();
    const Vec2 position = contentRect.anchoredPosition();
    // Brings the offset back after the content shrank or the viewport grew; with a range of 0 it
    // returns to the top.
    contentRect.SetAnchoredPosition({position.x, std::clamp(position.y, 0.0f, range)});
    if (!handle || !viewport) {
        return;
    }
    float contentHeight = content->rectTransform().rect().height;
    float visible
        = contentHeight > 0 ? std::min(1.0f, viewport->rectTransform().rect().height / contentHeight) : 1;
    float value = verticalNormalizedPosition();
    auto& handleRect = handle->rectTransform();
    if (visible >= 1) {
        // Nothing to scroll: the handle collapses rather than filling the whole bar.
        handleRect.SetAnchorMin({0, 1});
        handleRect.SetAnchorMax({1, 1});
        handleRect.SetSizeDelta({0, 0});
        handleRect.SetAnchoredPosition({0, 0});
        return;
    }
    // The handle's length is the visible share and its place follows the position. With 400 of
    // 1000 visible and a value of 0.75, it spans 0.6 * 0.75 = 0.45 to 0.85 of the bar; at the top
    // it spans 0.6 to 1, at the bottom 0 to 0.4.
    handleRect.SetAnchorMin({0, (1 - visible) * value});
    handleRect.SetAnchorMax({1, (1 - visible) * value + visible});
    handleRect.SetSizeDelta({0, 0});
    handleRect.SetAnchoredPosition({0, 0});
}

} // namespace wordvane::platform
