/*
 * Drives the menu controller on a headless host and checks what a click, a key or a direct call
 * leaves behind: which layers exist, where their panels stand, what the rows say and which state
 * the app is in. Each test builds a MenuRig, writes stored settings before Start, brings up a
 * screen, opens layers and then steps frames before it measures. The checks read the layer stack
 * in menuLayers, the top layer's id in stateMenu and its rows in menuItems. ObjectRef values tell
 * a rebuilt object from one that was merely laid out again. The MenuScreenshots tests save
 * pictures and compare one pixel of each with the skin's colour.
 */
#include "platform/input.h"
#include "support/headless_app.h"
#include "ui/menu_rig.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sstream>
#include <string>

namespace wordvane {
namespace {

using testing::MenuRig;

// Opens each menu layer in turn over the current screen and waits for them to slide in.
void OpenMenus(MenuRig& rig, std::initializer_list<int> layers)
{
    // No frame runs between the opens, so the slides overlap and the one Settle below covers them
    // together. The last id in the list ends up on top.
    for (int layer : layers) {
        rig.app->MenuOpen(layer, 0);
    }
    rig.Settle();
}

TEST(Menu, MainMenuOpenedFromThePartListSlidesInFromTheLeftEdge)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();

    // What the menu icon of the part list head does.
    app.MenuOpen(100, 0);
    ASSERT_NE(rig.Layer(100), nullptr);
    EXPECT_EQ(app.stateMenu, 100);
    EXPECT_TRUE(app.interfaceMenuObj->activeSelf());
    // The main menu is 11 units wide, not as wide as the screen: at 540 x 960 and scale step 3 the
    // unit is 32.4, so the panel is 356.4 wide.
    const float panelWidth = 11 * app.baseUnit;
    // No frame has run since MenuOpen, so the panel must still stand one full width left of its
    // resting place, at about -356.4. A Step before this line would break the check.
    EXPECT_NEAR(rig.PanelX(100), -panelWidth, 0.5f);

    // Five frames have to end inside the slide. The strict bounds below fail both when the panel
    // has not moved and when it has already arrived at 0.
    rig.driver.Step(5);
    const float midway = rig.PanelX(100);
    EXPECT_GT(midway, -panelWidth);
    EXPECT_LT(midway, 0);
    rig.Settle();
    EXPECT_NEAR(rig.PanelX(100), 0, 0.01f);

    // Out of a lesson: profiles, languages, settings, sync, about (no information page in Spanish).
    ASSERT_EQ(app.menuItems.size(), 5u);
    EXPECT_EQ(rig.RowText(100, 0), rig.Text(43));
    EXPECT_EQ(rig.RowText(100, 4), rig.Text(45));
    auto* title = rig.Layer(100)->Find("Area/Head/Title")->GetComponent<platform::Text>();
    EXPECT_EQ(title->text(), rig.Text(6));
    EXPECT_FALSE(rig.Layer(100)->Find("Area/ItemsArea/Scrollbar")->activeSelf()) << "nothing to scroll";
}

// Takes references to the part or level list's present rows, so that a test can see later whether
// they survived. Children already marked for destruction can still hang in the tree and are left
// out, or a dying list would count as rows.
std::vector<platform::ObjectRef> ListRows(main& app)
{
    std::vector<platform::ObjectRef> rows;
    for (const auto& child : app.listButtonsObj->children()) {
        if (!child->beingDestroyed()) {
            rows.push_back(child->ref());
        }
    }
    return rows;
}

TEST(Menu, ThePartListHeadIconOpensTheMainMenu)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    rig.Settle();
    // The click names its target by path, yet another object lying over it can take it. That is
    // why the failure message prints the target and who took the click.
    platform::ClickResult click = rig.driver.Click("Canvas/List/Head/ButtonTitleIcon");
    ASSERT_TRUE(click.accepted()) << click.found << " " << click.target << " taken by " << click.takenBy;
    ASSERT_NE(rig.Layer(100), nullptr);
    EXPECT_EQ(app.stateMenu, 100);
    // The head icon rides on the panel, which starts outside the left edge. The slide has to end
    // before the icon can be hit.
    rig.Settle();
    // The menu's own head icon closes it again.
    ASSERT_TRUE(rig.driver.Click("Canvas/Menu/Menu_100/Area/Head/ButtonTitleIcon").accepted());
    rig.Settle();
    EXPECT_TRUE(app.menuLayers.empty());
}

