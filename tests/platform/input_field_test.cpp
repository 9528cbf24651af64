/*
 * Types, pastes and edits text in one input field through a headless driver, then compares the
 * field's stored text with what its text component shows. Keys and text go to the driver and reach
 * the field once it has focus, which the tests give it by a click or by Focus(). Lengths count in
 * characters rather than UTF-8 bytes, and the inputs mix both widths, so a slip into bytes would
 * show. The last test counts drawn pixels instead.
 */
#include "platform/headless_driver.h"
#include "support/headless_app.h"

#include <gtest/gtest.h>

using namespace wordvane::platform;
using namespace wordvane::test;

namespace {

// Refuses digits and turns 'x' into 'X', as a per-character check may.
char32_t NoDigits(char32_t c)
{
    if (c >= U'0' && c <= U'9') {
        // Zero refuses the character; another value is stored in its place.
        return 0;
    }
    return c == U'x' ? U'X' : c;
}

struct FieldRig {
    HeadlessDriver driver {400, 300};
    InputField* field = nullptr;
    FieldRig()
    {
        Object& canvas = AddCanvas(driver.scene());
        Object& box = AddBox(canvas, "Field", {0, 0}, {300, 40});
        box.AddComponent<Image>();
        field = &box.AddComponent<InputField>();
        Object& text = box.CreateChild("Text");
        text.rectTransform().StretchToParent();
        field->SetTextComponent(&text.AddComponent<Text>());
        Object& placeholder = box.CreateChild("Placeholder");
        placeholder.rectTransform().StretchToParent();
        field->SetPlaceholder(&placeholder.AddComponent<Text>());
        field->placeholder()->SetText("Name");
        driver.Step();
    }
};

} // namespace

TEST(InputField, LimitValidationAndMaskingCountCharactersForTypedAndPastedText)
{
    enum class Entry { Typed, Pasted, PasteKey };
    struct Case {
        const char* what;
        // Counted in characters, with 0 for no limit: "Приве" is 5 characters but 10 bytes.
        int limit;
        bool validate;
        bool password;
        std::string before;
        Entry entry;
        std::string input;
        std::string expected;
        // What the text component displays; it differs from expected for passwords, where each
        // character becomes one '*'.
        std::string shown;
    };
    // The validator runs before the limit counts: "1ж2ё3ю4я" with limit 3 loses its digits first
    // and gives "жёю", where cutting first would leave just "ж".
    const Case cases[] = {
        {"typed Cyrillic stops at the limit", 5, false, false, "", Entry::Typed, "Привет мир", "Приве",
            "Приве"},
        {"pasted accents stop at the limit", 3, false, false, "", Entry::Pasted, "ñáé€x", "ñáé", "ñáé"},
        {"paste fills what is left", 4, false, false, "ab", Entry::PasteKey, "cdef", "abcd", "abcd"},
        {"typed digits are refused", 0, true, false, "", Entry::Typed, "a1б2x", "aбX", "aбX"},
        {"pasted digits are refused before the limit counts", 3, true, false, "", Entry::Pasted, "1ж2ё3ю4я",
            "жёю", "жёю"},
        {"line breaks of a paste are dropped", 0, false, false, "", Entry::Pasted, "one\ntwo\r\n", "onetwo",
            "onetwo"},
        {"password shows one mask per character", 0, false, true, "", Entry::Typed, "пароль", "пароль",
            "******"},
        {"password with limit and paste", 4, false, true, "", Entry::PasteKey, "ßßßßßß", "ßßßß", "****"},
    };
    for (const Case& c : cases) {
        FieldRig rig;
        rig.field->characterLimit = c.limit;
        rig.field->SetContentType(c.password ? ContentType::Password : ContentType::Standard);
        if (c.validate) {
            rig.field->validator = NoDigits;
        }
        rig.field->SetText(c.before);
        ASSERT_TRUE(rig.driver.Click("Canvas/Field").found) << c.what;
        ASSERT_TRUE(rig.field->focused()) << c.what;
        switch (c.entry) {
        case Entry::Typed:
            // One character per event, as a keyboard delivers them.
            for (char32_t ch : DecodeUtf8(c.input)) {
                rig.driver.Type(EncodeUtf8(ch));
            }
            break;
        case Entry::Pasted:
            rig.driver.Paste(c.input);
            break;
        case Entry::PasteKey:
            // The clipboard belongs to no rig, so it is filled right before the key that reads it.
            Input::SetClipboardText(c.input);
            rig.driver.PressKey(Key::Paste);
            break;
        }
        EXPECT_EQ(rig.field->text(), c.expected) << c.what;
        EXPECT_EQ(rig.field->textComponent()->text(), c.shown) << c.what;
        EXPECT_FALSE(rig.field->placeholder()->object().activeSelf()) << c.what;
    }
}

