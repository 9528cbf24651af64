#pragma once
// Small helpers the list rows share: finding a row's parts, styling and sizing their texts, and
// placing parts by offsets from the row's top-left corner, downwards.

#include "core/controller.h"
#include "ui/behaviours/action_move.h"

#include <string>
#include <string_view>

namespace wordvane::screens {

inline platform::Text* RowText(platform::Object& row, std::string_view path)
{
    platform::Object* child = row.Find(path);
    return child ? child->GetComponent<platform::Text>() : nullptr;
}

inline platform::Image* RowImage(platform::Object& row, std::string_view path)
{
    platform::Object* child = row.Find(path);
    return child ? child->GetComponent<platform::Image>() : nullptr;
}

inline void RowShow(platform::Object& row, std::string_view path, bool shown)
{
    if (platform::Object* child = row.Find(path)) {
        child->SetActive(shown);
    }
}

// Font style 1 bold, 2 italic, anything else normal.
inline void StyleText(platform::Text& text, platform::Color color, int fontStyle)
{
    text.SetColor(color);
    text.SetFontStyle(fontStyle == 1 ? platform::FontStyle::Bold
        : fontStyle == 2            ? platform::FontStyle::Italic
                                    : platform::FontStyle::Normal);
}

inline void SetRowText(platform::Object& row, std::string_view path, const std::string& value,
    platform::Color color, int fontStyle)
{
    if (platform::Text* text = RowText(row, path)) {
        text->SetText(value);
        StyleText(*text, color, fontStyle);
    }
}

// Sizes the text to its content at the font size; none gives a zero size.
inline platform::Vec2 FitText(platform::Object& row, std::string_view path, int fontSize)
{
    platform::Text* text = RowText(row, path);
    if (!text) {
        return {0, 0};
    }
    text->SetFontSize(fontSize);
    platform::RectTransform& rect = text->rectTransform();
    rect.SetSize({text->preferredWidth(), text->preferredHeight()});
    return rect.size();
}

// As FitText, but a line wider than `maxWidth` is set in a smaller font until it fits (never below
// half the size), so that a long label at the larger scales stays inside its row.
inline platform::Vec2 FitTextWithin(platform::Object& row, std::string_view path, int fontSize, float maxWidth)
{
    platform::Text* text = RowText(row, path);
    if (!text) {
        return {0, 0};
    }
    text->SetFontSize(fontSize);
    while (text->fontSize() > fontSize / 2 && text->preferredWidth() > maxWidth) {
        text->SetFontSize(text->fontSize() - 1);
    }
    platform::RectTransform& rect = text->rectTransform();
    rect.SetSize({text->preferredWidth(), text->preferredHeight()});
    return rect.size();
}

// Places a part's reference point x to the right of and y below its parent's top-left corner.
inline void Place(platform::Object& row, std::string_view path, float x, float y)
{
    if (platform::Object* child = row.Find(path)) {
        child->rectTransform().SetAnchoredPosition({x, -y});
    }
}

inline void Resize(platform::Object& row, std::string_view path, platform::Vec2 size)
{
    if (platform::Object* child = row.Find(path)) {
        child->rectTransform().SetSize(size);
    }
}

// The row's button runs fun (or nothing).
inline void BindRow(platform::Object& row, main::Action fun)
{
    if (auto* button = row.GetComponent<platform::Button>()) {
        button->RemoveAllListeners();
        if (fun) {
            button->AddListener(std::move(fun));
        }
    }
}

// A new row from the template at the end of the list's rows; none without a template or a list.
inline platform::Object* NewRow(main& app, main::ObjectTemplate source, const std::string& name)
{
    if (!source || !app.listButtonsObj) {
        return nullptr;
    }
    platform::Object& row = app.object().scene().Instantiate(*source, app.listButtonsObj);
    row.SetName(name);
    return &row;
}

inline ActionMove& Mover(platform::Object& object)
{
    if (auto* mover = object.GetComponent<ActionMove>()) {
        return *mover;
    }
    return object.AddComponent<ActionMove>();
}

inline constexpr platform::Color kTransparent {0, 0, 0, 0};
inline constexpr platform::Color kWhite {1, 1, 1, 1};

} // namespace wordvane::screens