TEST(Menu, SwipeFromTheLeftEdgeInALessonOpensTheLessonMenu)
{
    // One kind of lesson and the text numbers its menu must show, in row order. The length of
    // texts is also the expected number of rows.
    struct Case {
        int mode;
        int level;
        std::vector<int> texts;
    };
    // The level matters as well as the mode: level 991, the favourites, shows text 170 where an
    // ordinary level shows 70, and mode 10 keeps just the last row.
    const std::vector<Case> cases {
        {1, 5, {41, 70, 42}},
        {2, 991, {41, 170, 42}},
        {10, 0, {42}},
    };
    for (const Case& c : cases) {
        MenuRig rig;
        main& app = rig.Start();
        // Puts the app into the lesson state by hand. The mode, level and state must be set before
        // ScreenInit and InterfaceSwitch, which bring up the screen for them.
        app.gameMode = c.mode;
        app.gameLevel = c.level;
        app.state = 135;
        app.ScreenInit();
        app.InterfaceSwitch();
        rig.driver.Step();

        // The canvas origin is the screen's centre, so the left edge is at minus half the width.
        // At 540 wide with a unit of 32.4 the drag runs from -253.8 to -140.4, beginning half a
        // unit inside the edge.
        const float left = -app.screenSize.x / 2;
        rig.driver.Drag({left + 0.5f * app.baseUnit, 0}, {left + 4 * app.baseUnit, 0}, 6);
        ASSERT_NE(rig.Layer(100), nullptr) << "mode " << c.mode;
        ASSERT_EQ(app.menuItems.size(), c.texts.size()) << "mode " << c.mode;
        for (size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(rig.RowText(100, static_cast<int>(i)), rig.Text(c.texts[i])) << "mode " << c.mode;
        }
        auto* title = rig.Layer(100)->Find("Area/Head/Title")->GetComponent<platform::Text>();
        EXPECT_EQ(title->text(), rig.Text(40));
    }
}

TEST(Menu, ClosingProfilesOverThePartListSlidesOutAndRebuildsTheMainMenu)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    OpenMenus(rig, {100});

    ASSERT_TRUE(rig.ClickRow(100, 0).accepted());
    ASSERT_NE(rig.Layer(110), nullptr);
    EXPECT_EQ(app.stateMenu, 110);
    rig.Settle();
    // A reference is kept because the rebuilt row has the same name and path. Looking the path up
    // again would find the new row and could not show that the old one is gone.
    platform::ObjectRef oldRow = rig.Row(100, 0)->ref();

    rig.driver.PressBack();
    // The layer slides out with input blocked; the main menu below was rebuilt at once.
    EXPECT_TRUE(rig.Blocked());
    EXPECT_NE(rig.Layer(110), nullptr);
    EXPECT_FALSE(oldRow);
    EXPECT_NE(rig.Row(100, 0), nullptr);
    // Two frames are enough to see the direction: a closing panel moves back towards negative x,
    // the way it came in.
    rig.driver.Step(2);
    EXPECT_LT(rig.PanelX(110), -0.5f);

    rig.Settle();
    // The closing layer's object lives until its slide ends, and only then do the layer stack and
    // the input block return to normal. The checks before Settle and after it are therefore
    // opposites.
    EXPECT_EQ(rig.Layer(110), nullptr);
    EXPECT_EQ(app.stateMenu, 100);
    ASSERT_EQ(app.menuLayers.size(), 1u);
    EXPECT_FALSE(rig.Blocked());
    EXPECT_TRUE(app.interfaceMenuObj->activeSelf());
    EXPECT_EQ(app.state, 105);
    EXPECT_EQ(rig.RowText(100, 1), rig.Text(44));
}

// Over the level list the same close takes another path than over the part list: no slide and no
// input block, both menu layers dropped within the MenuClose call, and the state moved from 115 to
// 105.
TEST(Menu, ClosingProfilesOverTheLevelListDropsEveryMenuAndShowsThePartList)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowLevelList();
    OpenMenus(rig, {100, 110});

    app.MenuClose();
    EXPECT_TRUE(app.menuLayers.empty());
    EXPECT_EQ(app.stateMenu, 0);
    EXPECT_EQ(app.state, 105);
    EXPECT_FALSE(app.interfaceMenuObj->activeSelf());
    EXPECT_FALSE(rig.Blocked());
    // The stack is empty at once, but the layer objects are looked for only after a frame has had
    // the chance to remove them.
    rig.driver.Step();
    EXPECT_EQ(rig.Layer(100), nullptr);
    EXPECT_EQ(rig.Layer(110), nullptr);
}

