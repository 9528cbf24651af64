/*
 * Checks what one controller frame does and in what order, by stepping the rig and reading state,
 * gameTime and the requested frame rates. gameTime serves as the witness: it grows by one step
 * when the state's handler runs and stays put when the frame ends earlier. The start-up tests
 * check what Start finds and resets, and the last test lets the scene drive the controller instead
 * of the rig.
 */
#include "controller_rig.h"

#include <gtest/gtest.h>

namespace wordvane {
namespace {

using testing::ControllerRig;
using testing::kFrameStep;

TEST(FrameStep, InitialiserFrameRunsNothingElseButSetsTheFrameRate)
{
    ControllerRig rig;
    rig.Start();
    main& app = rig.app();
    app.state = 110;
    // gameTime is still 0, within a boost that lasts until 5, so the highest frame rate is
    // expected below.
    app.boostTime = 5;
    rig.PressBack();
    rig.Frame();

    // The level list was built; the back key of that frame was not looked at, no clock advanced.
    EXPECT_EQ(app.state, 115);
    EXPECT_FLOAT_EQ(app.gameTime, 0);
    ASSERT_EQ(rig.frameRates.size(), 1u);
    EXPECT_EQ(rig.frameRates.back(), app.maxFrameRate);

    rig.Frame();
    // The back key would lead from 115 to 100, so this also shows that the press from the first
    // frame was dropped and not kept for later.
    EXPECT_EQ(app.state, 115);
    EXPECT_NEAR(app.gameTime, kFrameStep, 1e-6);
}

TEST(FrameStep, BackKeyFrameRunsNoHandlerAndKeepsTheGameClock)
{
    ControllerRig rig;
    rig.Start();
    main& app = rig.app();
    app.state = 145; // results: the back key does nothing there
    rig.Frame();
    float before = app.gameTime;
    EXPECT_NEAR(before, kFrameStep, 1e-6);

    rig.PressBack();
    rig.Frame();
    EXPECT_FLOAT_EQ(app.gameTime, before);
    EXPECT_EQ(app.state, 145);

    // The press holds the clock for one frame only; the handler runs again on the next.
    rig.Frame();
    EXPECT_NEAR(app.gameTime, before + kFrameStep, 1e-6);
}

TEST(FrameStep, ResizeIsLaidOutOnTheNextFrame)
{
    ControllerRig rig;
    rig.Start();
    main& app = rig.app();
    app.state = 115;
    rig.Frame();
    EXPECT_EQ(app.screenSize, (platform::Vec2 {540, 960}));

    rig.scene.SetScreenSize({960, 540});
    // Changing the scene's size alone must not touch the controller; it takes the new size over in
    // its next frame.
    EXPECT_EQ(app.screenSize, (platform::Vec2 {540, 960}));
    rig.Frame();
    EXPECT_EQ(app.screenSize, (platform::Vec2 {960, 540}));
    // The frame went on to its handler after the relayout.
    EXPECT_NEAR(app.gameTime, 2 * kFrameStep, 1e-6);
}

TEST(FrameStep, FrameRateIsBoostedWhileTheGameClockIsWithinTheBoost)
{
    ControllerRig rig;
    rig.Start();
    main& app = rig.app();
    app.state = 115;
    app.FrameRateBoost(0.25f);
    // The shorter boost must not cut the longer one. If 0.15 replaced 0.25, the second frame at
    // 0.2 would already ask for 31.
    app.FrameRateBoost(0.15f);
    for (int i = 0; i < 4; ++i) {
        // The rate follows the clock after it has advanced. Judged before the advance, the third
        // frame would still be at 0.2 and ask for 61.
        rig.Frame();
    }
    // gameTime 0.1, 0.2 are within the boost; 0.3 and 0.4 are past it.
    EXPECT_EQ(rig.frameRates, (std::vector<int> {61, 61, 31, 31}));
}

TEST(FrameStep, OnlyHandlerStatesAdvanceTheGameClock)
{
    struct Case {
        int state;
        bool advances;
    };
    // The states that advance have a handler for each frame; in the others the frame must leave
    // both the state and the clock alone.
    const Case cases[] = {
        {7, true},
        {35, true},
        {105, true},
        {115, true},
        {125, true},
        {145, true},
        {59, false},
        {69, false},
        {133, false},
        {134, false},
        {1, false},
    };
    for (const Case& c : cases) {
        ControllerRig rig;
        rig.Start();
        main& app = rig.app();
        app.state = c.state;
        rig.Frame();
        EXPECT_EQ(app.state, c.state) << "state " << c.state;
        EXPECT_NEAR(app.gameTime, c.advances ? kFrameStep : 0, 1e-6) << "state " << c.state;
    }
}

TEST(StartUp, FindsTheScreenRootsAndStartsAtTheIntro)
{
    ControllerRig rig;
    main& app = rig.app();
    // Values left over from an earlier run, set before Start so that the zeros below prove a reset
    // and not just the defaults.
    app.state = 135;
    app.stateMenu = 100;
    app.gameTime = 3;
    rig.Start();
    EXPECT_NE(app.interfaceIntroObj, nullptr);
    EXPECT_NE(app.interfaceListObj, nullptr);
    EXPECT_NE(app.interfaceGameObj, nullptr);
    EXPECT_NE(app.interfaceResultObj, nullptr);
    EXPECT_NE(app.interfaceMenuObj, nullptr);
    EXPECT_NE(app.interfaceMessageObj, nullptr);
    // Compared with the full path, as a mere check for null would accept an object from another
    // part of the canvas.
    EXPECT_EQ(app.listButtonsObj, rig.scene.Find("Canvas/List/ButtonsArea/Viewport/Content"));
    ASSERT_NE(app.gameButtonsObj, nullptr);
    EXPECT_EQ(app.gameButtonsObj->name(), "Buttons");
    ASSERT_NE(app.screenBackgroundRtr, nullptr);
    ASSERT_NE(app.screenBlockRtr, nullptr);
    EXPECT_EQ(app.screenBlockRtr->object().name(), "BlockingLayer");
    EXPECT_EQ(app.state, 0);
    EXPECT_EQ(app.stateMenu, 0);
    EXPECT_FLOAT_EQ(app.gameTime, 0);
    ASSERT_EQ(app.syncData.items.size(), 2u);
    EXPECT_TRUE(app.syncData.items[0].empty());
    EXPECT_FALSE(app.syncData.answerData.has_value());

    // State 0 builds the intro, and that one frame moves on to 5.
    rig.Frame();
    EXPECT_EQ(app.state, 5);
}

TEST(StartUp, ReadsTheCurrentProfile)
{
    ControllerRig rig;
    // Stored before Start, which reads the profile; the number 3 also appears in the uids list.
    rig.store->SetInt("user", 3);
    rig.store->SetString("uids", "0,3");
    rig.Start();
    EXPECT_EQ(rig.app().gameUser, 3);
}

} // namespace
} // namespace wordvane

namespace wordvane {
namespace {

TEST(FrameStep, TheSceneStartsTheControllerAndStepsItEachFrame)
{
    testing::ControllerRig rig;
    // Neither Start nor Frame of the rig is called in this test, so the scene's Update has to do
    // both. The clock is still ticked by hand before each update.
    rig.clock.Tick();
    rig.scene.Update();
    // Start-up found the roots, then the frame built the intro.
    EXPECT_NE(rig.app().interfaceIntroObj, nullptr);
    EXPECT_EQ(rig.app().state, 5);
    // One request for each frame, so the count shows that the controller was stepped once and not
    // twice.
    EXPECT_EQ(rig.frameRates.size(), 1u);
    rig.clock.Tick();
    rig.scene.Update();
    EXPECT_EQ(rig.frameRates.size(), 2u);
}

} // namespace
} // namespace wordvane
