/*
 * Edits the text of a single-line input field. Text is stored as UTF-8, but caret_ and anchor_
 * count decoded characters, so each edit decodes, changes and encodes again. The selection lies
 * between the two, and equal values mean none. User edits end in TextEdited, which compares with
 * the text from before, reports a real change and refreshes the display.
 */
#include "platform/scene.h"

#include <algorithm>

namespace wordvane::platform {

namespace {

// Covers tab (0x09), line feed (0x0A) and delete (0x7F); the blank, 0x20, is the first character
// let through.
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
    // The caret goes to the end even when the text stays the same; the callback runs only on a
    // change, after text and caret are both in place.
    SetCaretAndAnchor(static_cast<int>(characters.size()), static_cast<int>(characters.size()));
    if (result != text_) {
        text_ = std::move(result);
        object().scene().ValuesChanged();
        if (onValueChanged) {
            onValueChanged(text_);
        }
    }
    Refresh();
}

// Works in either direction: caret 4 and anchor 1 erase three characters and leave both at 1. It
// doesn't call onValueChanged; the caller does so through TextEdited, so replacing a selection
// reports one change.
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
    object().scene().ValuesChanged();
}

void InputField::Insert(std::string_view utf8)
{
    std::string before = text_;
    // The selection goes first, which frees room under the limit. With a limit of 5 and "bc"
    // selected in "abcd", inserting "xyzw" gives "axyzd" with the caret at 4.
    DeleteSelection();
    std::u32string characters = DecodeUtf8(text_);
    for (char32_t c : DecodeUtf8(utf8)) {
        // A single line: line breaks and other control characters of a paste are dropped.
        if (IsControl(c)) {
            continue;
        }
        if (characterLimit > 0 && static_cast<int>(characters.size()) >= characterLimit) {
            break;
        }
        if (validator) {
            // The validator may swap the character for another, or return 0 to drop it and go on
            // with the next.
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
    TextEdited(before);
}

void InputField::Backspace()
{
    std::string before = text_;
    if (caret_ != anchor_) {
        DeleteSelection();
    } else if (caret_ > 0) {
        std::u32string characters = DecodeUtf8(text_);
        characters.erase(caret_ - 1, 1);
        text_ = EncodeUtf8(characters);
        SetCaretAndAnchor(caret_ - 1, caret_ - 1);
    }
    TextEdited(before);
}

void InputField::Delete()
{
    std::string before = text_;
    if (caret_ != anchor_) {
        DeleteSelection();
    } else if (caret_ < characterCount()) {
        // The caret stays put, as the following characters move up to it.
        std::u32string characters = DecodeUtf8(text_);
        characters.erase(caret_, 1);
        text_ = EncodeUtf8(characters);
    }
    TextEdited(before);
}

void InputField::TextEdited(const std::string& before)
{
    if (text_ != before) {
        object().scene().ValuesChanged();
        if (onValueChanged) {
            onValueChanged(text_);
        }
    }
    Refresh();
}

void InputField::SetCaretAndAnchor(int caret, int anchor)
{
    if (caret != caret_ || anchor != anchor_) {
        caret_ = caret;
        anchor_ = anchor;
        object().scene().ValuesChanged();
    }
}

void InputField::MoveCaret(int characters, bool extendSelection)
{
    const int caret = std::clamp(caret_ + characters, 0, characterCount());
    // Without extending, the anchor follows the caret and any selection collapses: caret 2 and
    // anchor 5 moved by 1 end with both at 3.
    SetCaretAndAnchor(caret, extendSelection ? anchor_ : caret);
}

void InputField::MoveCaretToEnd(bool extendSelection)
{
    const int caret = characterCount();
    SetCaretAndAnchor(caret, extendSelection ? anchor_ : caret);
}

void InputField::SelectAll()
{
    SetCaretAndAnchor(characterCount(), 0);
}

void InputField::Focus()
{
    // Focusing a field that already has the focus changes nothing, so its caret and selection
    // survive.
    if (focused_) {
        return;
    }
    object().scene().SetFocusedField(this);
    focused_ = true;
    object().scene().ValuesChanged();
    MoveCaretToEnd(false);
}

void InputField::Blur()
{
    if (!focused_) {
        return;
    }
    // Cleared before the scene is told, so a nested Blur would return at once.
    focused_ = false;
    object().scene().ValuesChanged();
    if (object().scene().focusedField() == this) {
        object().scene().SetFocusedField(nullptr);
    }
}

void InputField::Refresh()
{
    if (textComponent_) {
        if (contentType_ == ContentType::Password) {
            std::string mask = EncodeUtf8(maskCharacter_);
            std::string shown;
            // One mask per character, not per byte, so the shown length matches the caret's count.
            for (int i = characterCount(); i > 0; --i) {
                shown += mask;
            }
            textComponent_->SetText(std::move(shown));
        } else {
            textComponent_->SetText(text_);
        }
        textComponent_->SetWrap(false);
    }
    if (placeholder_) {
        // Depends on the real text, not on what is shown.
        placeholder_->object().SetActive(text_.empty());
    }
}

} // namespace wordvane::platform