TEST(InputField, EditingKeysWorkOnWholeCharacters)
{
    FieldRig rig;
    rig.driver.Click("Canvas/Field");
    rig.driver.Type("жёя");
    rig.driver.PressKey(Key::Backspace);
    EXPECT_EQ(rig.field->text(), "жё");
    // The caret now stands between the two letters, so the next one lands in the middle; a step by
    // bytes would split "ё".
    rig.driver.PressKey(Key::Left);
    rig.driver.Type("X");
    EXPECT_EQ(rig.field->text(), "жXё");
    rig.driver.PressKey(Key::Home);
    rig.driver.PressKey(Key::Delete);
    EXPECT_EQ(rig.field->text(), "Xё");
    // The true makes Right extend a selection from the caret, here over "X", which the next typed
    // character replaces.
    rig.driver.PressKey(Key::Right, true);
    rig.driver.Type("ü");
    EXPECT_EQ(rig.field->text(), "üё") << "typing replaces the selection";
    rig.driver.PressKey(Key::SelectAll);
    rig.driver.PressKey(Key::Backspace);
    EXPECT_EQ(rig.field->text(), "");
    EXPECT_TRUE(rig.field->placeholder()->object().activeSelf());
}

TEST(InputField, OnlyTheFocusedFieldTakesText)
{
    FieldRig rig;
    rig.driver.Type("lost");
    EXPECT_EQ(rig.field->text(), "");
    rig.driver.Click("Canvas/Field");
    rig.driver.Type("kept");
    rig.driver.ClickAt({0, 120}); // outside the field
    EXPECT_FALSE(rig.field->focused());
    rig.driver.Type("lost");
    EXPECT_EQ(rig.field->text(), "kept");

    // A program may set any text, but the limit still holds.
    rig.field->characterLimit = 2;
    // The field has no focus at this point; SetText works regardless, and 2 keeps two characters,
    // which are four bytes.
    rig.field->SetText("Ёжик");
    EXPECT_EQ(rig.field->text(), "Ёж");
}

TEST(InputField, SelectedTextIsDrawnOverItsSelectionInItsOwnColour)
{
    FieldRig rig;
    rig.field->textComponent()->SetColor({0, 0, 0, 1});
    rig.field->textComponent()->SetFontSize(28);
    rig.field->SetSelectionColor({0.2f, 0.4f, 1, 1});
    rig.field->object().GetComponent<Image>()->SetColor({1, 1, 1, 1});
    rig.field->Focus();
    rig.driver.Type("WWWWWW");
    rig.field->SelectAll();
    // The selection was made after the last frame, so another must be drawn before pixels are
    // read.
    rig.driver.Step();
    auto selection = [](Rgba c) { return Near(c, {51, 102, 255, 255}, 12); };
    // Blue may reach 80 because the letters lie on blue: a pixel four fifths black over it is
    // about (10, 20, 51) and still counts as ink.
    auto ink = [](Rgba c) { return c.r < 40 && c.g < 40 && c.b < 80; };
    // Across the selected text: the selection colour shows, and the letters on it.
    const int selected = CountCanvasPixels(rig.driver.runtime(), selection, -150, -20, 150, 20);
    // If the selection were painted over the text, the first count would still pass and this one
    // would fail.
    const int letters = CountCanvasPixels(rig.driver.runtime(), ink, -150, -20, 150, 20);
    EXPECT_GT(selected, 500) << "no selection drawn";
    EXPECT_GT(letters, 100) << "the selection covers the letters";
}
