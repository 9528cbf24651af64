/*
 * Checks the size, colour, text and click behaviour of the menu widgets, alone and as rows of an
 * open menu. The Widgets fixture works on a started controller and instantiates templates under
 * its menu root; a Create call fills and styles an instance, then an Update call sizes it, with
 * width 0 meaning fit to content. The Selector fixture adds an open menu and one row whose action
 * function holds the current value. The row tests append to the controller's menuItems first,
 * because the row builders take an index into that list. The last test lays out a full sample per
 * skin and screen shape, saves pictures and reads pixels back.
 */
#include "platform/font_library.h"
#include "platform/headless_driver.h"
#include "platform/render.h"
#include "support/headless_app.h"
#include "ui_rig.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace wordvane {
namespace {

using platform::Object;
using platform::Text;
using testing::UiRig;

// These numbers index app.buttonStyles, so reordering that table changes which style each test
// measures.
constexpr int kMenuButtonStyle = 11; // padding (0.5, 0.5)
constexpr int kMenuTextStyle = 14;
constexpr int kSelectTitleStyle = 15;
constexpr int kSelectArrowStyle = 16;
constexpr int kMenuEditStyle = 24;

// The member order matters: app is bound from rig, and u is read through app. u is a copy taken at
// construction, so a test that changed the screen size or scale would have to read baseUnit again.
struct Widgets : ::testing::Test {
    UiRig rig;
    main& app = rig.app();
    float u = app.baseUnit;

