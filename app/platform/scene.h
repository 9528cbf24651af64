#pragma once
// The retained scene tree the app builds its screens from.
//
// Sections: transforms, components (Image, Text, Button, InputField, ScrollView, Behaviour),
// objects, the scene itself (roots, templates, lookup, the after-frame removal queue).
//
// Coordinates: the canvas is the screen, origin at its centre, x to the right, y up, in pixels.
// Every root object is laid out inside the screen rectangle; a child inside its parent's rectangle.

#include "platform/geometry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace wordvane::platform {

class Object;
class Scene;
class FontLibrary;
class Picture;
class Runtime;

// --- Transforms ---

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine2 operator*(const Affine2& r) const
    {
        return {a * r.a + c * r.b, b * r.a + d * r.b, a * r.c + c * r.d, b * r.c + d * r.d,
            a * r.tx + c * r.ty + tx, b * r.tx + d * r.ty + ty};
    }
    Affine2 Inverse() const;
};

// Anchors are fractions of the parent's rectangle, the pivot a fraction of the object's own rectangle,
// anchoredPosition the pivot's offset from the anchor reference point (the anchors' span
// interpolated by the pivot), sizeDelta the object's size minus the anchors' span.
class RectTransform {
public:
    explicit RectTransform(Object& owner)
        : owner_(owner)
    {
    }