TEST(Menu, ScaleChangeResizesTheOpenMenuAtOnceAndReLaysOutOnClose)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    OpenMenus(rig, {100, 130});

    // The seven settings do not fit a portrait screen.
    EXPECT_TRUE(rig.Layer(130)->Find("Area/ItemsArea/Scrollbar")->activeSelf());
    const float unitBefore = app.baseUnit;
    const float labelHeightBefore = rig.Row(130, 0)->rectTransform().size().y;
    // The expected factor of 1.1 below holds just for the move from step 3 (100 %) to step 4 (110
    // %), so the starting step is pinned here.
    ASSERT_EQ(app.gameScale, 3);
    // A click on the selector's title moves it on by one option, here from 3 to 4. The value is
    // applied and stored on the click, before the menu is closed.
    ASSERT_TRUE(rig.ClickRow(130, 3, "Title").accepted());
    EXPECT_EQ(app.gameScale, 4);
    EXPECT_EQ(rig.store->GetInt("0_scale", -1), 4);
    // With the portrait unit of 32.4 this expects 35.64.
    EXPECT_NEAR(app.baseUnit, unitBefore * 1.1f / 1.0f, 0.01f);
    EXPECT_GT(rig.Row(130, 0)->rectTransform().size().y, labelHeightBefore);
    EXPECT_EQ(rig.RowText(130, 3), rig.Text(17));

    // The part list's areas follow the new unit on close and its rows are laid out again, not
    // rebuilt; the menu slides out.
    const std::vector<platform::ObjectRef> rows = ListRows(app);
    // The size of the first row is read next, so an empty list has to stop the test here.
    ASSERT_FALSE(rows.empty());
    const platform::Vec2 rowSize = rows.front().get()->rectTransform().size();
    // Emptying the areas turns them into a probe: they are filled again only if MenuClose lays the
    // screen out. The same trick below shows that a close without a change does not.
    app.screenAreas.clear();
    app.MenuClose();
    EXPECT_FALSE(app.screenAreas.empty());
    for (const platform::ObjectRef& row : rows) {
        EXPECT_TRUE(row);
    }
    // The references above prove that the rows are the same objects; the changed size proves that
    // they were laid out with the new unit. Both are needed to tell a new layout from a rebuild.
    EXPECT_NE(rows.front().get()->rectTransform().size(), rowSize);
    EXPECT_EQ(app.state, 105);
    EXPECT_NE(rig.Layer(130), nullptr);
    EXPECT_TRUE(rig.Blocked());
    rig.Settle();
    EXPECT_EQ(rig.Layer(130), nullptr);
    EXPECT_EQ(app.stateMenu, 100);
    // Closing again without a change leaves the snapshot alone: no re-layout.
    app.MenuOpen(130, 0);
    app.screenAreas.clear();
    app.MenuClose();
    EXPECT_TRUE(app.screenAreas.empty());
}

