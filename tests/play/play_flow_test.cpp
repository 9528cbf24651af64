#include "play_rig.h"

namespace wordvane::testing {
namespace {

TEST(PlayFlow, LearnLessonAnsweredRightRecordsEveryQuestion)
{
    PlayRig rig;
    rig.Course(2);
    rig.Begin();
    rig.app->gameLessonSize = 0;
    ASSERT_TRUE(rig.Play(0, 1)) << "state " << rig.app->state;
    EXPECT_EQ(rig.app->gameProgressMax, 8);
    const int startIter = rig.app->primaryIter;
    for (int q = 0; q < 8; ++q) {
        ASSERT_TRUE(rig.AnswerRight()) << "question " << q << " state " << rig.app->state;
    }
    EXPECT_EQ(rig.app->state, 145);
    EXPECT_EQ(rig.app->resultText + rig.app->resultVoice, 8);
    EXPECT_GT(rig.app->gameIter, startIter);
    EXPECT_EQ(rig.store->GetInt(storage::ProfileKey(0, storage::kNameIter), -1), rig.app->gameIter);
}

} // namespace
} // namespace wordvane::testing