    // Every value that decides what is drawn is written through a setter, which tells the scene
    // when the value really changed (an unchanged frame is then known without reading any object).
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 anchoredPosition() const { return anchoredPosition_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    Vec3 localScale() const { return localScale_; }
    float localZ() const { return localZ_; }
    // Degrees about the screen axis, counter-clockwise as seen by the user.
    float rotation() const { return rotation_; }
    void SetAnchorMin(Vec2 value);
    void SetAnchorMax(Vec2 value);
    void SetAnchors(Vec2 min, Vec2 max);
    void SetPivot(Vec2 value);
    void SetAnchoredPosition(Vec2 value);
    void SetSizeDelta(Vec2 value);
    void SetLocalScale(Vec3 value);
    void SetLocalZ(float value);
    void SetRotation(float value);

    // The lower-left and upper-right corners relative to their anchors.
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void SetOffsetMin(Vec2 value);
    void SetOffsetMax(Vec2 value);

    // Sets sizeDelta so that the rectangle gets this size under the current anchors.
    void SetSize(Vec2 size);
    void SetWidth(float width);
    void SetHeight(float height);
    Vec2 size() const;

    // The rectangle in the object's own frame: the pivot is at (0, 0).
    Rect rect() const;
    // The rectangle of the parent (the screen for a root) in the parent's own frame.
    Rect parentRect() const;

    // The pivot's position in the parent's frame (relative to the parent's pivot), z included.
    Vec3 localPosition() const;
    void SetLocalPosition(Vec3 position);

    // The pivot's position on the canvas.
    Vec3 position() const;
    void SetPosition(Vec3 position);

    // Maps the object's own frame to the canvas, and back.
    Affine2 localToCanvas() const;
    Affine2 localMatrix() const;
    // The four corners on the canvas: lower-left, upper-left, upper-right, lower-right.
    void CanvasCorners(Vec2 corners[4]) const;
    // The axis-aligned bounds of the rectangle on the canvas.
    Rect CanvasBounds() const;
    bool ContainsCanvasPoint(Vec2 point) const;

    // Stretches over the whole parent rectangle (anchors 0..1, no offsets).
    void StretchToParent();

    Object& object() const { return owner_; }

private:
    // Writes the value, telling the scene when it really changed.
    template <class T> void Assign(T& field, const T& value);

    Object& owner_;
    Vec2 anchorMin_ {0.5f, 0.5f};
    Vec2 anchorMax_ {0.5f, 0.5f};
    Vec2 pivot_ {0.5f, 0.5f};
    Vec2 anchoredPosition_ {};
    Vec2 sizeDelta_ {100, 100};
    Vec3 localScale_ {1, 1, 1};
    float localZ_ = 0;
    float rotation_ = 0;
};

// --- Components ---

class Component {
public:
    explicit Component(Object& owner)
        : owner_(owner)
    {
    }
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& object() const { return owner_; }
    RectTransform& rectTransform() const;

protected:
    // Stores a drawn value; a value that differs (bit for bit) counts as a change of the scene's.
    template <class T> void Assign(T& field, const T& value);
    void Assign(std::string& field, std::string&& value);
    void Assign(std::shared_ptr<Picture>& field, std::shared_ptr<Picture>&& value);

private:
    Object& owner_;
};

enum class FillMethod { Simple, Radial360 };
// Where a radial fill begins.
enum class FillOrigin { Bottom, Right, Top, Left };

// A coloured rectangle, optionally with a picture, a radial fill and tiling.
class Image : public Component {
public:
    using Component::Component;
    // A disabled image is neither drawn nor hit.
    bool enabled() const { return enabled_; }
    const Color& color() const { return color_; }
    const std::shared_ptr<Picture>& picture() const { return picture_; }
    FillMethod fillMethod() const { return fillMethod_; }
    float fillAmount() const { return fillAmount_; }
    FillOrigin fillOrigin() const { return fillOrigin_; }
    bool fillClockwise() const { return fillClockwise_; }
    // Part of the picture mapped onto the rectangle; widths above 1 tile it.
    const Rect& textureRect() const { return textureRect_; }
    void SetEnabled(bool value) { Assign(enabled_, value); }
    void SetColor(Color value) { Assign(color_, value); }
    void SetPicture(std::shared_ptr<Picture> value);
    void SetFillMethod(FillMethod value) { Assign(fillMethod_, value); }
    void SetFillAmount(float value) { Assign(fillAmount_, value); }
    void SetFillOrigin(FillOrigin value) { Assign(fillOrigin_, value); }
    void SetFillClockwise(bool value) { Assign(fillClockwise_, value); }
    void SetTextureRect(Rect value) { Assign(textureRect_, value); }
    // A raycast target takes (or swallows) the pointer; a button's own image always counts.
    bool raycastTarget = true;

private:
    bool enabled_ = true;
    Color color_ {};
    std::shared_ptr<Picture> picture_;
    FillMethod fillMethod_ = FillMethod::Simple;
    float fillAmount_ = 1;
    FillOrigin fillOrigin_ = FillOrigin::Top;
    bool fillClockwise_ = true;
    Rect textureRect_ {0, 0, 1, 1};
};

enum class FontStyle { Normal, Bold, Italic, BoldItalic };
enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// A UTF-8 text drawn inside its rectangle.
class Text : public Component {
public:
    using Component::Component;
    bool enabled() const { return enabled_; }
    const std::string& text() const { return text_; }
    int fontSize() const { return fontSize_; } // pixels
    FontStyle fontStyle() const { return fontStyle_; }
    TextAlignment alignment() const { return alignment_; }
    const Color& color() const { return color_; }
    bool wrap() const { return wrap_; } // wrap at the rectangle's width
    float lineSpacing() const { return lineSpacing_; }
    void SetEnabled(bool value) { Assign(enabled_, value); }
    void SetText(std::string value) { Assign(text_, std::move(value)); }
    void SetFontSize(int value) { Assign(fontSize_, value); }
    void SetFontStyle(FontStyle value) { Assign(fontStyle_, value); }
    void SetAlignment(TextAlignment value) { Assign(alignment_, value); }
    void SetColor(Color value) { Assign(color_, value); }
    void SetWrap(bool value) { Assign(wrap_, value); }
    void SetLineSpacing(float value) { Assign(lineSpacing_, value); }
    bool raycastTarget = false;

    // Widest line without wrapping, and the height of the text wrapped at the current width.
    float preferredWidth() const;
    float preferredHeight() const;
    // Lines as they are laid out at the current width.
    std::vector<std::string> Lines() const;

private:
    bool enabled_ = true;
    std::string text_;
    int fontSize_ = 14;
    FontStyle fontStyle_ = FontStyle::Normal;
    TextAlignment alignment_ = TextAlignment::UpperLeft;
    Color color_ {0, 0, 0, 1};
    bool wrap_ = true;
    float lineSpacing_ = 1;
};

// Clickable object: a click is press and release on the same object.
class Button : public Component {
public:
    using Component::Component;
    using Listener = std::function<void()>;
    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    void Click();
    bool interactable = true;
    // False: for the pointer alone (a dimmer that closes its layer when clicked beside it), no
    // stop of the keyboard's focus.
    bool focusStop = true;

private:
    std::vector<Listener> listeners_;
};

enum class ContentType { Standard, Password };

// Single-line text entry. Limits, validation and masking count UTF-8 characters, not bytes.
class InputField : public Component {
public:
    using Component::Component;
    // Returns the character to insert, or 0 to refuse it.
    using Validator = std::function<char32_t(char32_t)>;