TEST(Menu, SkinChangeFromTheLevelListRebuildsTheMenuAndShowsThePartListInTheNewSkin)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowLevelList();
    OpenMenus(rig, {100, 130});

    ASSERT_TRUE(rig.ClickRow(130, 1, "Right").accepted());
    EXPECT_EQ(app.gameSkin, 1);
    EXPECT_EQ(rig.store->GetInt("0_skin", -1), 1);
    // The open menu must take the new skin on the click, while the list behind it changes on
    // close. The panel is looked up after the click because the menu may have been rebuilt.
    auto* panel = rig.Layer(130)->Find("Area/Bg")->GetComponent<platform::Image>();
    EXPECT_EQ(panel->color(), app.screenSkins[1].menuColorBg);
    auto* label = rig.Row(130, 0)->GetComponent<platform::Text>();
    // A skin holds no text colour of its own here: menuTextStyle is an index into buttonStyles,
    // and the colour comes from that entry.
    EXPECT_EQ(
        label->color(), app.buttonStyles[static_cast<size_t>(app.screenSkins[1].menuTextStyle)].fontColor);

    // Taken before the close, so these refer to the level list's rows. After it, ListRows reads
    // the part list that replaced them.
    const std::vector<platform::ObjectRef> levelRows = ListRows(app);
    app.MenuClose();
    EXPECT_TRUE(app.menuLayers.empty());
    EXPECT_EQ(app.state, 105);
    // Destroyed rows may last until the frame ends, so the references are tested one frame later.
    rig.driver.Step();
    for (const platform::ObjectRef& row : levelRows) {
        EXPECT_FALSE(row) << "the level list is gone";
    }
    EXPECT_FALSE(ListRows(app).empty());
    auto* headTitle = rig.driver.Find("Canvas/List/Head/Title")->GetComponent<platform::Text>();
    EXPECT_EQ(headTitle->color(),
        app.buttonStyles[static_cast<size_t>(app.screenSkins[1].headButtonTitleStyle)].fontColor);
    auto* background = app.screenBackgroundRtr->object().GetComponent<platform::Image>();
    EXPECT_EQ(background->color(), app.screenSkins[1].gameBackgroundColor);
}

TEST(Menu, SwitchingTheProfileReloadsItsSettingsAndRestartsTheFlow)
{
    MenuRig rig;
    // Two profiles must be listed before Start, or the selector would have nothing to switch to. A
    // profile's settings are stored under its number, so the "1_" keys belong to the second one.
    rig.store->SetString("uids", "0,1");
    rig.store->SetInt("1_skin", 1);
    rig.store->SetInt("1_scale", 2);
    rig.store->SetInt("1_src", 3);
    main& app = rig.Start();
    rig.ShowPartList();
    OpenMenus(rig, {100, 110});
    // Profiles are numbered from 0 in the store but from 1 on screen: user 0 reads as 1, and user
    // 1 as 2 after the click.
    ASSERT_EQ(rig.RowText(110, 0), rig.Text(89) + " 1");

    ASSERT_TRUE(rig.ClickRow(110, 0, "Title").accepted());
    EXPECT_EQ(app.gameUser, 1);
    // The choice of profile is stored on the click, but its skin, scale and language wait for the
    // close. Until then the app still runs with the first profile's values.
    EXPECT_EQ(rig.store->GetInt("user", -1), 1);
    EXPECT_EQ(rig.RowText(110, 0), rig.Text(89) + " 2");
    EXPECT_EQ(app.gameSkin, 0) << "the profile's settings load on close";

    rig.driver.PressBack();
    // A changed profile sends the app back to state 30 instead of 105, with the main menu dropped
    // too, since the new profile may need other start-up steps.
    EXPECT_EQ(app.state, 30);
    EXPECT_TRUE(app.menuLayers.empty());
    EXPECT_EQ(app.gameSkin, 1);
    EXPECT_EQ(app.gameScale, 2);
    EXPECT_EQ(app.gameLangSrc, 3);
}

TEST(Menu, ALanguageChangeReloadsTheTextsAndKeepsThePartListOnClose)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    OpenMenus(rig, {100, 120});
    // Copied before the change, because the same text number gives a different string once the
    // interface texts are reloaded.
    const std::string spanishProfiles = rig.Text(43);

    // Spanish (2) is followed by French (3) among the native languages 1, 2, 3, 6.
    ASSERT_TRUE(rig.ClickRow(120, 1, "Right").accepted());
    ASSERT_EQ(app.gameLangSrc, 3);
    EXPECT_EQ(rig.store->GetInt("0_src", -1), 3);

    // The language number is stored by the click; the checks on texts and rows come after the
    // close.
    rig.driver.PressBack();
    EXPECT_EQ(app.state, 105);
    // Closing must renew the snapshot. If the old one stayed, the next close would see the same
    // language change again and repeat its work.
    EXPECT_EQ(app.menuSettingsPrimary, app.MenuSettingsSnapshot());
    EXPECT_NE(rig.Text(43), spanishProfiles);
    EXPECT_EQ(rig.RowText(100, 0), rig.Text(43)) << "the main menu below shows the new language";
    rig.Settle();
    EXPECT_EQ(app.stateMenu, 100);
    EXPECT_EQ(rig.Layer(120), nullptr);
}

