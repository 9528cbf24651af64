#include "online/online_fixture.h"

#include <gtest/gtest.h>

namespace wordvane::online {
namespace {

using testing::OnlineRig;

// Stores the records of a level whose first `excluded` phrases are excluded: they count as known,
// so the level's total is about 100 × excluded / 30.
void StoreLevel(main& app, int level, int excluded)
{
    app.DictionaryLoadLevelState(level, app.gameLangDest);
    for (int i = 0; i < excluded; ++i) {
        app.dictState[i].state = 1;
        app.phrasesStates[static_cast<size_t>(i)] = {1, 1};
    }
    app.DictionarySaveLevel(level);
}

std::string LevelKey(int level)
{
    return "0_level_" + std::to_string(level);
}

TEST(LevelOverview, SummarisesEveryLevelAtMostAHundredPerFrame)
{
    OnlineRig rig;
    main& app = rig.app();
    StoreLevel(app, 0, 12); // total 40: opens level 1
    StoreLevel(app, 5, 30); // total 100, stored as complete although level 4 is locked
    app.SavesSave(LevelKey(5) + "_state", 2, true);
    app.SavesSaveString("0_fav", "3=000AN,005B,1x,abcD", true);

    app.GameLoadInit(false);
    EXPECT_EQ(app.state, 55);
    EXPECT_EQ(app.gameActiveLevels, 186);
    std::vector<int> perFrame;
    int before = app.levelOverviewCount;
    for (int frame = 0; frame < 10 && app.state == 55; ++frame) {
        rig.Frame();
        perFrame.push_back(app.levelOverviewCount - before);
        before = app.levelOverviewCount;
    }
    // The manual clock stands still within a frame, so only the cap ends one.
    EXPECT_EQ(perFrame, (std::vector<int> {100, 86}));
    EXPECT_EQ(app.state, 100);
    ASSERT_EQ(app.levelStates.size(), 186u);
    ASSERT_EQ(app.levelAmount.size(), 186u);

    EXPECT_EQ(app.levelStates[0].state, 1);
    EXPECT_EQ(app.levelStates[0].total, 40);
    EXPECT_EQ(app.levelAmount[0], 18);
    // Opened by its predecessor, and stored as open.
    EXPECT_EQ(app.levelStates[1].state, 1);
    EXPECT_EQ(app.levelStates[1].total, 0);
    EXPECT_EQ(app.levelAmount[1], 30);
    EXPECT_TRUE(app.SavesHasKey(LevelKey(1), true));
    EXPECT_EQ(app.SavesLoadString(LevelKey(1), true), "");
    EXPECT_EQ(app.SavesLoad(LevelKey(1) + "_iter", -1, true), 0);
    // Level 1 has only 0 %: level 2 stays locked and unstored, and so do the levels after it.
    EXPECT_EQ(app.levelStates[2].state, 0);
    EXPECT_FALSE(app.SavesHasKey(LevelKey(2), true));
    EXPECT_EQ(app.levelStates[4].state, 0);
    EXPECT_EQ(app.levelStates[5].state, 2);
    EXPECT_EQ(app.levelStates[5].total, 100);
    EXPECT_EQ(app.levelAmount[5], 0);
    EXPECT_EQ(app.levelStates[6].state, 1);
    EXPECT_EQ(app.levelStates[7].state, 0);
    EXPECT_EQ(app.levelStates[185].state, 0);

    // The favourites: phrases A (0) and N (13) of level 0, B (1) of level 5; the malformed entries
    // are skipped alone.
    ASSERT_EQ(app.favLevels[0], (std::vector<int> {0, 13}));
    ASSERT_EQ(app.favStates[0].size(), 2u);
    EXPECT_EQ(app.favStates[0][0].x, 1.0f);
    EXPECT_EQ(app.favStates[0][0].y, 1.0f);
    EXPECT_EQ(app.favStates[0][1].x, 0.0f);
    ASSERT_EQ(app.favLevels[5], (std::vector<int> {1}));
    EXPECT_EQ(app.favStates[5][0].y, 1.0f);
}

TEST(LevelOverview, ASlowFrameEndsEarlyAndThePassResumesNextFrame)
{
    OnlineRig rig(platform::Clock::Mode::Real);
    main& app = rig.app();
    app.minFrameRate = 1000000; // a frame budget of a microsecond: one level per frame

    app.GameLoadInit(false);
    std::vector<int> perFrame;
    int before = 0;
    for (int frame = 0; frame < 400 && app.state == 55; ++frame) {
        rig.Frame();
        perFrame.push_back(app.levelOverviewCount - before);
        before = app.levelOverviewCount;
    }
    EXPECT_EQ(app.state, 100);
    EXPECT_EQ(app.levelOverviewCount, 186);
    ASSERT_FALSE(perFrame.empty());
    EXPECT_GE(perFrame.size(), 50u);
    for (int added : perFrame) {
        EXPECT_GE(added, 1);
        EXPECT_LT(added, 100);
    }
}

TEST(LevelOverview, ALanguageWithoutLevelsGoesStraightToThePartList)
{
    OnlineRig rig;
    main& app = rig.app();
    app.gameLangDest = 4; // not a language: -1 levels
    app.GameLoadInit(false);
    EXPECT_EQ(app.gameActiveLevels, -1);
    rig.Frame();
    EXPECT_EQ(app.state, 100);
    EXPECT_TRUE(app.levelStates.empty());
}

} // namespace
} // namespace wordvane::online