    // The text showing what is typed, and the one showing while nothing is.
    Text* textComponent() const { return textComponent_; }
    Text* placeholder() const { return placeholder_; }
    void SetTextComponent(Text* text) { Assign(textComponent_, text); }
    void SetPlaceholder(Text* text) { Assign(placeholder_, text); }
    int characterLimit = 0; // 0: unlimited
    // What the text component shows of the text.
    ContentType contentType() const { return contentType_; }
    char32_t maskCharacter() const { return maskCharacter_; }
    void SetContentType(ContentType value) { Assign(contentType_, value); }
    void SetMaskCharacter(char32_t value) { Assign(maskCharacter_, value); }
    Validator validator;
    const Color& caretColor() const { return caretColor_; }
    const Color& selectionColor() const { return selectionColor_; }
    float caretWidth() const { return caretWidth_; }
    void SetCaretColor(Color value) { Assign(caretColor_, value); }
    void SetSelectionColor(Color value) { Assign(selectionColor_, value); }
    void SetCaretWidth(float value) { Assign(caretWidth_, value); }
    std::function<void(const std::string&)> onValueChanged;

    const std::string& text() const { return text_; }
    // Sets the text as given (no validation, as a program would), trimmed to the limit.
    void SetText(const std::string& text);
    // Inserts typed or pasted text at the caret, replacing the selection, character by character.
    void Insert(std::string_view utf8);
    void Backspace();
    void Delete();
    void MoveCaret(int characters, bool extendSelection);
    void MoveCaretToEnd(bool extendSelection);
    void SelectAll();
    int caretPosition() const { return caret_; }
    int selectionAnchor() const { return anchor_; }
    int characterCount() const;

    bool focused() const { return focused_; }
    void Focus();
    void Blur();

    // Pushes text or placeholder into the child text elements; the scene calls it before drawing.
    void Refresh();

private:
    void DeleteSelection();
    // After an edit: tells the scene and the listener when the text is not what it was before.
    void TextEdited(const std::string& before);
    // Caret and selection moves are drawn: they count as changes.
    void SetCaretAndAnchor(int caret, int anchor);
    Text* textComponent_ = nullptr;
    Text* placeholder_ = nullptr;
    ContentType contentType_ = ContentType::Standard;
    char32_t maskCharacter_ = U'*';
    Color caretColor_ {0, 0, 0, 1};
    Color selectionColor_ {0.65f, 0.8f, 1, 0.75f};
    float caretWidth_ = 1;
    std::string text_;
    int caret_ = 0;
    int anchor_ = 0;
    bool focused_ = false;
};

// A viewport that clips a content object moved vertically, with a vertical scrollbar and handle.
// The content's reference point is its top: anchors (0,1)-(1,1), pivot (0,1); its anchored y is
// the scroll offset (0 at the top).
class ScrollView : public Component {
public:
    using Component::Component;
    Object* viewport = nullptr;
    Object* content = nullptr;
    Object* verticalScrollbar = nullptr;
    Object* handle = nullptr;
    float scrollSensitivity = 40; // pixels per wheel step
    bool vertical = true;

    // Builds "Viewport", "Viewport/Content", "Scrollbar" and "Scrollbar/Handle" under the object.
    static ScrollView& Build(Object& object);

    // 1 at the top, 0 at the bottom.
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);
    void ScrollToTop();
    void ScrollBy(float pixels);
    float scrollRange() const;
    void SetScrollbarWidth(float width);

    // Clamps the content and places the handle; the scene calls it before drawing.
    void Refresh();
};