    // Gives the caller a fresh instance of the template under the menu root, so widgets made in
    // one test do not share text or listeners.
    Object& Make(const platform::Template* source)
    {
        return rig.scene.Instantiate(*source, app.interfaceMenuObj);
    }
};

// Width 0 asks the button to fit its text. With a unit of 64.8 the style's padding of 0.5 adds
// 32.4 pixels in total on each axis, and the text rectangle itself must match the preferred size
// exactly.
TEST_F(Widgets, ButtonAtWidthZeroIsItsTextPlusThePadding)
{
    // Pins the unit first, because the font size of 64 expected below is the whole part of 64.8
    // and holds only for this screen and scale.
    ASSERT_FLOAT_EQ(u, 64.8f);
    Object& button = Make(app.uiButtonPrefab);
    app.UIButtonCreate(button, "Settings", kMenuButtonStyle, nullptr);
    platform::RectTransform& rect = app.UIButtonUpdate(button, kMenuButtonStyle, 0);
    Text* text = button.Child("Text")->GetComponent<Text>();
    EXPECT_EQ(text->fontSize(), 64);
    const platform::Vec2 textSize = text->rectTransform().size();
    EXPECT_GT(textSize.x, 0);
    EXPECT_FLOAT_EQ(textSize.x, text->preferredWidth());
    EXPECT_FLOAT_EQ(textSize.y, text->preferredHeight());
    EXPECT_EQ(text->Lines().size(), 1u);
    EXPECT_FLOAT_EQ(rect.size().x, textSize.x + 0.5f * u);
    EXPECT_FLOAT_EQ(rect.size().y, textSize.y + 0.5f * u);
}

// A positive width is the outer width of the button. At 300 the text is left with 300 - 32.4 =
// 267.6 pixels, and a long label has to grow in height instead of widening the button.
TEST_F(Widgets, ButtonAtAGivenWidthKeepsItWhateverItsText)
{
    for (const char* words : {"Go", "A much longer label that cannot fit into three hundred pixels"}) {
        Object& button = Make(app.uiButtonPrefab);
        app.UIButtonCreate(button, words, kMenuButtonStyle, nullptr);
        platform::RectTransform& rect = app.UIButtonUpdate(button, kMenuButtonStyle, 300);
        Text* text = button.Child("Text")->GetComponent<Text>();
        EXPECT_FLOAT_EQ(rect.size().x, 300) << words;
        EXPECT_FLOAT_EQ(text->rectTransform().size().x, 300 - 0.5f * u) << words;
        // The height follows the wrapping at that width.
        EXPECT_FLOAT_EQ(rect.size().y, text->preferredHeight() + 0.5f * u) << words;
        // The length test only tells the two labels apart: "Go" has 2 characters and must stay on
        // one line, the long label must wrap.
        EXPECT_EQ(text->Lines().size() > 1, std::string(words).size() > 2) << words;
    }
}

// Calling create again on the same object must restyle it and swap the listener, since a button
// that kept both would run two actions per click.
TEST_F(Widgets, ButtonCreateStylesTheTextAndReplacesTheAction)
{
    Object& button = Make(app.uiButtonPrefab);
    int first = 0, second = 0;
    app.UIButtonCreate(button, "One", 1, [&first] { ++first; });
    app.UIButtonCreate(button, "Two", 1, [&second] { ++second; });
    button.GetComponent<platform::Button>()->Click();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The text component is fetched once and read after the later create calls too, which works
    // because they restyle the same component.
    Text* text = button.Child("Text")->GetComponent<Text>();
    EXPECT_EQ(text->text(), "Two");
    EXPECT_EQ(text->color(), app.buttonStyles[1].fontColor);
    EXPECT_EQ(button.GetComponent<platform::Image>()->color(), main::HexToColor("eeeeee"));
    EXPECT_EQ(text->alignment(), platform::TextAlignment::MiddleCenter);

    // Without an action the button is inert; bold and left alignment come from the style.
    app.UIButtonCreate(button, "Three", 23, nullptr);
    // A null action has to remove the listener left by the call before, so the count drops to zero
    // and does not stay at one.
    EXPECT_EQ(button.GetComponent<platform::Button>()->listenerCount(), 0u);
    EXPECT_EQ(text->fontStyle(), platform::FontStyle::Bold);
    app.UIButtonCreate(button, "Four", 22, nullptr);
    EXPECT_EQ(text->fontStyle(), platform::FontStyle::Normal);
    EXPECT_EQ(text->alignment(), platform::TextAlignment::MiddleLeft);
}

// A text at a given width reports that width less its padding, 400 - 32.4 = 367.6, unlike a
// button, which keeps the full width. At width 0 the padding is added to the preferred width
// instead.
TEST_F(Widgets, TextWrapsAtAGivenWidthAndFitsItsContentOtherwise)
{
    Object& label = Make(app.uiTextPrefab);
    Text& text = app.UITextCreate(label, "The quick brown fox jumps over the lazy dog twice", kMenuTextStyle);
    EXPECT_EQ(text.color(), app.buttonStyles[kMenuTextStyle].fontColor);
    platform::RectTransform& rect = app.UITextUpdate(label, kMenuTextStyle, 400);
    const float width = 400 - 0.5f * u;
    EXPECT_FLOAT_EQ(rect.size().x, width);
    // Measured at the final width, then the padding added below.
    rect.SetSize({width, rect.size().y});
    // The line count is taken from the wrapping instead of being fixed, so the height check holds
    // for other font metrics as long as the sentence needs three lines or more.
    const size_t lines = text.Lines().size();
    EXPECT_GE(lines, 3u);
    const float lineHeight = rig.scene.fonts().LineHeight(text.fontStyle(), text.fontSize());
    EXPECT_NEAR(rect.size().y, lineHeight * static_cast<float>(lines) + 0.5f * u, 0.01f);

    // Reuses the label that was wrapped above, so the fit has to drop the earlier width and line
    // count as well.
    app.UITextCreate(label, "Short", kMenuTextStyle);
    platform::RectTransform& fitted = app.UITextUpdate(label, kMenuTextStyle, 0);
    EXPECT_FLOAT_EQ(fitted.size().x, text.preferredWidth() + 0.5f * u);
    EXPECT_FLOAT_EQ(fitted.size().y, lineHeight + 0.5f * u);
}

// Covers the two optional arguments of the picture button, which behave differently: a null
// picture keeps the current one, while a null action clears the current one.
TEST_F(Widgets, PictureButtonSizesItselfAndItsPicture)
{
    Object& button = Make(app.uiButtonImagePrefab);
    auto picture = platform::Picture::Solid(8, 8, {1, 1, 1, 1});
    int clicks = 0;
    app.UIButtonImageCreate(
        button, {1, 0, 0, 1}, [&clicks] { ++clicks; }, picture);
    platform::Image* image = button.Child("Image")->GetComponent<platform::Image>();
    EXPECT_EQ(image->picture(), picture);
    EXPECT_EQ(image->color(), (platform::Color {1, 0, 0, 1}));
    // No picture given: the one it has stays.
    app.UIButtonImageCreate(button, {0, 1, 0, 1}, nullptr, nullptr);
    EXPECT_EQ(image->picture(), picture);
    // The counting action was replaced by null in the second create call, so this click must leave
    // the counter at zero.
    button.GetComponent<platform::Button>()->Click();
    EXPECT_EQ(clicks, 0);

    // The first two numbers are the size of the button and the last two the size of the picture
    // inside it.
    platform::RectTransform& rect = app.UIButtonImageUpdate(button, {120, 90, 40, 30});
    EXPECT_EQ(rect.size(), (platform::Vec2 {120, 90}));
    EXPECT_EQ(image->rectTransform().size(), (platform::Vec2 {40, 30}));
}

// The validator returns the character itself to accept it and 0 to reject it. Kind 101 takes
// letters, digits and the space; kind 103 swaps the space for the underscore, hyphen, dot and at
// sign.
TEST(UIEditValidate, NameAndLoginFieldsAcceptTheirCharacters)
{
    struct Case {
        char32_t c;
        bool name, login;
    };
    const Case cases[] = {
        {U'a', true, true}, {U'Z', true, true}, {U'ä', true, true}, {U'ж', true, true}, {U'7', true, true},
        {U' ', true, false}, {U'_', false, true}, {U'!', false, false}, {U'-', false, true},
        {U'.', false, true}, {U'@', false, true}, {U'+', false, false}, {U'/', false, false},
        {U'\u0301', true, true}, // a combining accent counts as a word character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(main::UIEditValidate(c.c, 101), c.name ? c.c : 0) << static_cast<int>(c.c);
        EXPECT_EQ(main::UIEditValidate(c.c, 103), c.login ? c.c : 0) << static_cast<int>(c.c);
        // Kind 104 does not filter the samples: even the characters refused by both other kinds,
        // such as the exclamation mark, come back unchanged.
        EXPECT_EQ(main::UIEditValidate(c.c, 104), c.c) << static_cast<int>(c.c);
    }
}

// The last two arguments of UIEditCreate are the character limit and the kind; the kind selects
// the filter and whether the shown text is masked.
TEST_F(Widgets, EditFieldsFilterMaskAndColourByKind)
{
    Object& name = Make(app.uiEditPrefab);
    app.UIEditCreate(name, "", kMenuEditStyle, "Name", 15, 101);
    auto* field = name.GetComponent<platform::InputField>();
    field->Insert("Anna_Maria! Jörg");
    EXPECT_EQ(field->text(), "AnnaMaria Jörg");
    // After filtering, "AnnaMaria Jörg" has 14 characters, so just one of the ten inserted fits
    // under the limit of 15. The count is in characters, not bytes; the ö takes two bytes in
    // UTF-8.
    field->Insert("xxxxxxxxxx");
    EXPECT_EQ(field->characterCount(), 15);

    // The edit field gives the style's Ok and Fail colours other roles: fontColorOk colours the
    // caret, bgColorOk the selection and fontColorFail the placeholder, while bgColor goes to the
    // underline.
    const main::buttonStyle s = app.buttonStyles[kMenuEditStyle];
    EXPECT_EQ(field->caretColor(), s.fontColorOk);
    EXPECT_EQ(field->selectionColor(), s.bgColorOk);
    EXPECT_EQ(field->textComponent()->color(), s.fontColor);
    EXPECT_EQ(field->placeholder()->color(), s.fontColorFail);
    EXPECT_EQ(field->placeholder()->text(), "Name");
    EXPECT_EQ(name.Child("Bottom")->GetComponent<platform::Image>()->color(), s.bgColor);

    Object& login = Make(app.uiEditPrefab);
    app.UIEditCreate(login, "me", kMenuEditStyle, "Login", 50, 103);
    auto* loginField = login.GetComponent<platform::InputField>();
    // The insertion lands after the initial "me", and only the space is dropped, which joins
    // "example" and "x_y-z".
    loginField->Insert("@mail.example x_y-z");
    EXPECT_EQ(loginField->text(), "me@mail.examplex_y-z");

    Object& password = Make(app.uiEditPrefab);
    app.UIEditCreate(password, "", kMenuEditStyle, "Password", 15, 102);
    auto* passwordField = password.GetComponent<platform::InputField>();
    // Kind 102 keeps the space and the exclamation mark. The field's text stays readable to the
    // program, while the text component shows one asterisk per character.
    passwordField->Insert("a b!");
    EXPECT_EQ(passwordField->text(), "a b!");
    EXPECT_EQ(passwordField->textComponent()->text(), "****");

    // Typed text starts as given, cut to the limit.
    Object& plain = Make(app.uiEditPrefab);
    app.UIEditCreate(plain, "abcdef", kMenuEditStyle, "", 4, 0);
    EXPECT_EQ(plain.GetComponent<platform::InputField>()->text(), "abcd");
}

// The field is empty here, so its height cannot come from its content: it is one line of the font
// plus 0.5 of a unit, and the given width is kept whole.
TEST_F(Widgets, EditFieldHeightIsOneLinePlusPaddingWithAThinUnderline)
{
    Object& edit = Make(app.uiEditPrefab);
    app.UIEditCreate(edit, "", kMenuEditStyle, "Your name", 15, 101);
    platform::RectTransform& rect = app.UIEditUpdate(edit, kMenuEditStyle, 500);
    auto* field = edit.GetComponent<platform::InputField>();
    const float line = rig.scene.fonts().LineHeight(platform::FontStyle::Normal, 64);
    EXPECT_EQ(field->textComponent()->fontSize(), 64);
    EXPECT_EQ(field->placeholder()->fontSize(), 64);
    EXPECT_EQ(field->textComponent()->text(), "");
    EXPECT_FLOAT_EQ(rect.size().x, 500);
    EXPECT_FLOAT_EQ(rect.size().y, 0.5f * u + line);
    // The underline is a twentieth of the line height, rounded up so that it never falls below one
    // pixel; a line of 76 pixels would give 3.8 and so 4. The caret uses the same thickness.
    const float thickness = std::ceil(line * 0.05f);
    EXPECT_FLOAT_EQ(edit.Child("Bottom")->rectTransform().size().y, thickness);
    EXPECT_FLOAT_EQ(field->caretWidth(), thickness);
    // The text sits inside the field, half the vertical padding in from each side.
    EXPECT_FLOAT_EQ(field->textComponent()->rectTransform().offsetMin().x, 0.25f * u);
    // A negative offsetMax pulls the right or top edge inwards, so 16.2 pixels are left free on
    // the right, the same as on the left.
    EXPECT_FLOAT_EQ(field->textComponent()->rectTransform().offsetMax().x, -0.25f * u);
    EXPECT_FLOAT_EQ(field->placeholder()->rectTransform().offsetMax().y, -0.15f * u);

    // Width 0 fits the field to the text it holds, so the text is set before the update that
    // measures it.
    field->SetText("Anna");
    platform::RectTransform& fitted = app.UIEditUpdate(edit, kMenuEditStyle, 0);
    EXPECT_FLOAT_EQ(fitted.size().x, 0.5f * u + field->textComponent()->preferredWidth());
    EXPECT_EQ(field->textComponent()->text(), "Anna");
}

// Each builder receives the index of a row already in menuItems. It names the object after that
// index, pins it to the top left corner of the content and writes style, width and position back
// into the row.
TEST_F(Widgets, RowBuildersNameAnchorAndRecordTheirRows)
{
    Object& content = rig.OpenMenu(130);
    // The first argument is the row type, matching the builder used below: 0 for a button, 1 for a
    // text, 3 for a picture and 4 for an edit field. Type 2 is the selector.
    int button = rig.AddRow(0, 1, 1);
    int text = rig.AddRow(1, 0, 1);
    int image = rig.AddRow(3, 0, 1);
    int edit = rig.AddRow(4, 0, 1, {1, 1.85f});
    int clicks = 0;
    // The last two arguments of the row builders are the width and the position; here 2 and 1,
    // which are read back from the row below.
    Object* b = app.ItemButtonCreate(
        content, "Save", kMenuButtonStyle, button, [&clicks] { ++clicks; }, 2, 1);
    Object* t = app.ItemTextCreate(content, "Label", kMenuTextStyle, text, 1, 0);
    auto arrow = platform::Picture::Solid(4, 4, {1, 1, 1, 1});
    Object* i = app.ItemImageCreate(content, arrow, 18, image, nullptr, 0, 2);
    Object* e = app.ItemEditCreate(content, "Anna", kMenuEditStyle, edit, "Name", 15, 101, 2, 0);
    ASSERT_TRUE(b && t && i && e);

    // The name "Item_<index>" ties an object to its row, and the shared anchor (0, 1) makes row
    // positions count from the top left corner.
    for (auto [object, id] : {std::pair {b, button}, {t, text}, {i, image}, {e, edit}}) {
        EXPECT_EQ(object->name(), "Item_" + std::to_string(id));
        EXPECT_EQ(object->parent(), &content);
        EXPECT_EQ(object->rectTransform().anchorMin(), (platform::Vec2 {0, 1}));
        EXPECT_EQ(object->rectTransform().anchorMax(), (platform::Vec2 {0, 1}));
    }
    const auto& rows = app.menuItems;
    EXPECT_EQ(rows[button].style, kMenuButtonStyle);
    EXPECT_EQ(rows[button].width, 2);
    EXPECT_EQ(rows[button].pos, 1);
    // The column and the padding were set when the row was appended, and the builder has to leave
    // them as they are.
    EXPECT_EQ(rows[button].col, 1);
    EXPECT_EQ(rows[image].pos, 2);
    EXPECT_EQ(rows[edit].padding, (platform::Vec2 {1, 1.85f}));
    b->GetComponent<platform::Button>()->Click();
    EXPECT_EQ(clicks, 1);
    platform::Image* picture = i->Child("Image")->GetComponent<platform::Image>();
    EXPECT_EQ(picture->picture(), arrow);
    EXPECT_EQ(picture->color(), app.buttonStyles[18].fontColor);
    EXPECT_EQ(e->GetComponent<platform::InputField>()->text(), "Anna");
}

// A settings-like selector over three options of different lengths.
struct Selector : Widgets {
    // The selected position, from 0 to 2. The row's action captures this fixture and changes it,
    // so tests can set it directly or through clicks.
    int value = 0;
    int id = 0;
    Object* selector = nullptr;

