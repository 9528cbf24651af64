#include <gtest/gtest.h>

#include "controller_rig.h"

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
