/*
 * Exercises how the controller turns its state and the screen size into a layout, and how it
 * switches, clears and blocks screens. Tests build a Layout, write fields such as state, gameScale
 * or gameSkin directly, call one method, and read the result from the area lists and scene
 * objects. ScreenInit derives baseUnit and the areas measured in it, so it has to run again after
 * one of its inputs changes. InterfaceSwitch shows the root for the state, and ScreenClear empties
 * that root only while it is visible. Removed objects vanish from lookups at once but are
 * destroyed by the scene's next Update.
 */
#include "core/controller_rig.h"
#include "platform/render.h"

#include <gtest/gtest.h>
#include <string>

namespace wordvane {
namespace {

using platform::Vec4;
using testing::ControllerRig;

// A started controller with a screen of the given size.
struct Layout {
    // Must stay above app: members are initialised in declaration order, and app is bound to the
    // controller inside rig.
    ControllerRig rig;
    main& app = rig.app();
    // The size is set only after Start, so a test calls ScreenInit itself to get the unit and
    // areas for it.
    Layout(float width, float height)
    {
        rig.Start();
        rig.scene.SetScreenSize({width, height});
    }
};

// An area is x, y, width, height, with the origin at the screen's centre: a full 1080 x 1920
// screen is {-540, -960, 1080, 1920}. Entries labelled as margins or spacing hold distances
// instead. The text in what names the area when a component differs.
void ExpectArea(Vec4 actual, Vec4 expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what << " x";
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what << " y";
    EXPECT_NEAR(actual.z, expected.z, 0.01f) << what << " z";
    EXPECT_NEAR(actual.w, expected.w, 0.01f) << what << " w";
}

// The unit is 0.06 of the shorter side, times a shape factor and a scale factor. The shape gives
// 0.6 for a square, 0.8 at 1000 x 1200 and 1 for the phone; the scale gives 0.7 at 0, 1 at 3 and
// 1.2 at 5. So 1080 x 1920 at scale 5 makes 1080 * 0.06 * 1.2 = 77.76.
TEST(ScreenInit, BaseUnitFollowsSizeAspectAndScale)
{
    struct Case {
        float width, height;
        int scale;
        float unit;
    };
    const Case cases[] = {
        {1080, 1920, 3, 64.8f}, // portrait phone
        {1920, 1080, 3, 64.8f}, // the same phone turned
        {1000, 1000, 3, 36.0f}, // square: 0.06 x 0.6
        {1000, 1200, 3, 48.0f}, // nearly square: 0.06 x 0.8
        {1080, 1920, 0, 64.8f * 0.7f}, // smallest scale
        {1080, 1920, 5, 64.8f * 1.2f}, // largest scale
    };
    for (const Case& c : cases) {
        // A fresh controller for each case keeps the scale and unit of the previous one out of the
        // result.
        Layout layout(c.width, c.height);
        layout.app.gameScale = c.scale;
        layout.app.ScreenInit();
        EXPECT_NEAR(layout.app.baseUnit, c.unit, 1e-3f) << c.width << "x" << c.height << " scale " << c.scale;
        EXPECT_EQ(layout.app.screenSize, (platform::Vec2 {c.width, c.height}));
    }
    Layout exact(1080, 1920);
    exact.app.ScreenInit();
    // Stricter than the 1e-3 in the loop: EXPECT_FLOAT_EQ allows only a difference of 4 units in
    // the last place.
    EXPECT_FLOAT_EQ(exact.app.baseUnit, 64.8f);
}

TEST(ScreenInit, AdaptiveUnitResetsOnlyWhenTheUnitChanges)
{
    Layout layout(1080, 1920);
    layout.app.ScreenInit();
    // The run before this line has settled the unit, so the next one finds it unchanged and must
    // keep the marker value 12.
    layout.app.baseUnitAdaptive = 12;
    layout.app.ScreenInit();
    EXPECT_EQ(layout.app.baseUnitAdaptive, 12);
    // Another scale means another unit, and an adaptive value found for the old unit must not
    // survive it.
    layout.app.gameScale = 4;
    layout.app.ScreenInit();
    EXPECT_EQ(layout.app.baseUnitAdaptive, 0);
}

TEST(ScreenInit, AreaListsOfEachScreenInPortrait)
{
    Layout layout(1080, 1920);
    main& app = layout.app;
    const float u = 64.8f;
    const float icon = 2.2f * u;

    app.state = 5;
    app.ScreenInit();
    ASSERT_EQ(app.screenAreas.size(), 2u);
    ExpectArea(app.screenAreas[0], {-540, -960, 1080, 1920}, "intro screen");
    // Half the screen's width, half as high as wide, and centred: x = -540 / 2 and y = -270 / 2.
    ExpectArea(app.screenAreas[1], {-270, -135, 540, 270}, "intro mark");

    app.state = 105;
    app.ScreenInit();
    ASSERT_EQ(app.screenAreas.size(), 5u);
    // Half a unit from the left edge, then the icon, then half a unit of space: 32.4 - 540 +
    // 142.56 + 32.4 = -332.64. The title is 540 + 332.64 - 64.8 = 807.84 wide and so ends one unit
    // before the right edge.
    const float titleX = u / 2 - 540 + icon + u / 2;
    ExpectArea(app.screenAreas[0], {u / 2 - 540, 960 - u, icon, 0}, "list head icon");
    ExpectArea(app.screenAreas[1], {titleX, 960 - u, 540 - titleX - u, 0}, "list title");
    ExpectArea(app.screenAreas[2], {-540, u, 1080, 0}, "list");
    ExpectArea(app.screenAreas[3], {-540, -960, 1080, 0}, "list bottom");
    ExpectArea(app.screenAreas[4], {u, 1.5f * u, 1080 - 2 * u, 0}, "row margins");

    app.state = 135;
    app.ScreenInit();
    ASSERT_EQ(app.screenAreas.size(), 6u);
    ExpectArea(app.screenAreas[1], {titleX, 960 - u, 540 - titleX - u, 0}, "lesson title");
    ExpectArea(app.screenAreas[2], {u - 540, 1.5f * u - 960, 1080 - 2 * u, 0}, "lesson bottom band");
    ExpectArea(app.screenAreas[3], {u - 540, 2.5f * u, 1080 - 2 * u, 0}, "lesson spacing 3");
    ExpectArea(app.screenAreas[4], {u - 540, 1.5f * u, 1080 - 2 * u, 0}, "lesson spacing 4");
    ExpectArea(app.screenAreas[5], {u - 540, u, 1080 - 2 * u, 0}, "lesson spacing 5");

    app.state = 145;
    app.ScreenInit();
    ASSERT_EQ(app.screenAreas.size(), 3u);
    ExpectArea(app.screenAreas[0], {u - 540, 960 - 1.3f * u, 1080 - 2 * u, 0}, "results head");
    ExpectArea(app.screenAreas[1], {u - 540, 1.5f * u - 960, 1080 - 2 * u, 0}, "results bottom");
    ExpectArea(app.screenAreas[2], {u - 540, 0, 1080 - 2 * u, 0}, "results middle");

    // Beyond the screens the previous areas stay; below them there are none.
    app.state = 160;
    app.ScreenInit();
    // These three are the results areas left by state 145, so this check depends on running right
    // after that block.
    EXPECT_EQ(app.screenAreas.size(), 3u);
    app.state = -1;
    app.ScreenInit();
    EXPECT_TRUE(app.screenAreas.empty());
}

TEST(ScreenInit, AreaListsInLandscape)
{
    Layout layout(1920, 1080);
    main& app = layout.app;
    // The same unit as in portrait, because the shorter side is still 1080.
    const float u = 64.8f;

    app.state = 0;
    app.ScreenInit();
    // Landscape takes 0.3 of the width, 1920 * 0.3 = 576, where portrait takes half; the height is
    // again half of that.
    ExpectArea(app.screenAreas[1], {-288, -144, 576, 288}, "intro mark");

    app.state = 115;
    app.ScreenInit();
    // The distance from the top shrinks from 1 unit in portrait to 0.5, while the half unit at the
    // side stays. State 115 gets the same list layout as 105.
    ExpectArea(app.screenAreas[0], {u / 2 - 960, 540 - 0.5f * u, 2.2f * u, 0}, "list head icon");
    ExpectArea(app.screenAreas[2], {-960, 0.5f * u, 1920, 0}, "list");
    ExpectArea(app.screenAreas[4], {u, u, 1920 - 2 * u, 0}, "row margins");

    app.state = 138;
    app.ScreenInit();
    ExpectArea(app.screenAreas[2], {u - 960, u - 540, 1920 - 2 * u, 0}, "lesson bottom band");
    ExpectArea(app.screenAreas[3], {u - 960, u, 1920 - 2 * u, 0}, "lesson spacing 3");
    ExpectArea(app.screenAreas[5], {u - 960, 0.75f * u, 1920 - 2 * u, 0}, "lesson spacing 5");

    app.state = 140;
    app.ScreenInit();
    // State 140 already counts as the results screen, which the portrait test enters with 145. The
    // head's distance from the top goes from 1.3 units to 0.8.
    ExpectArea(app.screenAreas[0], {u - 960, 540 - 0.8f * u, 1920 - 2 * u, 0}, "results head");
}

TEST(ScreenInit, MenuAreasOnlyWhileAMenuIsOpen)
{
    Layout layout(1080, 1920);
    main& app = layout.app;
    const float u = 64.8f;
    app.state = 105;
    app.ScreenInit();
    EXPECT_TRUE(app.screenAreasMenu.empty());

    app.stateMenu = 100;
    app.ScreenInit();
    ASSERT_EQ(app.screenAreasMenu.size(), 7u);
    ExpectArea(app.screenAreasMenu[0], {-540, -960, 1080, 1920}, "menu screen");
    // The panel sits against the left edge and is 11 * 64.8 = 712.8 wide, which leaves 367.2 of
    // the 1080 beside it.
    ExpectArea(app.screenAreasMenu[1], {-540, -960, 11 * u, 1920}, "main menu panel");
    ExpectArea(app.screenAreasMenu[2], {u / 2 - 540, 960 - u, 2.2f * u, 0}, "menu head icon");
    ExpectArea(app.screenAreasMenu[4], {-540, 1.5f * u, 1080, 0}, "item area");
    ExpectArea(app.screenAreasMenu[5], {-540, -960, 1080, 0}, "menu bottom");
    ExpectArea(app.screenAreasMenu[6], {u, 1.5f * u, 1080 - 2 * u, 0}, "item margins");
}

TEST(ScreenInit, MessageBoxLeavesSideMarginsOnlyInLandscape)
{
    Layout portrait(1080, 1920);
    // Set by hand instead of through Message, so the areas are checked without any rows being
    // built.
    portrait.app.stateMessage = 1;
    portrait.app.ScreenInit();
    ASSERT_EQ(portrait.app.screenAreasMessage.size(), 3u);
    // ScreenInit leaves the height at 0; the box's real height follows from its rows, as the
    // message box tests check.
    ExpectArea(portrait.app.screenAreasMessage[1], {-540, 0, 1080, 0}, "portrait box");
    ExpectArea(portrait.app.screenAreasMessage[2], {64.8f, 64.8f, 1080 - 2 * 64.8f, 0}, "portrait inner");

    Layout landscape(1920, 1080);
    landscape.app.stateMessage = 1;
    landscape.app.ScreenInit();
    const float u = 64.8f;
    // ((1920 - 1080) / u / 2 - 3) * 0.8 + 3 = 5.7852 units on each side.
    const float margin = 5.78519f * u;
    ExpectArea(landscape.app.screenAreasMessage[1], {margin - 960, 0, 1920 - 2 * margin, 0}, "landscape box");
    // The margin is 5.78519 * 64.8 = 374.88, and 1920 - 2 * 374.88 = 1170.24. One unit of inset on
    // each side then leaves 1040.64 for the inner width.
    EXPECT_NEAR(landscape.app.screenAreasMessage[1].z, 1170.24f, 0.05f);
    EXPECT_NEAR(landscape.app.screenAreasMessage[2].z, 1170.24f - 2 * u, 0.05f);
}

TEST(ScreenInit, SizesBackgroundAndBlockingLayerAndColoursTheBackground)
{
    Layout layout(1080, 1920);
    main& app = layout.app;
    app.gameSkin = 1;
    app.ScreenInit();
    ASSERT_NE(app.screenBackgroundRtr, nullptr);
    EXPECT_EQ(app.screenBackgroundRtr->size(), (platform::Vec2 {1080, 1920}));
    EXPECT_EQ(app.screenBlockRtr->size(), (platform::Vec2 {1080, 1920}));
    // Later runs reuse this component, so the pointer still serves for the second skin below.
    auto* image = app.screenBackgroundRtr->object().GetComponent<platform::Image>();
    EXPECT_EQ(image->color(), main::HexToColor("000000"));
    EXPECT_EQ(image->picture(), nullptr);

    app.gameSkin = 0;
    // Skin and size change together here, to show that another run updates layers that already
    // exist.
    layout.rig.scene.SetScreenSize({800, 600});
    app.ScreenInit();
    EXPECT_EQ(image->color(), main::HexToColor("e4e2d8"));
    EXPECT_EQ(app.screenBackgroundRtr->size(), (platform::Vec2 {800, 600}));
    EXPECT_EQ(app.screenBlockRtr->size(), (platform::Vec2 {800, 600}));
}

TEST(ScreenInit, FitsABackgroundPictureByTheSkinsMode)
{
    Layout layout(1080, 1920);
    main& app = layout.app;
    auto picture = platform::Picture::Solid(200, 100, {1, 0, 0, 1});
    ASSERT_NE(picture, nullptr);
    auto* image = app.screenBackgroundRtr->object().GetComponent<platform::Image>();

    // Cover: the taller side decides, the aspect stays.
    app.screenSkins[0].gameBackgroundTexture = picture;
    app.screenSkins[0].gameBackgroundTextureMode = 0;
    app.ScreenInit();
    EXPECT_EQ(image->picture(), picture);
    // Fitting the width would give 1080 x 540 and leave most of the height bare. So the height
    // decides: 1920 / 100 = 19.2, and 200 * 19.2 = 3840.
    EXPECT_EQ(app.screenBackgroundRtr->size(), (platform::Vec2 {3840, 1920}));
    layout.rig.scene.SetScreenSize({1080, 400});
    app.ScreenInit();
    // Now fitting the height would give only 800 x 400, so the width decides: 1080 / 200 = 5.4,
    // and 100 * 5.4 = 540.
    EXPECT_EQ(app.screenBackgroundRtr->size(), (platform::Vec2 {1080, 540}));

    // Tiles: one per four units.
    layout.rig.scene.SetScreenSize({1080, 1920});
    app.screenSkins[0].gameBackgroundTextureMode = 1;
    // The screen is back at 1080 x 1920 for this run because the unit follows the shorter side;
    // with a height of 400 it would not be 64.8.
    app.ScreenInit();
    EXPECT_EQ(app.screenBackgroundRtr->size(), (platform::Vec2 {1080, 1920}));
    // A tile is 4 * 64.8 = 259.2 wide, so the picture repeats about 4.17 times across and 7.41
    // times down, while the object keeps the screen's size.
    EXPECT_NEAR(image->textureRect().width, 1080 / (4 * 64.8f), 1e-4f);
    EXPECT_NEAR(image->textureRect().height, 1920 / (4 * 64.8f), 1e-4f);

    // Any other mode stretches over the screen.
    app.screenSkins[0].gameBackgroundTextureMode = 2;
    app.ScreenInit();
    EXPECT_EQ(app.screenBackgroundRtr->size(), (platform::Vec2 {1080, 1920}));
    // The repeat counts left by the tiled mode must be reset, or the stretched picture would still
    // be tiled.
    EXPECT_EQ(image->textureRect(), (platform::Rect {0, 0, 1, 1}));

    // A skin without a picture drops the previous one.
    app.gameSkin = 1;
    // Skin 0 still holds its picture; what counts is the current skin, so the image has to let go
    // of the old one.
    app.ScreenInit();
    EXPECT_EQ(image->picture(), nullptr);
}

TEST(InterfaceSwitch, ShowsTheRootOfTheStateAndTheOpenOverlays)
{
    Layout layout(540, 960);
    main& app = layout.app;
    struct Case {
        int state, menu, message;
        bool intro, list, game, result;
    };
    // States are grouped in ranges, tried at their edges: 0 and 9 show the intro, 10 and 129 the
    // list, 130 and 139 the lesson. 145 shows the results, while 150 and -1 show no root. Menu and
    // message follow their own values, whatever the state.
    const Case cases[] = {
        {0, 0, 0, true, false, false, false},
        {9, 0, 0, true, false, false, false},
        {10, 0, 0, false, true, false, false},
        {129, 100, 0, false, true, false, false},
        {130, 0, 1, false, false, true, false},
        {139, 0, 0, false, false, true, false},
        {145, 0, 0, false, false, false, true},
        {150, 0, 0, false, false, false, false},
        {-1, 0, 0, false, false, false, false},
    };
    // The cases share one controller, so they also check that the previous root is hidden: going
    // from 9 to 10, the intro goes off as the list comes on.
    for (const Case& c : cases) {
        app.state = c.state;
        app.stateMenu = c.menu;
        app.stateMessage = c.message;
        app.InterfaceSwitch();
        EXPECT_EQ(app.interfaceIntroObj->activeSelf(), c.intro) << c.state;
        EXPECT_EQ(app.interfaceListObj->activeSelf(), c.list) << c.state;
        EXPECT_EQ(app.interfaceGameObj->activeSelf(), c.game) << c.state;
        EXPECT_EQ(app.interfaceResultObj->activeSelf(), c.result) << c.state;
        EXPECT_EQ(app.interfaceMenuObj->activeSelf(), c.menu != 0) << c.state;
        EXPECT_EQ(app.interfaceMessageObj->activeSelf(), c.message != 0) << c.state;
    }
}

TEST(ScreenClear, RemovesTheRowsAndMovesTheHeadOffTheTop)
{
    struct Case {
        int state;
        bool list; // the list screen, else the lesson screen
    };
    for (const Case c : {Case {105, true}, Case {135, false}}) {
        Layout layout(540, 960);
        main& app = layout.app;
        app.state = c.state;
        app.InterfaceSwitch();
        platform::Object* root = c.list ? app.interfaceListObj : app.interfaceGameObj;
        platform::Object* rows = c.list ? app.listButtonsObj : app.gameButtonsObj;
        platform::Object& head = root->CreateChild("Head");
        rows->CreateChild("Row_a");
        rows->CreateChild("Row_b");

        app.ScreenClear();
        EXPECT_EQ(rows->Child("Row_a"), nullptr) << c.state;
        // Removed rows may stay among the children until the scene updates, but renamed and
        // inactive, so a lookup of Row_a in the same frame cannot return the old one.
        for (const auto& child : rows->children()) {
            EXPECT_EQ(child->name(), "Object_for_remove");
            EXPECT_FALSE(child->activeSelf());
        }
        EXPECT_FLOAT_EQ(head.rectTransform().localPosition().x, 0);
        // 960 is one full screen height. The head is moved, not removed, so the reference to it
        // stays valid.
        EXPECT_FLOAT_EQ(head.rectTransform().localPosition().y, 960);
        layout.rig.scene.Update();
        // Destruction waits for the scene's Update, so the count can be 0 only after it.
        EXPECT_EQ(rows->childCount(), 0u) << c.state;
    }
}

TEST(ScreenClear, LeavesHiddenAndOtherScreensAlone)
{
    for (int state : {5, 105, 145}) {
        Layout layout(540, 960);
        main& app = layout.app;
        app.state = state;
        // The list root is hidden for every case but 105, where the state's root is hidden by hand.
        app.InterfaceSwitch();
        // State 105 selects the list, so hiding its root by hand shows that ScreenClear looks at
        // visibility as well as at the state.
        if (state == 105) {
            app.interfaceListObj->SetActive(false);
        }
        app.listButtonsObj->CreateChild("Row");
        app.ScreenClear();
        EXPECT_NE(app.listButtonsObj->Child("Row"), nullptr) << state;
    }
}

TEST(ObjectRemove, HidesAndRenamesAtOnceAndDestroysAfterTheFrame)
{
    Layout layout(540, 960);
    main& app = layout.app;
    platform::Object& object = app.interfaceMessageObj->CreateChild("Item_3");
    // A ref does not keep its object alive; it turns false on destruction. After the Update below
    // it is the only handle that may be used, since the plain reference then dangles.
    platform::ObjectRef ref = object.ref();
    app.ObjectRemove(&object);
    EXPECT_FALSE(object.activeSelf());
    EXPECT_EQ(object.name(), "Object_for_remove");
    EXPECT_EQ(app.interfaceMessageObj->Child("Item_3"), nullptr);
    EXPECT_TRUE(ref);
    layout.rig.scene.Update();
    EXPECT_FALSE(ref);
    // Null is accepted; the check is simply that the call returns.
    app.ObjectRemove(nullptr);
}

TEST(ScreenBlock, ShowsAndHidesTheBlockingLayer)
{
    Layout layout(540, 960);
    main& app = layout.app;
    platform::Object& layer = app.screenBlockRtr->object();
    // The layer has to start hidden, or the first ScreenBlock(1) would prove nothing.
    EXPECT_FALSE(layer.activeSelf());
    app.ScreenBlock(1);
    EXPECT_TRUE(layer.activeSelf());
    app.ScreenBlock(0);
    EXPECT_FALSE(layer.activeSelf());
}

TEST(ScreenUpdate, CancelsAGestureInProgress)
{
    Layout layout(540, 960);
    main& app = layout.app;
    app.state = 105;
    // The gesture is faked by writing the field, with no drag played, so the return to 0 comes
    // from ScreenUpdate alone.
    app.swipeState = 2;
    app.ScreenUpdate(true);
    EXPECT_EQ(app.swipeState, 0);
}

} // namespace
} // namespace wordvane