    void SetUp() override
    {
        // Thirty entries make the phrase numbers 20 to 24 valid indexes for this fixture and its
        // tests.
        app.phrasesInterface.assign(30, "");
        app.phrasesInterface[20] = "Short";
        app.phrasesInterface[21] = "Medium length";
        app.phrasesInterface[22] = "Longest option";
        Object& content = rig.OpenMenu(130);
        id = rig.AddRow(2, 3, 1);
        // Without names, the items are phrase numbers that supply the labels, and the action's
        // result is a position in this list: 1 shows phrase 21.
        app.menuItems[id].items = {20, 21, 22};
        // The argument says what to do before reporting the value: 1 steps forward and wraps from
        // 2 to 0, 2 steps back and stops at 0, 3 steps forward and stops at 2. Any other number,
        // such as 0, only reads.
        app.menuItems[id].actionFun = [this](int act) {
            if (act == 1) {
                value = value >= 2 ? 0 : value + 1;
            } else if (act == 2) {
                value = std::max(value - 1, 0);
            } else if (act == 3) {
                value = std::min(value + 1, 2);
            }
            return value;
        };
        selector = app.ItemSelectCreate(content, kSelectTitleStyle, id, 0, 0);
        ASSERT_NE(selector, nullptr);
    }
    std::string Shown() const { return selector->Find("Title/Text")->GetComponent<Text>()->text(); }
    platform::Color Arrow(const char* side) const
    {
        return selector->Find(std::string(side) + "/Image")->GetComponent<platform::Image>()->color();
    }
};

// The width must come from the widest option and not from the one shown, otherwise the arrows
// would move under the finger at each step.
TEST_F(Selector, KeepsOneWidthAcrossOptionsAndColoursItsEndArrows)
{
    const main::buttonStyle arrow = app.buttonStyles[kSelectArrowStyle];
    struct Case {
        int value;
        const char* label;
        bool leftOff, rightOff;
    };
    const Case cases[] = {{0, "Short", true, false}, {1, "Medium length", false, false},
        {2, "Longest option", false, true}};
    float width = -1;
    for (const Case& c : cases) {
        // Sets the value behind the widget's back; the call with action 0 then only refreshes
        // label, arrows and size.
        value = c.value;
        platform::RectTransform* rect = app.ItemSelectAction(id, 0);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(Shown(), c.label);
        // The negative start value marks the first pass, whose width becomes the reference for the
        // other options.
        if (width < 0) {
            width = rect->size().x;
        }
        EXPECT_FLOAT_EQ(rect->size().x, width) << c.label;
        EXPECT_EQ(Arrow("Left"), c.leftOff ? arrow.fontColorFail : arrow.fontColor) << c.label;
        EXPECT_EQ(Arrow("Right"), c.rightOff ? arrow.fontColorFail : arrow.fontColor) << c.label;
    }

    // Title: the widest label plus the padding; arrows: one unit plus their padding.
    Text* title = selector->Find("Title/Text")->GetComponent<Text>();
    // Measures with the real title component so that font and size agree. This overwrites the
    // shown label, so it comes after the label checks.
    float widest = 0;
    for (const Case& c : cases) {
        title->SetText(c.label);
        widest = std::max(widest, title->preferredWidth());
    }
    const platform::Vec2 arrowSize = selector->Child("Right")->rectTransform().size();
    // With a unit of 64.8 an arrow is 64.8 + 97.2 = 162 pixels wide, so both arrows add 324 to the
    // title's width.
    EXPECT_FLOAT_EQ(arrowSize.x, u + 1.5f * u);
    EXPECT_FLOAT_EQ(arrowSize.y, u + 0.5f * u);
    EXPECT_FLOAT_EQ(selector->Find("Right/Image")->rectTransform().size().x, u);
    EXPECT_NEAR(width, widest + 0.5f * u + 2 * arrowSize.x, 0.01f);
    EXPECT_FLOAT_EQ(selector->rectTransform().size().y, selector->Child("Title")->rectTransform().size().y);
}

// Each selector of a menu is as wide as its own widest option: a selector of short options beside
// one of long options stays narrow.
TEST_F(Selector, EachSelectorOfAMenuTakesItsOwnWidestOption)
{
    // Phrases 23 and 24 exist as empty slots from SetUp and get their labels before the second
    // selector is built.
    app.phrasesInterface[23] = "A";
    app.phrasesInterface[24] = "B";
    const int other = rig.AddRow(2, 3, 1);
    app.menuItems[other].items = {23, 24};
    app.menuItems[other].actionFun = [](int) { return 0; };
    Object* content = app.MenuItemsContent();
    ASSERT_NE(content, nullptr);
    Object* second = app.ItemSelectCreate(*content, kSelectTitleStyle, other, 0, 0);
    ASSERT_NE(second, nullptr);
    // Both widths are stored as numbers before the second title is reused below as a measuring
    // tool.
    const float first = app.ItemSelectAction(id, 0)->size().x;
    const float narrow = app.ItemSelectAction(other, 0)->size().x;

    Text* title = second->Find("Title/Text")->GetComponent<Text>();
    title->SetText("B");
    const float widestShort = title->preferredWidth();
    float widestLong = 0;
    for (const char* label : {"Short", "Medium length", "Longest option"}) {
        title->SetText(label);
        widestLong = std::max(widestLong, title->preferredWidth());
    }
    // The title now holds "A" while widestShort was measured with "B", so the maximum in the next
    // check covers both short options.
    title->SetText("A");
    const float arrows = 2 * second->Child("Right")->rectTransform().size().x;
    EXPECT_NEAR(narrow, std::max(widestShort, title->preferredWidth()) + 0.5f * u + arrows, 0.01f);
    EXPECT_NEAR(first, widestLong + 0.5f * u + arrows, 0.01f);
    EXPECT_LT(narrow, first);
}

// The right arrow sends action 3, the left arrow 2 and the title 1. Two right clicks go from 0 to
// 2, a third stays there, a title click wraps to 0, and a left click stays at 0.
TEST_F(Selector, ArrowsAndTitleStepTheValueAndStopAtTheEnds)
{
    app.ItemSelectAction(id, 0);
    selector->Child("Right")->GetComponent<platform::Button>()->Click();
    selector->Child("Right")->GetComponent<platform::Button>()->Click();
    EXPECT_EQ(value, 2);
    selector->Child("Right")->GetComponent<platform::Button>()->Click();
    EXPECT_EQ(value, 2);
    EXPECT_EQ(Shown(), "Longest option");
    selector->Child("Title")->GetComponent<platform::Button>()->Click();
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Shown(), "Short");
    selector->Child("Left")->GetComponent<platform::Button>()->Click();
    EXPECT_EQ(value, 0);
}

