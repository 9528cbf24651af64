// Journeys where the store or the screens could lose what the learner did: a data folder that
// cannot be written, a lesson whose results the store refused, an exclusion in a favourites
// lesson that is left early, and the settings menu opened from a lesson's hint.

#include "journeys/journey_fixture.h"

#include <algorithm>
#include <sqlite3.h>

namespace wordvane::journeys {
namespace {

TEST_F(JourneyTest, ADataFolderThatCannotBeWrittenIsSaidBeforeAnythingElse)
{
    // The store's file cannot be made: a folder stands in its place.
    fs::create_directories(root_ / "device" / "data" / "settings.db");
    JourneyApp& a = Launch();
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(a.StepUntil([&a] { return a.app().stateMessage != 0 || a.app().state >= 30; }, 600));
    ASSERT_NE(a.app().stateMessage, 0) << "state " << a.app().state;
    const std::string text = a.MessageText();
    EXPECT_NE(text.find((root_ / "device" / "data").string()), std::string::npos) << text;
    EXPECT_EQ(text.find(a.app().InterfaceText(127)), std::string::npos) << "no network error";

    // The first-start menu waits until the message was read.
    a.Step(300);
    EXPECT_EQ(a.app().stateMenu, 0);
    EXPECT_LE(a.app().state, 30);
    ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(54)), "");
    ASSERT_TRUE(a.WaitState(35, 600)) << "state " << a.app().state;
    EXPECT_EQ(a.app().stateMenu, 120);
}

TEST_F(JourneyTest, ALessonTheStoreRefusedIsNotShownAsKept)
{
    Launch();
    FirstStartToPartList();
    JourneyApp& a = *app_;
    OpenLesson(0, 0, 1);
    ExpectAsked();
    // From here on the disk takes nothing, as a full one would.
    a.store().RefuseWrites();
    testing::internal::CaptureStderr();
    ASSERT_EQ(a.AnswerAll(), "");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(a.app().state, 145);
    ASSERT_NE(a.app().stateMessage, 0) << "the results say that nothing was kept";
    const std::string text = a.MessageText();
    EXPECT_NE(text.find(a.app().services.folders.dataPath), std::string::npos) << text;
    EXPECT_EQ(text.find(a.app().InterfaceText(127)), std::string::npos) << "no network error";
    EXPECT_TRUE(StoredLevel(a, 0).Empty());
    // Behind the message, and after it, the results show none of the figures that were not kept.
    auto noFigures = [&a] {
        return !a.Shows("Canvas/Result/Total") && !a.Shows("Canvas/Result/Details")
            && a.Shows("Canvas/Result/Continue");
    };
    EXPECT_TRUE(noFigures());

    // After the message the part list shows what the store holds, not the lost lesson.
    ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(54)), "");
    a.Step(90);
    EXPECT_TRUE(noFigures());
    ASSERT_EQ(a.Press("Canvas/Result/Continue"), "");
    ASSERT_TRUE(a.WaitState(125, 600));
    a.driver().PressBack();
    ASSERT_TRUE(a.WaitState(115, 600));
    a.driver().PressBack();
    ASSERT_TRUE(a.StepUntil([&a] { return a.app().state == 105; }, 3000)) << a.app().state;
    EXPECT_EQ(a.app().levelStates.at(0).total, 0);
}

// Another program holds the store's write lock while a lesson ends: the frames go on, nothing is
// said to be lost, the results wait to show their figures until the lesson is in the store, and
// it lands there once the lock is gone.
TEST_F(JourneyTest, ALessonThatEndsWhileAnotherProgramLocksTheStoreLandsOnceTheLockIsGone)
{
    Launch();
    FirstStartToPartList();
    JourneyApp& a = *app_;
    OpenLesson(0, 0, 1);
    ExpectAsked();
    const std::string file = (root_ / "device" / "data" / "settings.db").string();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    testing::internal::CaptureStderr();
    ASSERT_EQ(a.AnswerAll(), "");
    ASSERT_EQ(a.app().state, 145);
    a.Step(60);
    EXPECT_EQ(a.app().stateMessage, 0) << "nothing was lost: " << a.MessageText();
    EXPECT_TRUE(a.app().SavesPending());
    EXPECT_FALSE(a.Shows("Canvas/Result/Total")) << "figures shown before they were kept";
    EXPECT_FALSE(a.Shows("Canvas/Result/Details"));
    // The app reads its own lesson; the file does not hold it yet.
    const std::string recordsKey = a.ProfileKey(storage::LevelRecordsName(kLearned, 0));
    EXPECT_FALSE(StoredLevel(a, 0).Empty());
    {
        auto reader = platform::SettingsStore::Open(file);
        ASSERT_NE(reader, nullptr);
        EXPECT_FALSE(reader->HasKey(recordsKey));
    }

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_TRUE(a.StepUntil([&a] { return a.Shows("Canvas/Result/Total"); }, 10))
        << "the figures never showed";
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(a.app().SavesPending());
    EXPECT_TRUE(a.Shows("Canvas/Result/Details"));
    EXPECT_EQ(a.app().stateMessage, 0);
    auto reader = platform::SettingsStore::Open(file);
    EXPECT_EQ(reader->GetString(recordsKey), a.store().GetString(recordsKey));
    EXPECT_FALSE(reader->GetString(recordsKey).empty());
}

