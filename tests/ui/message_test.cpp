/*
 * Exercises the modal box opened by main::Message: the rows it builds, their sizes, and what a
 * press on them does. Tests start a MenuRig, open the box over the part list or by a gesture in a
 * lesson, and step the driver before reading geometry. Rows are reached by number, text first and
 * buttons after it, and measured from the box's corner. stateMessage tells whether the box is
 * shown; a press only runs the button's action, so the box closes when that action calls
 * MessageOff.
 */
#include "platform/font_library.h"
#include "ui/menu_rig.h"

#include <gtest/gtest.h>

namespace wordvane {
namespace {

using testing::MenuRig;

// Null when there is no such row, which one test below relies on. RowBox dereferences the result,
// so give it only rows known to exist.
platform::Object* MessageRow(main& app, int row)
{
    return app.interfaceMessageObj->Find("Area/Items/Item_" + std::to_string(row));
}

// The row's rectangle relative to the box's upper-left corner: x, top (downwards), width, height.
platform::Vec4 RowBox(main& app, int row)
{
    // The rect's y grows upwards, so the sign is flipped: a row at y -40 with height 30 comes back
    // as y 40, w 30, and ends at 70.
    const platform::RectTransform& rect = MessageRow(app, row)->rectTransform();
    return {rect.anchoredPosition().x, -rect.anchoredPosition().y, rect.size().x, rect.size().y};
}

TEST(MessageBox, OneButtonSpansTheInnerWidthAndOnlyRunsItsAction)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    int presses = 0;
    // The empty second label leaves one button, so text and button make up the two items expected
    // below.
    app.Message(
        "Something went wrong.", "OK", [&] { ++presses; }, "", nullptr);
    rig.driver.Step();

    EXPECT_EQ(app.stateMessage, 1);
    EXPECT_TRUE(app.interfaceMessageObj->activeSelf());
    ASSERT_EQ(app.messageItems.size(), 2u);
    const float inner = app.screenAreasMessage[2].z;
    const platform::Vec4 text = RowBox(app, 0);
    const platform::Vec4 button = RowBox(app, 1);
    EXPECT_NEAR(text.x, app.baseUnit, 0.01f);
    EXPECT_NEAR(text.y, app.baseUnit, 0.01f) << "the first row sits at the top inset";
    EXPECT_NEAR(button.z, inner, 0.5f);
    const float gap = app.CurrentSkin().messageMargin.y * app.baseUnit;
    // The text's y plus its height is its lower edge; the skin's margin, given in units, is the
    // only space before the button.
    EXPECT_NEAR(button.y, text.y + text.w + gap, 0.5f);

    ASSERT_TRUE(rig.driver.Click(*MessageRow(app, 1)).accepted());
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(app.stateMessage, 1) << "a button only runs its action";

    // The box is centred on the screen and holds its rows with equal insets.
    const platform::RectTransform& box = app.interfaceMessageObj->Find("Area/Items")->rectTransform();
    // The box's position is its lower edge: a box 400 high needs y = -200 for its middle to land
    // on 0.
    EXPECT_NEAR(box.anchoredPosition().y + box.size().y / 2, 0, 0.5f);
    EXPECT_NEAR(box.size().y, button.y + button.w + app.baseUnit, 0.5f);

    app.MessageOff();
    EXPECT_EQ(app.stateMessage, 0);
    EXPECT_FALSE(app.interfaceMessageObj->activeSelf());
}

TEST(MessageBox, TwoButtonsShareOneLine)
{
    for (bool landscape : {false, true}) {
        MenuRig rig(landscape ? 960 : 540, landscape ? 540 : 960);
        main& app = rig.Start();
        rig.ShowPartList();
        app.Message(
            "Leave the lesson?", "Leave", [] {}, "Cancel", [&app] { app.MessageOff(); });
        rig.driver.Step();

        const float u = app.baseUnit;
        const float W2 = app.screenAreasMessage[2].z;
        const float pad = app.CurrentSkin().messageMargin.x * u;
        const platform::Vec4 first = RowBox(app, 1);
        const platform::Vec4 second = RowBox(app, 2);
        // Each button gives up pad on its inner side, so the gap is 2 * pad. With W2 = 400, pad =
        // 10 and u = 30 both are 190 wide; the first covers 30 to 220 and the second starts at
        // 240.
        EXPECT_NEAR(first.z, W2 / 2 - pad, 0.5f);
        EXPECT_NEAR(second.z, W2 / 2 - pad, 0.5f);
        EXPECT_NEAR(first.y, second.y, 0.01f);
        EXPECT_NEAR(first.x, u, 0.01f);
        EXPECT_NEAR(second.x, W2 / 2 + pad + u, 0.01f);
        if (landscape) {
            EXPECT_LT(app.screenAreasMessage[1].z, app.screenSize.x) << "narrower than the screen";
        } else {
            EXPECT_FLOAT_EQ(app.screenAreasMessage[1].z, app.screenSize.x);
        }

        ASSERT_TRUE(rig.driver.Click(*MessageRow(app, 2)).accepted());
        EXPECT_EQ(app.stateMessage, 0);
    }
}

// A half-width button's word is never cut inside: the French "Recommencer" at the largest scale is
// set smaller until it fits whole.
TEST(MessageBox, AButtonWordWiderThanItsButtonIsSetSmallerNotBroken)
{
    for (const platform::Vec2 screen : {platform::Vec2 {540, 960}, platform::Vec2 {960, 540}}) {
        SCOPED_TRACE(
            std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y)));
        MenuRig rig(static_cast<int>(screen.x), static_cast<int>(screen.y));
        // The stored scale has to be written before Start, which loads it. The ASSERT on gameScale
        // guards this, as at a smaller scale the word might fit without being shrunk.
        rig.store->SetInt("0_scale", 5);
        main& app = rig.Start();
        rig.ShowPartList();
        ASSERT_EQ(app.gameScale, 5);
        app.Message(
            "Recommencer la leçon ?", "Recommencer", [] {}, "Annuler", [&app] { app.MessageOff(); });
        rig.driver.Step();
        const platform::Text* label = MessageRow(app, 1)->Find("Text")->GetComponent<platform::Text>();
        ASSERT_EQ(label->text(), "Recommencer");
        const float word
            = rig.driver.scene().fonts().Width("Recommencer", label->fontStyle(), label->fontSize());
        // The word is measured at the label's final font size, with 1 of slack for rounding.
        EXPECT_LE(word, label->rectTransform().size().x + 1) << "the word is broken inside";
        // One line is about one line height and two are about two, so 1.5 tells them apart.
        EXPECT_LT(label->preferredHeight(),
            1.5f * rig.driver.scene().fonts().LineHeight(label->fontStyle(), label->fontSize()))
            << "on more than one line";
    }
}