TEST(Menu, FirstStartLanguageMenuIgnoresTheDimmerAndTheBackKey)
{
    MenuRig rig;
    // MenuRig's constructor fills in a missing native language, so the key has to be deleted after
    // the rig is built and before Start reads the store.
    rig.store->DeleteKey("0_src");
    main& app = rig.Start();
    // State 30 finds no native language and goes on to 35 within one frame, which opens the
    // language menu without any click.
    app.state = 30;
    rig.driver.Step();
    ASSERT_EQ(app.state, 35);
    ASSERT_NE(rig.Layer(120), nullptr);
    rig.Settle();

    // No head at first start; the choice is centred and the continue button spans the bottom.
    EXPECT_FALSE(rig.Layer(120)->Find("Area/Head/Title") != nullptr
        && rig.Layer(120)->Find("Area/Head/Title")->activeSelf());
    ASSERT_EQ(app.menuItems.size(), 6u);
    EXPECT_EQ(app.menuItems[5].pos, 2);
    EXPECT_EQ(app.menuItems[0].pos, 1);

    // Calls the dimmer's button directly rather than through a screen position, so the handler
    // itself must refuse to close the menu.
    rig.Layer(120)->Child("Bg")->GetComponent<platform::Button>()->Click();
    rig.driver.PressBack();
    rig.Settle();
    EXPECT_EQ(app.state, 35);
    ASSERT_EQ(app.menuLayers.size(), 1u);

    // Row 5, the last of the six, is the continue button and the one way out tried here that
    // works.
    ASSERT_TRUE(rig.ClickRow(120, 5).accepted());
    EXPECT_TRUE(app.menuLayers.empty());
    EXPECT_EQ(app.stateMenu, 0);
    // State 30 ran its initialiser on the same click's frame: the languages are set now.
    EXPECT_EQ(app.state, 50);
}

TEST(Menu, TheDimmerRightOfTheMainMenuClosesIt)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    OpenMenus(rig, {100});
    // Aims 20 to the right of the panel's edge: -270 + 356.4 + 20 = 106.4 in portrait, well short
    // of the screen's right edge at 270.
    const float rightOfPanel = -app.screenSize.x / 2 + 11 * app.baseUnit + 20;
    rig.driver.ClickAt({rightOfPanel, 0});
    rig.Settle();
    EXPECT_TRUE(app.menuLayers.empty());
    EXPECT_FALSE(app.interfaceMenuObj->activeSelf());
}

TEST(Menu, ASecondBackPressDuringTheSlideOutClosesOnlyOneLayer)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    OpenMenus(rig, {100, 140});
    rig.driver.PressBack();
    // Comes while layer 140 is still sliding out and has to be ignored. If it counted, layer 100
    // would close as well and the stack would be empty.
    rig.driver.PressBack();
    rig.Settle();
    ASSERT_EQ(app.menuLayers.size(), 1u);
    EXPECT_EQ(app.stateMenu, 100);
    EXPECT_NE(rig.Layer(100), nullptr);
}

TEST(Menu, ALayerBelowWithoutANumberCountsAsNoMenu)
{
    // The id is read from the object's name: the prefix "Menu_" followed by digits alone. Anything
    // else gives 0, so "Menu_12x" is not read as 12.
    EXPECT_EQ(main::MenuLayerId("Menu_100"), 100);
    EXPECT_EQ(main::MenuLayerId("Menu_"), 0);
    EXPECT_EQ(main::MenuLayerId("Menu_12x"), 0);
    EXPECT_EQ(main::MenuLayerId("Other_100"), 0);

    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    OpenMenus(rig, {100, 140});
    // Renames the bottom layer, which MenuClose looks at to find the menu to return to. It gets 0
    // from the name, so stateMenu becomes 0 and the menu object is switched off.
    app.menuLayers.front()->SetName("Menu_x");
    app.MenuClose();
    rig.Settle();
    EXPECT_EQ(app.stateMenu, 0);
    EXPECT_FALSE(app.interfaceMenuObj->activeSelf());
}

