/*
 * Edits the text of a single-line field by code point while storing it as UTF-8: an edit decodes
 * text_, changes the code points and encodes the result back. caret_ and anchor_ are code point
 * indexes, and the selection is the span between them, empty when they are equal. SetText, Insert,
 * Backspace and Delete end by calling onValueChanged if the text differs, then Refresh, which
 * copies the text or its mask into textComponent. Focus and Blur keep the field's own flag in step
 * with the scene's focused field.
 */
#include "platform/scene.h"

#include <algorithm>

namespace wordvane::platform {

namespace {

bool IsControl(char32_t c)
{
    return c < 0x20 || c == 0x7F;
}

} // namespace

int InputField::characterCount() const
{
    return static_cast<int>(DecodeUtf8(text_).size());
}

void InputField::SetText(const std::string& text)
{
    std::u32string characters = DecodeUtf8(text);
    if (characterLimit > 0 && static_cast<int>(characters.size()) > characterLimit) {
        characters.resize(characterLimit);
    }
    std::string result = EncodeUtf8(characters);
    caret_ = anchor_ = static_cast<int>(characters.size());
    if (result != text_) {
        text_ = std::move(result);
        if (onValueChanged) {
            onValueChanged(text_);
        }
    }
    Refresh();
}

// Neither notifies nor refreshes; the calling edit does both once at its end, so replacing a
// selection reports a single change.
void InputField::DeleteSelection()
{
    if (caret_ == anchor_) {
        return;
    }
    std::u32string characters = DecodeUtf8(text_);
    int from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
    characters.erase(from, to - from);
    text_ = EncodeUtf8(characters);
    caret_ = anchor_ = from;
}

void InputField::Insert(std::string_view utf8)
{
    std::string before = text_;
    DeleteSelection();
    std::u32string characters = DecodeUtf8(text_);
    for (char32_t c : DecodeUtf8(utf8)) {
        // A single line: line breaks and other control characters of a paste are dropped.
        if (IsControl(c)) {
            continue;
        }
        // The deleted selection has already made room: with a limit of 5, pasting "xyz" over two
        // selected characters of "abcde" inserts x and y and drops z.
        if (characterLimit > 0 && static_cast<int>(characters.size()) >= characterLimit) {
            break;
        }
        // The validator may replace the character, or drop it by returning 0.
        if (validator) {
            c = validator(c);
            if (c == 0) {
                continue;
            }
        }
        characters.insert(characters.begin() + caret_, c);
        ++caret_;
    }
    anchor_ = caret_;
    text_ = EncodeUtf8(characters);
    // Compared with the text before the selection was deleted, so typing the same text over a
    // selection reports nothing.
    if (text_ != before && onValueChanged) {
        onValueChanged(text_);
    }
    Refresh();
}

void InputField::Backspace()
{
    std::string before = text_;
    if (caret_ != anchor_) {
        DeleteSelection();
    } else if (caret_ > 0) {
        std::u32string characters = DecodeUtf8(text_);
        characters.erase(caret_ - 1, 1);
        --caret_;
        anchor_ = caret_;
        text_ = EncodeUtf8(characters);
    }
    if (text_ != before && onValueChanged) {
        onValueChanged(text_);
    }
    Refresh();
}

void InputField::Delete()
{
    std::string before = text_;
    if (caret_ != anchor_) {
        DeleteSelection();
    } else if (caret_ < characterCount()) {
        std::u32string characters = DecodeUtf8(text_);
        characters.erase(caret_, 1);
        text_ = EncodeUtf8(characters);
    }
    if (text_ != before && onValueChanged) {
        onValueChanged(text_);
    }
    Refresh();
}

void InputField::MoveCaret(int characters, bool extendSelection)
{
    caret_ = std::clamp(caret_ + characters, 0, characterCount());
    if (!extendSelection) {
        anchor_ = caret_;
    }
}

void InputField::MoveCaretToEnd(bool extendSelection)
{
    caret_ = characterCount();
    if (!extendSelection) {
        anchor_ = caret_;
    }
}

void InputField::SelectAll()
{
    anchor_ = 0;
    caret_ = characterCount();
}

void InputField::Focus()
{
    if (focused_) {
        return;
    }
    object().scene().SetFocusedField(this);
    focused_ = true;
    MoveCaretToEnd(false);
}

void InputField::Blur()
{
    if (!focused_) {
        return;
    }
    focused_ = false;
    // A field that has already taken the focus over keeps it.
    if (object().scene().focusedField() == this) {
        object().scene().SetFocusedField(nullptr);
    }
}

void InputField::Refresh()
{
    if (textComponent) {
        if (contentType == ContentType::Password) {
            std::string mask = EncodeUtf8(maskCharacter);
            std::string shown;
            // One mask per code point, so a two-byte character shows as one.
            for (int i = characterCount(); i > 0; --i) {
                shown += mask;
            }
            textComponent->text = shown;
        } else {
            textComponent->text = text_;
        }
        textComponent->wrap = false;
    }
    if (placeholder) {
        placeholder->object().SetActive(text_.empty());
    }
}

} // namespace wordvane::platform