// A piece of per-frame logic owned by its object.
class Behaviour : public Component {
public:
    using Component::Component;
    virtual void Start() { }
    virtual void Update() { }
    virtual void OnEnable() { }
    virtual void OnDisable() { }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

private:
    friend class Scene;
    friend class Object;
    bool enabled_ = true;
    bool started_ = false;
    bool enableNotified_ = false;
};

// --- Objects ---

// A reference that turns null once its object is deleted.
class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(const std::shared_ptr<Object*>& token)
        : token_(token)
    {
    }
    Object* get() const
    {
        auto token = token_.lock();
        return token ? *token : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }

private:
    std::weak_ptr<Object*> token_;
};

class Object {
public:
    Object(Scene& scene, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    Object* parent() const { return parent_; }
    // Keeps the local layout values; the object is appended as the last child.
    void SetParent(Object* parent);
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Object& child(size_t index) const { return *children_.at(index); }
    int siblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();

    // A direct child by name, or a slash path of names below this object; objects being
    // destroyed are skipped.
    Object* Child(std::string_view name) const;
    Object* Find(std::string_view path) const;

    Object& CreateChild(std::string name);

    // Children are drawn and hit only inside this object's rectangle (a scroll view's viewport).
    bool clipsChildren() const { return clipsChildren_; }
    void SetClipsChildren(bool clips);

    RectTransform& rectTransform() { return rect_; }
    const RectTransform& rectTransform() const { return rect_; }

    template <class T, class... Args> T& AddComponent(Args&&... args)
    {
        auto component = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T& result = *component;
        components_.push_back(std::move(component));
        ComponentAdded(result);
        return result;
    }
    template <class T> T* GetComponent() const
    {
        // The kinds drawing and layout ask for every frame are found once, as they are added.
        if constexpr (std::is_same_v<T, Image>) {
            return image_;
        } else if constexpr (std::is_same_v<T, Text>) {
            return text_;
        } else if constexpr (std::is_same_v<T, InputField>) {
            return field_;
        } else if constexpr (std::is_same_v<T, ScrollView>) {
            return scrollView_;
        } else {
            for (const auto& component : components_) {
                if (auto* found = dynamic_cast<T*>(component.get())) {
                    return found;
                }
            }
            return nullptr;
        }
    }
    // This object first, then its descendants depth-first; inactive ones included.
    template <class T> T* GetComponentInChildren() const
    {
        if (T* own = GetComponent<T>()) {
            return own;
        }
        for (const auto& child : children_) {
            if (T* found = child->GetComponentInChildren<T>()) {
                return found;
            }
        }
        return nullptr;
    }
    // This object first, then its ancestors.
    template <class T> T* GetComponentInParent() const
    {
        for (const Object* node = this; node; node = node->parent_) {
            if (T* found = node->GetComponent<T>()) {
                return found;
            }
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Queued: the object leaves lookups, drawing and input at once and is deleted after the frame.
    void Destroy();
    bool beingDestroyed() const { return destroyed_; }

    Scene& scene() const { return scene_; }
    ObjectRef ref() const { return ObjectRef(token_); }
    // Slash path from its root, for messages.
    std::string Path() const;

private:
    friend class Scene;
    void ComponentAdded(Component& component);
    std::unique_ptr<Object> Detach();

    Scene& scene_;
    std::string name_;
    bool active_ = true;
    bool destroyed_ = false;
    bool clipsChildren_ = false;
    std::vector<std::unique_ptr<Object>> children_;
    // What a frame reads of every drawn object lies together.
    Object* parent_ = nullptr;
    RectTransform rect_;
    // The first component of each kind (components are never removed).
    Image* image_ = nullptr;
    Text* text_ = nullptr;
    InputField* field_ = nullptr;
    ScrollView* scrollView_ = nullptr;
    bool hasBehaviour_ = false;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<Object*> token_;
};

// --- The scene ---

// A named C++ function that builds an object subtree: the builder receives the new root object
// (already named after the template) and adds its components and children.
struct Template {
    std::string name;
    std::function<void(Object&)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The screen every root is laid out in.
    Vec2 screenSize() const { return screenSize_; }
    void SetScreenSize(Vec2 size);

    // A new root object; roots are drawn in creation order.
    Object& CreateRoot(std::string name);
    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
    // "Canvas/List/ButtonsArea": the first segment names a root.
    Object* Find(std::string_view path) const;

    void RegisterTemplate(std::string name, std::function<void(Object&)> build);
    const Template* FindTemplate(std::string_view name) const;
    // Builds the template under the parent (a new root when the parent is null).
    Object& Instantiate(const Template& source, Object* parent);
    Object* Instantiate(std::string_view templateName, Object* parent);

    // One frame of logic: starts new behaviours, runs Update on every active behaviour in tree
    // order, then deletes the objects queued for destruction.
    void Update();
    // Deletes the objects queued for destruction (Update does it at the end of every frame).
    void ApplyDestroyQueue();
    size_t pendingDestroyCount() const { return destroyQueue_.size(); }

    // Brings input fields and scroll views up to date before drawing or hit testing. What they show is
    // worked out from counted values and the tree alone, and working it out again changes nothing, so
    // with neither changed since the last refresh this does nothing (with ChecksSkippedWork(), it
    // refreshes anyway and aborts if that changed anything).
    void RefreshLayout();

    // Visits active, not destroyed objects in drawing order (parents before children), with the
    // canvas rectangle that clips each one (null when nothing does).
    void VisitDrawOrder(const std::function<void(Object&, const Rect* clip)>& visit) const;

    // The same visit from a list kept between frames; the visitor must not change the tree.
    template <class Visit> void ForEachInDrawOrder(Visit&& visit);

    // Counts changes of what the draw order depends on: the tree's shape, active and destroyed
    // flags, clipping flags, components added. Values and texts are not counted.
    std::uint64_t treeVersion() const { return treeVersion_; }
    // How often the kept draw order was rebuilt (it is rebuilt only after the tree changed).
    std::uint64_t drawOrderBuilds() const { return drawOrderBuilds_; }
    // Counts changes of the values drawing reads: layout values, images, texts, input fields' caret
    // and selection, the screen size, the focused field, the fonts. Writing the value a field already
    // holds is no change. With treeVersion() unchanged as well, a frame looks as the one before.
    std::uint64_t valuesVersion() const { return valuesVersion_; }
    // Distinguishes this scene from every other one of the process, even one made at its address.
    std::uint64_t id() const { return id_; }

    // The host that runs this scene (null for a bare scene in tests); behaviours reach the clock,
    // input and screen through it.
    Runtime* runtime() const { return runtime_; }
    void SetRuntime(Runtime* runtime) { runtime_ = runtime; }

    FontLibrary& fonts();
    void SetFonts(std::shared_ptr<FontLibrary> fonts);

    // The focused input field, if any.
    InputField* focusedField() const { return focused_; }
    void SetFocusedField(InputField* field);
    // The button under the mouse (drawn lighter), if any.
    Object* hovered() const { return hovered_.get(); }
    void SetHovered(Object* object);

private:
    friend class Object;
    friend class RectTransform;
    friend class Component;
    friend class InputField;
    struct DrawEntry {
        Object* object;
        int clip; // index into drawClips_ of the rectangle clipping it, or -1
        int ownClip; // the rectangle it sets for its children, or -1
    };
    struct UpdateEntry {
        ObjectRef ref;
        Object* object;
        Behaviour* behaviour;
    };
    void TreeChanged() { ++treeVersion_; }
    void ValuesChanged() { ++valuesVersion_; }
    void BuildDrawOrder();
    void RefreshLayoutNow();
    void CollectBehaviours(Object& node, std::vector<UpdateEntry>& entries) const;
    void RunBehaviours(const std::vector<UpdateEntry>& entries, bool checkRefs);
    void QueueDestroy(Object& object);
    void HierarchyActiveChanged(Object& object, bool nowActive);
    void ObjectDeleting(Object& object);

    Vec2 screenSize_ {540, 960};
    std::vector<std::unique_ptr<Object>> roots_;
    // A deque: registering more templates never moves the ones callers already hold.
    std::deque<Template> templates_;
    std::vector<ObjectRef> destroyQueue_;
    std::shared_ptr<FontLibrary> fonts_;
    InputField* focused_ = nullptr;
    ObjectRef hovered_;
    Runtime* runtime_ = nullptr;

    std::uint64_t treeVersion_ = 1;
    std::uint64_t valuesVersion_ = 1;
    const std::uint64_t id_;
    std::uint64_t deletions_ = 0;
    std::uint64_t drawOrderVersion_ = 0;
    std::uint64_t drawOrderBuilds_ = 0;
    std::vector<DrawEntry> drawOrder_;
    std::vector<Rect> drawClips_;
    // Input fields and scroll views in draw order (refreshed before drawing and hit tests).
    struct LayoutEntry {
        InputField* field;
        ScrollView* view;
    };
    std::vector<LayoutEntry> layoutComponents_;
    std::vector<LayoutEntry> layoutPass_;
    std::uint64_t behavioursVersion_ = 0;
    std::vector<UpdateEntry> behaviours_;
    // The counts as the last layout refresh left them.
    std::uint64_t layoutTree_ = 0;
    std::uint64_t layoutValues_ = 0;
    bool updating_ = false;
};

template <class Visit> void Scene::ForEachInDrawOrder(Visit&& visit)
{
    if (drawOrderVersion_ != treeVersion_) {
        BuildDrawOrder();
    }
    // An idle frame finds the objects out of the cache: asking for all of them at once waits for
    // memory about once instead of once per object and component.
    for (const DrawEntry& entry : drawOrder_) {
        __builtin_prefetch(&entry.object->rect_);
        __builtin_prefetch(&entry.object->image_);
    }
    for (const DrawEntry& entry : drawOrder_) {
        __builtin_prefetch(entry.object->image_);
        __builtin_prefetch(entry.object->text_);
    }
    // Then the components (two cache lines each) and their texts' characters.
    for (const DrawEntry& entry : drawOrder_) {
        if (const Image* image = entry.object->image_) {
            __builtin_prefetch(reinterpret_cast<const char*>(image) + 64);
        }
        if (const Text* text = entry.object->text_) {
            __builtin_prefetch(reinterpret_cast<const char*>(text) + 64);
            __builtin_prefetch(text->text().data());
        }
    }
    for (const DrawEntry& entry : drawOrder_) {
        const Rect* clip = entry.clip >= 0 ? &drawClips_[static_cast<size_t>(entry.clip)] : nullptr;
        visit(*entry.object, clip);
        if (entry.ownClip >= 0) {
            Rect own = entry.object->rectTransform().CanvasBounds();
            if (clip) {
                float x0 = std::max(own.x, clip->x), y0 = std::max(own.y, clip->y);
                float x1 = std::min(own.xMax(), clip->xMax()), y1 = std::min(own.yMax(), clip->yMax());
                own = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
            }
            drawClips_[static_cast<size_t>(entry.ownClip)] = own;
        }
    }
}

namespace detail {

// Bit for bit, as drawing compares what it drew: -0 differs from 0, a NaN written again is the same.
template <class T> bool SameBits(const T& a, const T& b)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Writes the value unless it is the same bit for bit; whether it wrote.
template <class T> bool Replace(T& field, const T& value)
{
    if (SameBits(field, value)) {
        return false;
    }
    field = value;
    return true;
}

} // namespace detail

template <class T> void Component::Assign(T& field, const T& value)
{
    if (detail::Replace(field, value)) {
        owner_.scene().ValuesChanged();
    }
}

inline void Component::Assign(std::string& field, std::string&& value)
{
    if (field != value) {
        field = std::move(value);
        owner_.scene().ValuesChanged();
    }
}

inline void Component::Assign(std::shared_ptr<Picture>& field, std::shared_ptr<Picture>&& value)
{
    // Pictures do not change once made: the same one is the same pixels.
    if (field != value) {
        field = std::move(value);
        owner_.scene().ValuesChanged();
    }
}

inline void Image::SetPicture(std::shared_ptr<Picture> value)
{
    Assign(picture_, std::move(value));
}

// Whether work skipped because nothing counted a change is done anyway and checked to change nothing
// (set by WORDVANE_CHECK_KEPT_FRAMES, which the tests set): a value changed without counting then
// aborts with where it was found instead of leaving a stale frame or layout.
bool CheckSkippedWork();

// UTF-8 helpers shared by texts and input fields.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);
std::string EncodeUtf8(char32_t character);

} // namespace wordvane::platform