TEST(Menu, MenuRemoveDropsEveryLayerWithoutAnimation)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    // Neither open is followed by a frame, so MenuRemove meets both layers before their slides
    // have run.
    app.MenuOpen(100, 0);
    app.MenuOpen(130, 0);
    app.MenuRemove();
    EXPECT_EQ(app.stateMenu, 0);
    EXPECT_TRUE(app.menuLayers.empty());
    rig.driver.Step();
    EXPECT_EQ(rig.Layer(100), nullptr);
    EXPECT_EQ(rig.Layer(130), nullptr);
    // Closing with nothing open does nothing.
    app.MenuClose();
    EXPECT_EQ(app.state, 105);
}

TEST(Menu, AnOpenMenuFollowsAScreenRotationWithoutBeingRebuilt)
{
    MenuRig rig;
    rig.Start();
    rig.ShowPartList();
    OpenMenus(rig, {130});
    // Still valid after the resize only if the row object was kept and moved.
    platform::ObjectRef row = rig.Row(130, 0)->ref();
    rig.driver.Resize(960, 540);
    rig.driver.Step();
    EXPECT_TRUE(row) << "laid out again, not rebuilt";
    const platform::Vec2 dimmer = rig.Layer(130)->Child("Bg")->rectTransform().size();
    EXPECT_EQ(dimmer, (platform::Vec2 {960, 540}));
    // In landscape a label and its selector share a line.
    const platform::RectTransform& label = rig.Row(130, 0)->rectTransform();
    const platform::RectTransform& selector = rig.Row(130, 1)->rectTransform();
    EXPECT_FLOAT_EQ(label.anchoredPosition().y, selector.anchoredPosition().y);
    EXPECT_LT(label.anchoredPosition().x, selector.anchoredPosition().x);
}

// Every row of every menu lies inside its panel in each interface language, so no label is cut off.
TEST(Menu, EveryRowFitsItsPanelInEveryLanguage)
{
    // The five interface languages are taken in both orientations, with a new rig for each pair
    // because the language is read at start-up.
    for (int language : {0, 1, 2, 3, 6}) {
        for (int landscape = 0; landscape < 2; ++landscape) {
            MenuRig rig(landscape ? 960 : 540, landscape ? 540 : 960);
            rig.store->SetInt("0_src", language);
            // The learned language must differ from the native one: native 0 gets 2, the others
            // get 0.
            rig.store->SetInt("0_dest", language == 0 ? 2 : 0);
            rig.store->SetString("0_login", "anna@wordvane.example");
            main& app = rig.Start();
            // A login is stored above, so the usual way to the part list could start an account
            // sync first. Forcing the state avoids that.
            rig.ForcePartList();
            // 135 and 991 stand for the main menu during a lesson of a level and of the favourites.
            for (int shown : {100, 135, 991, 110, 111, 112, 120, 130, 140, 160}) {
                const bool lesson = shown == 135 || shown == 991;
                // The two lesson cases are not layer ids, so both map to layer 100. State and
                // level are set before MenuOpen, which chooses the rows by them.
                const int id = lesson ? 100 : shown;
                app.state = lesson ? 135 : 105;
                app.gameMode = 1;
                app.gameLevel = shown == 991 ? 991 : 4;
                // Opened without the slide, so the panels stand where they end up.
                app.MenuRemove();
                app.MenuOpen(100, 1);
                if (id != 100) {
                    app.MenuOpen(id, 1);
                }
                rig.driver.Step();
                ASSERT_EQ(app.stateMenu, id);
                // In portrait the main menu's rows must end by -270 + 356.4 = 86.4, while other
                // menus may use the width up to 270. In landscape the main menu's limit is -480 +
                // 356.4 = -123.6.
                const float left = -app.screenSize.x / 2;
                const float right = left + (id == 100 ? 11 * app.baseUnit : app.screenSize.x);
                for (size_t row = 0; row < app.menuItems.size(); ++row) {
                    platform::Object* item = rig.Row(id, static_cast<int>(row));
                    ASSERT_NE(item, nullptr);
                    // A button's text may be wider than the button it was given.
                    platform::Object* shown = item->Find("Text") ? item->Find("Text") : item;
                    for (platform::Object* part : {item, shown}) {
                        const platform::Rect bounds = part->rectTransform().CanvasBounds();
                        // Half a unit of slack on both sides absorbs rounding in the layout.
                        EXPECT_GE(bounds.x, left - 0.5f)
                            << "language " << language << ", menu " << id << ", row " << row << ": "
                            << rig.RowText(id, static_cast<int>(row)) << (landscape ? " (landscape)" : "");
                        EXPECT_LE(bounds.xMax(), right + 0.5f)
                            << "language " << language << ", menu " << id << ", row " << row << ": "
                            << rig.RowText(id, static_cast<int>(row)) << (landscape ? " (landscape)" : "");
                    }
                }
            }
        }
    }
}

