#include "platform/render_signature.h"

#include "platform/render.h"

#include <cstring>
#include <type_traits>

namespace wordvane::platform {

namespace {

// Writes into room made beforehand: a frame appends a few hundred values per object, and a checked
// append for each costs more than the whole rest of an unchanged frame.
struct Writer {
    char* at;

    template <typename T> void Put(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(at, &value, sizeof(T));
        at += sizeof(T);
    }
    void PutColor(Color c)
    {
        Put(c.r);
        Put(c.g);
        Put(c.b);
        Put(c.a);
    }
    void PutRect(const Rect& r)
    {
        Put(r.x);
        Put(r.y);
        Put(r.width);
        Put(r.height);
    }
    void PutString(const std::string& s)
    {
        Put(s.size());
        std::memcpy(at, s.data(), s.size());
        at += s.size();
    }
    void PutField(const InputField& field)
    {
        Put(field.focused());
        Put(field.caretPosition());
        Put(field.selectionAnchor());
        Put(field.caretWidth());
        PutColor(field.caretColor());
        PutColor(field.selectionColor());
    }
};

// More than the values one object writes besides its text's characters.
constexpr size_t kObjectRoom = 512;

} // namespace

void AppendFrameSignature(std::string& out, const Scene& scene, int width, int height, Color clearColor)
{
    const size_t start = out.size();
    out.resize(start + kObjectRoom);
    Writer w {out.data() + start};
    w.Put(width);
    w.Put(height);
    w.Put(scene.screenSize().x);
    w.Put(scene.screenSize().y);
    w.PutColor(clearColor);
    out.resize(static_cast<size_t>(w.at - out.data()));
}

bool AppendObjectSignature(std::string& out, Scene& scene, Object& object, const Rect* clip)
{
    // The layout's own inputs, with the tree's shape, fix every rectangle and transform on the canvas;
    // they are cheap to read where the rectangles would be worked out up the parent chain per object.
    const Image* image = object.GetComponent<Image>();
    const Text* text = object.GetComponent<Text>();
    image = image && image->enabled() ? image : nullptr;
    text = text && text->enabled() ? text : nullptr;
    const size_t start = out.size();
    out.resize(start + kObjectRoom + (text ? text->text().size() : 0));
    Writer w {out.data() + start};
    // Whatever way this returns, the string ends where the writing did.
    struct Trim {
        std::string& out;
        Writer& w;
        ~Trim() { out.resize(static_cast<size_t>(w.at - out.data())); }
    } trim {out, w};
    w.Put(&object);
    w.Put(object.parent());
    const RectTransform& rt = object.rectTransform();
    for (Vec2 v : {rt.anchorMin(), rt.anchorMax(), rt.pivot(), rt.anchoredPosition(), rt.sizeDelta()}) {
        w.Put(v.x);
        w.Put(v.y);
    }
    w.Put(rt.localScale().x);
    w.Put(rt.localScale().y);
    w.Put(rt.localZ());
    w.Put(rt.rotation());
    w.Put(clip != nullptr);
    if (clip) {
        w.PutRect(*clip);
    }
    w.Put(static_cast<char>((image ? 1 : 0) | (text ? 2 : 0)));
    if (!image && !text) {
        return false;
    }
    if (image) {
        w.PutColor(image->color());
        w.Put(scene.hovered() == &object);
        // Pictures do not change once made, so their address stands for their pixels: the renderer
        // holds the pictures of the frame it compares against, so no other picture can have taken one.
        w.Put(image->picture().get());
        w.Put(image->fillMethod());
        w.Put(image->fillAmount());
        w.Put(image->fillOrigin());
        w.Put(image->fillClockwise());
        w.PutRect(image->textureRect());
    }
    if (text) {
        // What an edit field shows (masks, placeholder) is already pushed into its texts before drawing.
        w.PutString(text->text());
        w.Put(text->fontSize());
        w.Put(text->fontStyle());
        w.Put(text->alignment());
        w.PutColor(text->color());
        w.Put(text->wrap());
        w.Put(text->lineSpacing());
        w.Put(&scene.fonts());
        const InputField* focused = scene.focusedField();
        const bool caret
            = focused && focused->textComponent() == text && focused->object().activeInHierarchy();
        w.Put(caret);
        if (caret) {
            w.PutField(*focused);
        }
        const InputField* owner = object.parent() ? object.parent()->GetComponent<InputField>() : nullptr;
        if (owner && (owner->textComponent() == text || owner->placeholder() == text)) {
            w.Put(true);
            w.PutField(*owner);
        } else {
            w.Put(false);
        }
    }
    return true;
}

} // namespace wordvane::platform
