/*
 * Covers the confirmed ways out of a running lesson and the texts that ask for them. Leaving and
 * replaying put gameIter back to primaryIter, the value copied when state 130 ran; restoring
 * instead moves it forward, one step for each record it resets. The restore test saves a level,
 * empties the loaded lists and loads the level again afterwards, so it compares what reached the
 * store.
 */
#include "controller_rig.h"

#include <gtest/gtest.h>

namespace wordvane {
namespace {

using testing::ControllerRig;

TEST(LessonDialogs, LeavingOrReplayingDropsTheLessonsQuestionCount)
{
    struct Case {
        const char* name;
        int mode;
        void (main::*ok)();
        int stateAfter;
    };
    const Case cases[] = {
        {"leave a lesson", 2, &main::GameBreakOk, 120},
        {"leave a test", 10, &main::GameBreakOk, 100},
        {"replay a lesson", 1, &main::GameReplayOk, 130},
        {"replay a test", 10, &main::GameReplayOk, 130},
    };
    for (const Case& c : cases) {
        ControllerRig rig;
        rig.Start();
        main& app = rig.app();
        app.gameMode = c.mode;
        app.gameLevel = 3;
        app.gameIter = 40;
        // This frame copies gameIter into primaryIter. Without it the handlers would have no
        // lesson start to return to, and 52 could not go back to 40.
        app.state = 130;
        rig.Frame();
        ASSERT_EQ(app.primaryIter, 40) << c.name;
        app.state = 135;
        app.gameIter = 52; // questions asked during the lesson
        (app.*c.ok)();
        EXPECT_EQ(app.gameIter, 40) << c.name;
        EXPECT_EQ(app.state, c.stateAfter) << c.name;
    }
}

TEST(LessonDialogs, ConfirmationTextsAddTheLessonSentenceInLessonModes)
{
    ControllerRig rig;
    main& app = rig.app();
    // Large enough to hold both 48 and 52, while 500 below lies past the end and must give an
    // empty string.
    app.phrasesInterface.assign(80, "");
    app.phrasesInterface[48] = "Leave?";
    app.phrasesInterface[52] = "Progress stays.";
    app.gameMode = 4;
    EXPECT_EQ(app.LessonDialogText(48), "Leave? Progress stays.");
    app.gameMode = 10;
    EXPECT_EQ(app.LessonDialogText(48), "Leave?");
    EXPECT_EQ(app.InterfaceText(500), "");
}

} // namespace
} // namespace wordvane

namespace wordvane {
namespace {

main::phraseState2 Record(int questionIter, int answerIter, std::vector<uint8_t> learn,
    std::vector<uint8_t> listen, uint8_t state, int btime)
{
    main::phraseState2 record;
    record.questionIter = questionIter;
    record.answerIter = answerIter;
    for (uint8_t b : learn) {
        record.learn.Add(b);
    }
    for (uint8_t b : listen) {
        record.listen.Add(b);
    }
    record.state = state;
    record.btime = btime;
    return record;
}

std::vector<uint8_t> Bytes(const platform::DotNetList<uint8_t>& list)
{
    // Copied into a vector, which the test library can compare and print on a mismatch.
    return {list.begin(), list.end()};
}

void ExpectSameRecord(const main::phraseState2& actual, const main::phraseState2& expected, int index)
{
    EXPECT_EQ(actual.questionIter, expected.questionIter) << "record " << index;
    EXPECT_EQ(actual.answerIter, expected.answerIter) << "record " << index;
    EXPECT_EQ(Bytes(actual.learn), Bytes(expected.learn)) << "record " << index;
    EXPECT_EQ(Bytes(actual.listen), Bytes(expected.listen)) << "record " << index;
    EXPECT_EQ(actual.state, expected.state) << "record " << index;
    EXPECT_EQ(actual.btime, expected.btime) << "record " << index;
}

// Records with state 1 are the excluded ones, here 1 and 3. Both lose their history and take the
// next counter values, 101 and 102, so gameIter ends at 102 and levelAmount grows from 2 to 4.
// Records 0 and 2 must come back unchanged in every field compared.
TEST(LessonDialogs, RestoreResetsExactlyTheExcludedRecordsAndStoresThem)
{
    testing::ControllerRig rig;
    rig.Start();
    main& app = rig.app();
    app.gameLangDest = 0;
    app.gameLevel = 2;
    app.gameMode = 1;
    app.gameIter = 100;
    app.levelStates.assign(5, {0, 0, 0, 1});
    app.levelAmount.assign(5, 2);
    app.favLevels.assign(5, {});
    app.favStates.assign(5, {});

    const std::vector<main::phraseState2> stored = {
        Record(50, 51, {3, 5}, {}, 0, 1000),
        Record(60, 61, {1}, {1, 3}, 1, 900),
        Record(70, 0, {}, {7}, 0, 1100),
        Record(80, 82, {9, 9, 9}, {}, 1, 1200),
    };
    app.dictState.Clear();
    for (const auto& record : stored) {
        app.dictState.Add(record);
    }
    app.phrasesStates.assign(4, {0.5f, 0.5f});
    app.DictionarySaveLevel(2);
    // Whatever the lesson had loaded goes; the restore reads the stored level.
    app.dictState.Clear();
    app.phrasesStates.clear();

    app.state = 135;
    app.GameRestoreOk();

    EXPECT_EQ(app.state, 130);
    EXPECT_EQ(app.gameIter, 102);
    EXPECT_EQ(rig.store->GetInt("0_iter", -1), 102);
    EXPECT_EQ(app.levelAmount[2], 4);
    ASSERT_EQ(app.phrasesStates.size(), 4u);
    // The reset phrases also fall from the {0.5, 0.5} given above to zero.
    EXPECT_EQ(app.phrasesStates[1], (platform::Vec2 {0, 0}));
    EXPECT_EQ(app.phrasesStates[3], (platform::Vec2 {0, 0}));

    int active = 0;
    // Loads from the store again; active comes back as 4 because no record is excluded any more.
    ASSERT_TRUE(app.DictionaryLoadLevelState(2, 0, active));
    EXPECT_EQ(active, 4);
    ASSERT_EQ(app.dictState.Count(), 4);
    ExpectSameRecord(app.dictState[0], stored[0], 0);
    ExpectSameRecord(app.dictState[1], Record(101, 0, {}, {}, 0, 0), 1);
    ExpectSameRecord(app.dictState[2], stored[2], 2);
    ExpectSameRecord(app.dictState[3], Record(102, 0, {}, {}, 0, 0), 3);
}

} // namespace
} // namespace wordvane