// --- Screenshots for review ---

// Writes every menu in portrait and landscape, light and dark, to WORDVANE_MENU_SHOTS (kept) or
// the test's own temporary folder (removed), and checks that each panel is drawn in its skin's colour.
TEST(MenuScreenshots, EveryMenuInBothOrientationsAndSkins)
{
    const char* configured = std::getenv("WORDVANE_MENU_SHOTS");
    const test::TempDir own;
    // An empty variable counts as unset. The temporary folder is made in either case and lives
    // until the test ends, so its pictures last through the loops.
    const std::filesystem::path folder = configured && *configured ? configured : own.path();
    std::filesystem::create_directories(folder);

    // The state is part of a shot because one layer looks different by it: layer 100 in a lesson,
    // or layer 120 at first start.
    struct Shot {
        std::string name;
        int id;
        int state;
    };
    const std::vector<Shot> shots {
        {"main", 100, 105},
        {"main-lesson", 100, 135},
        {"profiles", 110, 105},
        {"new-profile", 111, 105},
        {"edit-profile", 112, 105},
        {"languages", 120, 105},
        {"languages-first-start", 120, 35},
        {"settings", 130, 105},
        {"about", 140, 105},
        {"information", 160, 105},
    };
    // WORDVANE_SHOT_LANGS (e.g. "0,1,2,3,6") draws every menu in each of those native languages.
    std::vector<int> languages;
    // An empty value yields no items, so the default language is used. An item that is not a
    // number makes std::stoi throw.
    if (const char* wanted = std::getenv("WORDVANE_SHOT_LANGS")) {
        std::istringstream list(wanted);
        for (std::string item; std::getline(list, item, ',');) {
            languages.push_back(std::stoi(item));
        }
    }
    const bool perLanguage = !languages.empty();
    if (!perLanguage) {
        // A placeholder that makes the loop run once. It is never stored, since perLanguage is
        // false and the language is then chosen by shot.
        languages.push_back(-1);
    }
    for (int language : languages)
    for (int landscape = 0; landscape < 2; ++landscape) {
        for (int skin = 0; skin < 2; ++skin) {
            for (const Shot& shot : shots) {
                MenuRig rig(landscape ? 960 : 540, landscape ? 540 : 960);
                rig.store->SetInt("0_skin", skin);
                rig.store->SetString("0_login", "anna@wordvane.example");
                rig.store->SetString("0_pass", "0123456789abcdef0123456789abcdef");
                // The information page is offered in Russian.
                rig.store->SetInt("0_src", perLanguage ? language : shot.id == 160 ? 1 : 2);
                if (perLanguage) {
                    rig.store->SetInt("0_dest", language == 0 ? 2 : 0);
                }
                main& app = rig.Start();
                app.state = shot.state;
                app.gameMode = 1;
                app.gameLevel = 4;
                app.ScreenInit();
                app.InterfaceSwitch();
                // Other menus are drawn over the main menu, as in use. The main menu itself needs
                // nothing below it, and the first-start language menu stands alone.
                if (shot.id != 100 && shot.state != 35) {
                    app.MenuOpen(100, 0);
                }
                // The lesson's handler, which runs the game clock, is not there yet: no slide.
                app.MenuOpen(shot.id, shot.state == 135 ? 1 : 0);
                rig.Settle();

                // Language, name, orientation and skin go into the file name so that no shot
                // overwrites another, for example "3-settings-landscape-dark.png", or
                // "settings-landscape-dark.png" without a language list.
                const std::string file = (folder
                    / ((perLanguage ? std::to_string(language) + "-" : std::string()) + shot.name
                        + (landscape ? "-landscape" : "-portrait") + (skin ? "-dark" : "-light") + ".png"))
                                             .string();
                ASSERT_TRUE(rig.driver.SaveScreenshot(file)) << file;
                // The panel's lower-left corner shows the skin's panel colour.
                const platform::Color bg = app.screenSkins[static_cast<size_t>(skin)].menuColorBg;
                // Reads 2 in from the corner, at (-268, -478) in portrait. The slide must be over
                // by then, or the panel would not cover this point.
                const test::Rgba pixel = test::ReadCanvasPixel(
                    rig.driver.runtime(), {-app.screenSize.x / 2 + 2, -app.screenSize.y / 2 + 2});
                // The skin's colour parts run from 0 to 1 and are scaled to 0 to 255. Adding 0.5
                // rounds them instead of cutting off: 0.5 becomes 128.
                EXPECT_TRUE(test::Near(pixel,
                    {static_cast<int>(bg.r * 255 + 0.5f), static_cast<int>(bg.g * 255 + 0.5f),
                        static_cast<int>(bg.b * 255 + 0.5f), 255}))
                    << file << ": " << test::Describe(pixel);
            }
        }
    }
}

