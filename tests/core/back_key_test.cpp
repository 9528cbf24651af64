/*
 * Sends one back key press to each screen state and checks the state after a single frame. Menus
 * and message boxes lying over a screen must keep the key from changing the state below.
 */
#include "controller_rig.h"

#include <gtest/gtest.h>

namespace wordvane {
namespace {

using testing::ControllerRig;

TEST(BackKey, ActsByStateAndNeverRunsTheHandler)
{
    struct Case {
        const char* name;
        int state;
        int menu;
        int message;
        int level;
        int stateAfter;
    };
    const Case cases[] = {
        // The part list only sends the app to the background; the state stays.
        {"part list", 105, 0, 0, 0, 105},
        {"level list", 115, 0, 0, 0, 100},
        {"mode list of a level", 125, 0, 0, 4, 110},
        {"mode list of the favourites", 125, 0, 0, 991, 100},
        // The lesson asks before leaving; the answer decides.
        {"lesson", 135, 0, 0, 4, 135},
        {"results", 145, 0, 0, 4, 145},
        {"first-start language menu", 35, 120, 0, 0, 35},
        {"menu over the level list", 115, 100, 0, 0, 115},
        {"message over the level list", 115, 0, 1, 0, 115},
        {"message over a menu", 125, 100, 1, 4, 125},
        {"loading", 55, 0, 0, 0, 55},
    };
    // A new rig for each case, so no state or queued key carries over.
    for (const Case& c : cases) {
        ControllerRig rig;
        rig.Start();
        main& app = rig.app();
        app.state = c.state;
        app.stateMenu = c.menu;
        app.stateMessage = c.message;
        app.gameLevel = c.level;
        rig.PressBack();
        // One frame only: a new state such as 110 is still visible, while the next frame would
        // build that list and move on to 115.
        rig.Frame();
        EXPECT_EQ(app.state, c.stateAfter) << c.name;
        // A frame that reached the handler would have added 0.1.
        EXPECT_FLOAT_EQ(app.gameTime, 0) << c.name;
    }
}

} // namespace
} // namespace wordvane
