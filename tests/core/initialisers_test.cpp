/*
 * Puts the controller into an initialiser's state, runs a frame and checks the state it moves to,
 * together with the fields and stored keys it touched on the way. Each case builds its own
 * ControllerRig, so no row of a table sees what an earlier one stored. Start runs before the state
 * is overwritten, and Frame is what then carries out the step under test.
 */
#include "controller_rig.h"

#include <gtest/gtest.h>

namespace wordvane {
namespace {

using testing::ControllerRig;

TEST(GameSetupInit, ChoosesTheNativeLanguageFromTheDeviceOnFirstStart)
{
    struct Case {
        const char* device;
        int native;
    };
    // A device language outside the known ones, here "de" or an empty string, falls back to 2, the
    // same value "es" gives.
    const Case cases[] = {{"ru", 1}, {"es", 2}, {"fr", 3}, {"pt", 6}, {"de", 2}, {"", 2}};
    for (const Case& c : cases) {
        ControllerRig rig(c.device);
        rig.Start();
        main& app = rig.app();
        app.state = 30;
        rig.Frame();
        EXPECT_EQ(app.gameLangSrc, c.native) << c.device;
        EXPECT_EQ(app.state, 35) << c.device;
        EXPECT_EQ(rig.store->GetInt("0_src", -1), c.native) << c.device;
        EXPECT_EQ(rig.store->GetInt("0_dest", -1), 0) << c.device;
    }
}

TEST(GameSetupInit, GoesStraightToLoadingWhenLanguagesAreSet)
{
    // A "ru" device would choose 1, so the 3 set below survives only if the choice is skipped.
    ControllerRig rig("ru");
    rig.Start();
    main& app = rig.app();
    app.gameLangSrc = 3;
    app.state = 30;
    rig.Frame();
    EXPECT_EQ(app.state, 50);
    EXPECT_EQ(app.gameLangSrc, 3);
    EXPECT_FALSE(rig.store->HasKey("0_src"));
}

TEST(GamePartInit, SyncsWhenDueAndTheProfileHasAnAccount)
{
    struct Case {
        const char* name;
        bool account;
        int syncAgo; // seconds since the last sync; -1: never synced
        int stateAfter; // 60 sync, 105 part list shown
    };
    // The limit is inclusive: 86400 seconds after the last sync it is due, at 86399 it is not.
    // Even a due sync needs the stored account.
    const Case cases[] = {
        {"due with account", true, 86400, 60},
        {"never synced", true, -1, 60},
        {"not yet due", true, 86399, 105},
        {"due without account", false, 86400, 105},
    };
    for (const Case& c : cases) {
        ControllerRig rig;
        rig.Start();
        main& app = rig.app();
        int now = app.AppTime();
        // A recent info answer, so the info request is not due.
        rig.store->SetInt("info_time", now - 10);
        if (c.account) {
            rig.store->SetString("0_login", "learner@example.org");
            rig.store->SetString("0_pass", "0123456789abcdef0123456789abcdef");
        }
        if (c.syncAgo >= 0) {
            rig.store->SetInt("0_sync", now - c.syncAgo);
        }
        // Starts true so that the reset shows: reaching the part list clears it, going to sync
        // leaves it alone.
        app.helpMess = true;
        app.state = 100;
        rig.Frame();
        EXPECT_EQ(app.state, c.stateAfter) << c.name;
        EXPECT_EQ(app.helpMess, c.stateAfter != 105) << c.name;
    }
}

TEST(GamePartInit, ShowsThePartListWhileAnInfoRequestIsOut)
{
    ControllerRig rig;
    rig.Start();
    // A stamp this old makes the info request due, unlike the recent one in the test above.
    rig.store->SetInt("info_time", 1);
    rig.app().state = 100;
    rig.Frame();
    EXPECT_EQ(rig.app().state, 105);
}

TEST(GamePlayInit, TakesTheLessonStartSnapshot)
{
    struct Case {
        const char* name;
        int level;
        int mode;
        main::levelState expected;
        bool helpMess;
    };
    const main::levelState level2 {0.5f, 0.25f, 38, 1};
    const main::levelState favourites {0.1f, 0.2f, 15, 1};
    // Level 991 lies outside the three levelStates set below, so its snapshot has to come from
    // favState.
    const Case cases[] = {
        {"level lesson", 2, 1, level2, false},
        {"favourites lesson", 991, 3, favourites, true},
        {"placement test", 0, 10, {0, 0, 0, 1}, false},
    };
    for (const Case& c : cases) {
        ControllerRig rig;
        rig.Start();
        main& app = rig.app();
        app.levelStates = {{}, {}, level2};
        app.favState = favourites;
        app.gameLevel = c.level;
        app.gameMode = c.mode;
        // Leftovers from an earlier lesson: the counter must be copied to primaryIter, the other
        // two cleared.
        app.gameIter = 77;
        app.resultText = 4;
        app.phrasesLoc = {1000, 1001};
        app.state = 130;
        rig.Frame();
        EXPECT_EQ(app.state, 132) << c.name;
        EXPECT_EQ(app.primaryIter, 77) << c.name;
        EXPECT_EQ(app.primaryState, c.expected) << c.name;
        EXPECT_EQ(app.helpMess, c.helpMess) << c.name;
        EXPECT_EQ(app.resultText, 0) << c.name;
        EXPECT_TRUE(app.phrasesLoc.empty()) << c.name;
    }
}

TEST(Initialisers, EachBuildsItsScreenAndWaits)
{
    const std::pair<int, int> cases[] = {{0, 5}, {110, 115}, {120, 125}, {140, 145}};
    for (auto [from, to] : cases) {
        ControllerRig rig;
        rig.Start();
        rig.app().state = from;
        rig.Frame();
        EXPECT_EQ(rig.app().state, to) << "from " << from;
    }
}

TEST(GameIntro, StaysUntilTheAnimationEndsOnceTheInfoRequestIsDone)
{
    ControllerRig rig;
    rig.Start();
    rig.app().state = 7;
    rig.Frame();
    // The second frame shows that the state holds and does not merely lag by one frame.
    rig.Frame();
    EXPECT_EQ(rig.app().state, 7);
}

} // namespace
} // namespace wordvane