// The settings hint (two buttons on one line) over the part list and over the main menu.
TEST(MenuScreenshots, MessageBoxesInBothOrientationsAndSkins)
{
    const char* configured = std::getenv("WORDVANE_MENU_SHOTS");
    const test::TempDir own;
    const std::filesystem::path folder = configured && *configured ? configured : own.path();
    std::filesystem::create_directories(folder);
    // WORDVANE_SHOT_LANGS (e.g. "0,1,2,3,6") adds the four hints in each of those native languages.
    struct Box {
        // A negative language means that the rig's default is kept and the hint is also drawn over
        // the main menu.
        int language;
        int hint;
    };
    // Hint 2 is always drawn, giving 8 pictures: two orientations, two skins, with and without the
    // menu. Each listed language adds 16, from four hints in two orientations and two skins.
    std::vector<Box> boxes {{-1, 2}};
    if (const char* wanted = std::getenv("WORDVANE_SHOT_LANGS")) {
        std::istringstream list(wanted);
        for (std::string item; std::getline(list, item, ',');) {
            for (int hint = 0; hint < 4; ++hint) {
                boxes.push_back({std::stoi(item), hint});
            }
        }
    }
    for (const Box& shown : boxes)
    for (int landscape = 0; landscape < 2; ++landscape) {
        for (int skin = 0; skin < 2; ++skin) {
            for (int overMenu = 0; overMenu < (shown.language < 0 ? 2 : 1); ++overMenu) {
                MenuRig rig(landscape ? 960 : 540, landscape ? 540 : 960);
                rig.store->SetInt("0_skin", skin);
                if (shown.language >= 0) {
                    rig.store->SetInt("0_src", shown.language);
                    rig.store->SetInt("0_dest", shown.language == 0 ? 2 : 0);
                }
                main& app = rig.Start();
                rig.ShowPartList();
                if (overMenu) {
                    app.MenuOpen(100, 0);
                    rig.Settle();
                }
                // Help has to report that it showed the hint; otherwise the pixel check would look
                // at a screen without a box.
                ASSERT_TRUE(app.Help(shown.hint, 0));
                rig.driver.Step();
                const std::string name = shown.language < 0
                    ? std::string(overMenu ? "message-over-menu" : "message")
                    : std::to_string(shown.language) + "-hint" + std::to_string(shown.hint);
                const std::string file = (folder
                    / (name + (landscape ? "-landscape" : "-portrait") + (skin ? "-dark" : "-light") + ".png"))
                                             .string();
                ASSERT_TRUE(rig.driver.SaveScreenshot(file)) << file;
                // The box's centre shows its background.
                const platform::Color bg = app.screenSkins[static_cast<size_t>(skin)].messageColorBg;
                const platform::RectTransform& box
                    = app.interfaceMessageObj->Find("Area/Items")->rectTransform();
                // The box's anchored position is passed on as a canvas position, moved 3 to the
                // right and 3 up.
                const test::Rgba pixel = test::ReadCanvasPixel(
                    rig.driver.runtime(), {box.anchoredPosition().x + 3, box.anchoredPosition().y + 3});
                EXPECT_TRUE(test::Near(pixel,
                    {static_cast<int>(bg.r * 255 + 0.5f), static_cast<int>(bg.g * 255 + 0.5f),
                        static_cast<int>(bg.b * 255 + 0.5f), 255}))
                    << file << ": " << test::Describe(pixel);
            }
        }
    }
}

} // namespace
} // namespace wordvane