// With names given, the action returns an identifier that is looked up in items: 7 is the second
// entry, hence "Boris".
TEST_F(Selector, IdentifiersPickTheirLabelsAndAnUnknownOneShowsTheFirst)
{
    app.menuItems[id].items = {4, 7, 9};
    app.menuItems[id].names = {"Anna", "Boris", "Clara"};
    app.menuItems[id].actionFun = [](int) { return 7; };
    app.ItemSelectAction(id, 0);
    EXPECT_EQ(Shown(), "Boris");
    EXPECT_EQ(Arrow("Left"), app.buttonStyles[kSelectArrowStyle].fontColor);
    // 5 is not among 4, 7 and 9, so the selector falls back to the first entry, and its left arrow
    // takes the colour of a reached end.
    app.menuItems[id].actionFun = [](int) { return 5; };
    app.ItemSelectAction(id, 0);
    EXPECT_EQ(Shown(), "Anna");
    EXPECT_EQ(Arrow("Left"), app.buttonStyles[kSelectArrowStyle].fontColorFail);
}

// Draws a sample of styled menu widgets in each skin and saves them as PNG pictures: into
// $WORDVANE_UI_SHOTS when set (for a person to look at), else into a temporary folder.
TEST(WidgetScreenshots, DrawStyledWidgetsInBothSkins)
{
    test::TempDir temp;
    const char* wanted = std::getenv("WORDVANE_UI_SHOTS");
    // A variable that is set but empty counts as unset.
    const std::string folder = wanted && *wanted ? wanted : temp.path();
    std::filesystem::create_directories(folder);
    const std::string resources = platform::Resources::FindRoot();

    struct Shot {
        int width, height, skin;
    };
    for (const Shot shot : {Shot {540, 960, 0}, Shot {540, 960, 1}, Shot {960, 540, 0}, Shot {960, 540, 1}}) {
        const int skinIndex = shot.skin;
        platform::HeadlessDriver driver(shot.width, shot.height);
        ASSERT_TRUE(driver.ok()) << driver.error();
        platform::Scene& scene = driver.scene();
        BuildCanvas(scene);
        auto store = platform::SettingsStore::OpenInMemory();
        Services services;
        services.store = store.get();
        services.clock = &driver.runtime().clock();
        main& app = AddController(scene, services);
        app.Start();
        // The sample is built by hand; the state machine stays out of the way.
        app.object().SetActive(false);
        AttachWidgetTemplates(app, resources);
        // The skin number has to be set before CurrentSkin is called, because the colours and
        // styles used below are a copy taken there.
        app.gameSkin = skinIndex;
        // The smallest scale, so that the whole sample fits on the screen.
        app.gameScale = 0;
        app.phrasesInterface.assign(30, "");
        app.phrasesInterface[10] = "Light";
        app.phrasesInterface[11] = "Dark";
        app.phrasesInterface[20] = "8 questions";
        app.phrasesInterface[21] = "15 questions";
        app.phrasesInterface[22] = "30 questions";

        const main::screenSkin skin = app.CurrentSkin();
        app.stateMenu = 130;
        app.ScreenInit();
        app.InterfaceSwitch();
        Object& layer = app.interfaceMenuObj->CreateChild("Menu_130");
        layer.rectTransform().StretchToParent();
        Object& area = layer.CreateChild("Area");
        area.rectTransform().StretchToParent();
        Object& panel = area.CreateChild("Bg");
        panel.rectTransform().StretchToParent();
        panel.AddComponent<platform::Image>().SetColor(skin.menuColorBg);
        Object& items = area.CreateChild("ItemsArea");
        platform::ScrollView::Build(items);
        items.rectTransform().StretchToParent();
        // Lowers the top edge by two units, which leaves a strip of plain panel above the rows;
        // the corner pixel is read from it later.
        items.rectTransform().SetOffsetMax({0, -2 * app.baseUnit});
        // Read after the offsets are set, since the stretched area's height depends on them.
        app.screenAreasMenu[4].w = items.rectTransform().size().y;
        Object& content = *items.Find("Viewport/Content");

        // Appends a row and returns its index. The gap scales only the vertical margin, so 2
        // doubles the space and 1 keeps the skin's own. Used as an argument, it runs before the
        // builder's body, so the row exists when the builder needs it.
        auto add = [&app, &skin](int type, int col, int align, float gap = 1) {
            main::menuItem row;
            row.type = type;
            row.col = col;
            row.align = align;
            row.padding = {skin.menuItemMargin.x, skin.menuItemMargin.y * gap};
            app.menuItems.push_back(row);
            return static_cast<int>(app.menuItems.size()) - 1;
        };
        auto selector = [&](std::vector<int> options) {
            int id = add(2, 3, 1);
            app.menuItems[id].items = std::move(options);
            // A constant position of 1 shows the second option of each selector, "Dark" and "15
            // questions".
            app.menuItems[id].actionFun = [](int) { return 1; };
            app.ItemSelectCreate(content, skin.menuSelectTitleStyle, id, 0, 0);
        };
        app.ItemTextCreate(content, "Settings sample", skin.messageTitleStyle, add(1, 0, 1), 0, 0);
        app.ItemTextCreate(content, "Theme", skin.menuTextStyle, add(1, 1, 1, 2), 0, 0);
        selector({10, 11});
        app.ItemTextCreate(content, "Lesson", skin.menuTextStyle, add(1, 1, 1), 0, 0);
        selector({20, 21, 22});
        app.ItemButtonCreate(content, "Profiles", skin.menuButtonStyle, add(0, 0, 1, 2), nullptr, 0, 0);
        app.ItemButtonCreate(
            content, "Delete profile", skin.menuButtonInactiveStyle, add(0, 0, 1), nullptr, 0, 0);
        app.ItemEditCreate(content, "", skin.menuEditStyle, add(4, 0, 1, 2), "Profile name", 15, 101, 2, 0);
        app.ItemEditCreate(
            content, "learner@example.org", skin.menuEditStyle, add(4, 0, 1, 2), "Login", 50, 103, 2, 0);
        app.ItemImageCreate(content, platform::Picture::Load(resources + "/Pictures/iconDown.svg"),
            skin.menuImageDownStyle, add(3, 0, 1, 1.5f), nullptr, 0, 0);
        app.ItemTextCreate(content,
            "A longer message text wraps at the full width of the area, as the about and "
            "information pages show it.",
            skin.messageTextStyle, add(1, 0, 0), 1, 0);
        app.ItemButtonCreate(content, "Answer", skin.gameButtonAnswerStyle, add(0, 0, 1, 2), nullptr, 2, 0);
        // The index is kept so that the button can be found by its name after the layout.
        int last = add(0, 0, 1);
        app.ItemButtonCreate(content, "Continue", skin.resultButtonContinueStyle, last, nullptr, 1, 2);
        // Lays out the rows once all of them exist; the driver's step comes after it, so that the
        // saved picture has the final positions.
        app.ItemsAreaUpdate();
        driver.Step();

        const std::string path = folder + "/widgets_skin" + std::to_string(skinIndex) + "_"
            + std::to_string(shot.width) + "x" + std::to_string(shot.height) + ".png";
        ASSERT_TRUE(driver.SaveScreenshot(path)) << path;
        // Turns colour parts from 0 to 1 into whole numbers from 0 to 255, rounding to the
        // nearest: 0.5 becomes 128.
        auto expect = [](platform::Color c) {
            return test::Rgba {static_cast<int>(std::lround(c.r * 255)),
                static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255)), 255};
        };
        // The panel's colour in the free corner, the continue button's own background at its centre.
        test::Rgba corner = test::ReadPngPixel(path, shot.width - 5, 5);
        EXPECT_TRUE(test::Near(corner, expect(skin.menuColorBg))) << test::Describe(corner);
        platform::Vec2 centre
            = content.Child("Item_" + std::to_string(last))->rectTransform().CanvasBounds().center();
        if (shot.height < shot.width) {
            // In landscape the sample is taller than the screen and the bottom row is scrolled away.
            continue;
        }
        // Canvas coordinates start at the middle of the screen with y upwards, picture pixels at
        // the top left with y downwards. On 540 x 960 a centre of (0, -300) becomes (270, 780),
        // and the 100 pixels to the left move the sample to (170, 780), away from the middle of
        // the label.
        test::Rgba button = test::ReadPngPixel(path, static_cast<int>(centre.x + shot.width / 2.0f) - 100,
            static_cast<int>(shot.height / 2.0f - centre.y));
        EXPECT_TRUE(test::Near(button, expect(app.ButtonStyleAt(skin.resultButtonContinueStyle).bgColor)))
            << test::Describe(button);
    }
}

} // namespace
} // namespace wordvane
