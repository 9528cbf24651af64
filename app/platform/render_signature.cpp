#include "platform/render_signature.h"

#include "platform/render.h"

#include <cstring>
#include <type_traits>

namespace wordvane::platform {

namespace {

template <typename T> void Put(std::string& out, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

void PutColor(std::string& out, Color c)
{
    Put(out, c.r);
    Put(out, c.g);
    Put(out, c.b);
    Put(out, c.a);
}

void PutRect(std::string& out, const Rect& r)
{
    Put(out, r.x);
    Put(out, r.y);
    Put(out, r.width);
    Put(out, r.height);
}

void PutString(std::string& out, const std::string& s)
{
    Put(out, s.size());
    out.append(s);
}

void PutField(std::string& out, const InputField& field)
{
    Put(out, field.focused());
    Put(out, field.caretPosition());
    Put(out, field.selectionAnchor());
    Put(out, field.caretWidth);
    PutColor(out, field.caretColor);
    PutColor(out, field.selectionColor);
}

} // namespace

void AppendFrameSignature(std::string& out, const Scene& scene, int width, int height, Color clearColor)
{
    Put(out, width);
    Put(out, height);
    Put(out, scene.screenSize().x);
    Put(out, scene.screenSize().y);
    PutColor(out, clearColor);
}

bool AppendObjectSignature(std::string& out, Scene& scene, Object& object, const Rect* clip)
{
    // The layout's own inputs, with the tree's shape, fix every rectangle and transform on the canvas;
    // they are cheap to read where the rectangles would be worked out up the parent chain per object.
    Put(out, &object);
    Put(out, object.parent());
    const RectTransform& rt = object.rectTransform();
    for (Vec2 v : {rt.anchorMin, rt.anchorMax, rt.pivot, rt.anchoredPosition, rt.sizeDelta}) {
        Put(out, v.x);
        Put(out, v.y);
    }
    Put(out, rt.localScale.x);
    Put(out, rt.localScale.y);
    Put(out, rt.localZ);
    Put(out, rt.rotation);
    Put(out, clip != nullptr);
    if (clip) {
        PutRect(out, *clip);
    }
    const Image* image = object.GetComponent<Image>();
    const Text* text = object.GetComponent<Text>();
    image = image && image->enabled ? image : nullptr;
    text = text && text->enabled ? text : nullptr;
    Put(out, static_cast<char>((image ? 1 : 0) | (text ? 2 : 0)));
    if (!image && !text) {
        return false;
    }
    if (image) {
        PutColor(out, image->color);
        // Pictures do not change once made, so their id stands for their pixels.
        Put(out, image->picture ? image->picture->id() : std::uint64_t {0});
        Put(out, image->fillMethod);
        Put(out, image->fillAmount);
        Put(out, image->fillOrigin);
        Put(out, image->fillClockwise);
        PutRect(out, image->textureRect);
    }
    if (text) {
        // What an edit field shows (masks, placeholder) is already pushed into its texts before drawing.
        PutString(out, text->text);
        Put(out, text->fontSize);
        Put(out, text->fontStyle);
        Put(out, text->alignment);
        PutColor(out, text->color);
        Put(out, text->wrap);
        Put(out, text->lineSpacing);
        Put(out, &scene.fonts());
        const InputField* focused = scene.focusedField();
        const bool caret = focused && focused->textComponent == text && focused->object().activeInHierarchy();
        Put(out, caret);
        if (caret) {
            PutField(out, *focused);
        }
        const InputField* owner = object.parent() ? object.parent()->GetComponent<InputField>() : nullptr;
        if (owner && (owner->textComponent == text || owner->placeholder == text)) {
            Put(out, true);
            PutField(out, *owner);
        } else {
            Put(out, false);
        }
    }
    return true;
}

} // namespace wordvane::platform