TEST_F(JourneyTest, AnExclusionInAFavouritesLessonLastsWhenTheLessonIsLeft)
{
    Launch();
    FirstStartToPartList();
    JourneyApp& a = *app_;
    OpenLesson(0, 0, 1);
    ExpectAsked();
    std::vector<int> marked;
    ASSERT_NO_FATAL_FAILURE(MarkFavourites(2, marked));
    if (IsSkipped()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(LeaveLessonToPartList());

    ASSERT_EQ(a.Press(kListContent + "Button_fav"), "");
    OpenMode(1);
    ExpectAsked();
    ASSERT_EQ(a.app().gameLevel, 991);
    const int excluded = a.app().phrasesLoc.at(static_cast<size_t>(a.app().gameQuestion));
    ASSERT_TRUE(OpenQuestionMenu(a));
    ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(67)), "");
    ASSERT_TRUE(a.StepUntil([&a] { return a.app().stateMessage == 0; }, 120)) << a.MessageText();
    if (a.app().state == 135 || a.app().state == 136) {
        ASSERT_NO_FATAL_FAILURE(LeaveLesson());
    }

    // The phrase stays excluded in its own level, also for the app started again.
    Launch();
    JourneyApp& b = *app_;
    ReachPartList();
    const platform::NrbfPhraseList records = StoredLevel(b, excluded / 1000);
    ASSERT_GT(records.Count(), excluded % 1000);
    EXPECT_EQ(records[excluded % 1000].state, 1);
    EXPECT_EQ(b.store()
                  .GetString(b.ProfileKey(storage::FavouritesName(kLearned)))
                  .find(static_cast<char>('A' + excluded % 1000)),
        std::string::npos)
        << "and it is no favourite any more";
}

TEST_F(JourneyTest, TheSettingsMenuOpenedFromALessonsHintReturnsToTheLesson)
{
    Launch();
    FirstStartToPartList();
    JourneyApp& a = *app_;
    OpenLesson(0, 0, 1);
    ExpectAsked();
    const int question = a.app().gameQuestion;
    const int progress = a.app().gameProgress;
    // The settings hint, shown as if for the first time, opens the settings menu.
    a.app().gameHelp &= ~(1 << 2);
    ASSERT_TRUE(a.app().Help(2, 0));
    ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(8)), "");
    ASSERT_TRUE(a.StepUntil([&a] { return a.app().stateMenu == 130; }, 120));
    a.Step(45);

    // Closed without a change: the lesson is where it was.
    a.driver().PressBack();
    ASSERT_TRUE(a.StepUntil([&a] { return a.app().stateMenu == 0; }, 120));
    a.Step(30);
    EXPECT_EQ(a.app().state, 135);
    EXPECT_EQ(a.app().gameQuestion, question);
    EXPECT_EQ(a.app().gameProgress, progress);
    EXPECT_TRUE(a.Shows("Canvas/Game"));

    // With a new scale the lesson goes on as well, and can be played to its end.
    a.app().MenuOpen(130, 0);
    a.Step(45);
    a.app().MenuSettingsScale(3);
    a.driver().PressBack();
    ASSERT_TRUE(a.StepUntil([&a] { return a.app().stateMenu == 0; }, 120));
    a.Step(30);
    EXPECT_EQ(a.app().state, 135);
    ASSERT_EQ(a.AnswerAll(), "");
    EXPECT_FALSE(StoredLevel(a, 0).Empty()) << "the lesson's answers were kept";
}

} // namespace
} // namespace wordvane::journeys