TEST(MessageBox, TextOnlyWhenTheFirstButtonIsMissing)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    // An empty first label drops both buttons, although the second has a label and an action.
    app.Message(
        "Please wait.", "", [] {}, "Cancel", [] {});
    rig.driver.Step();
    ASSERT_EQ(app.messageItems.size(), 1u);
    EXPECT_EQ(app.messageItems[0].type, 1);
    EXPECT_EQ(MessageRow(app, 1), nullptr);
    // Nothing but code closes it: the dimmer has no action and the back key is ignored.
    rig.driver.PressBack();
    // Coordinates start at the screen's centre, so this point is 5 below the top edge, outside the
    // centred box.
    rig.driver.ClickAt({0, app.screenSize.y / 2 - 5});
    EXPECT_EQ(app.stateMessage, 1);
    EXPECT_EQ(app.state, 105);

    // A new box replaces the rows of the old one and stays shown.
    app.Message(
        "Done.", "OK", [&app] { app.MessageOff(); }, "", nullptr);
    rig.driver.Step();
    ASSERT_NE(MessageRow(app, 1), nullptr);
    EXPECT_EQ(MessageRow(app, 0)->GetComponent<platform::Text>()->text(), "Done.");
    EXPECT_EQ(app.stateMessage, 1);
    // An empty text closes the open box instead of showing a new one, whatever label and action
    // come with it.
    app.Message(
        "", "ignored", [] {}, "", nullptr);
    EXPECT_EQ(app.stateMessage, 0);
}

TEST(MessageBox, OverAMenuItCoversTheMenuAndClosingItKeepsTheMenu)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    app.MenuOpen(100, 0);
    rig.Settle();
    app.Message(
        "Sure?", "Yes", [&app] { app.MessageOff(); }, "", nullptr);
    rig.driver.Step();
    // A press on the menu's rows reaches the box's dimmer instead.
    EXPECT_FALSE(rig.ClickRow(100, 0).accepted());
    EXPECT_EQ(app.stateMenu, 100);
    ASSERT_TRUE(rig.driver.Click(*MessageRow(app, 1)).accepted());
    EXPECT_EQ(app.stateMessage, 0);
    // Box and menu have separate state values, so MessageOff must clear stateMessage and leave
    // menu 100 open.
    EXPECT_TRUE(app.interfaceMenuObj->activeSelf());
    EXPECT_EQ(app.stateMenu, 100);
}

TEST(MessageBox, TheQuestionMenuShowsThePhraseAndItsActions)
{
    MenuRig rig;
    main& app = rig.Start();
    app.gameMode = 1;
    app.gameLevel = 3;
    // The bar separates the phrase from its translation, which become rows 0 and 1 below;
    // gameQuestion 0 picks this single entry.
    app.phrasesSrc = {"Buenos días|good morning|"};
    app.gameQuestion = 0;
    app.state = 135;
    // The state is set by hand, so the layout must be computed here: ScreenInit sets baseUnit, in
    // which the drag is measured.
    app.ScreenInit();
    app.InterfaceSwitch();
    rig.driver.Step();

    const float u = app.baseUnit;
    // A downward drag over 5 units, from 2 above the centre to 3 below it, opens the question
    // menu.
    rig.driver.Drag({0, 2 * u}, {0, -3 * u}, 6);
    ASSERT_EQ(app.stateMessage, 1);
    // Two text pieces, the favourite row, then exclude and close on one line.
    ASSERT_EQ(app.messageItems.size(), 5u);
    EXPECT_EQ(MessageRow(app, 0)->GetComponent<platform::Text>()->text(), "Buenos días");
    EXPECT_EQ(MessageRow(app, 1)->GetComponent<platform::Text>()->text(), "good morning");
    const platform::Vec4 exclude = RowBox(app, 3);
    const platform::Vec4 close = RowBox(app, 4);
    EXPECT_NEAR(exclude.y, close.y, 0.01f);
    EXPECT_GT(close.x, exclude.x + exclude.z);
    // RowBox counts y downwards, so the greater value means below the favourite row.
    EXPECT_GT(exclude.y, RowBox(app, 2).y);

    ASSERT_TRUE(rig.driver.Click(*MessageRow(app, 4)).accepted());
    EXPECT_EQ(app.stateMessage, 0);
}

} // namespace
} // namespace wordvane
