// From the very first start to a finished lesson and what it left in the store.

#include "journeys/journey_fixture.h"
#include "platform/pack_format.h"

namespace wordvane::journeys {
namespace {

// Both launches use the "device" folder, so the second app starts from the settings store the
// first one left there.
TEST_F(JourneyTest, FirstStartThroughALessonToItsStoredResults)
{
    Launch("device", "fr");
    FirstStartToPartList(3);
    JourneyApp& a = *app_;
    // The default of -1 makes a missing key fail, which matters most for the learned language,
    // whose expected value is 0.
    EXPECT_EQ(a.store().GetInt(a.ProfileKey(storage::kNameSrc), -1), 3);
    EXPECT_EQ(a.store().GetInt(a.ProfileKey(storage::kNameDest), -1), kLearned);
    EXPECT_EQ(a.app().gameActiveLevels, kCourseLevels);
    EXPECT_EQ(a.app().levelStates.at(0).state, 1) << "the first level is open";
    EXPECT_EQ(a.app().levelStates.at(1).state, 0) << "the second level waits";

    OpenLesson(0, 0, 1);
    // OpenLesson returns once the mode row is pressed; this waits out the loading, so the checks
    // below see a lesson that is already asking.
    ExpectAsked();
    EXPECT_EQ(a.app().gameLevel, 0);
    EXPECT_EQ(a.app().gameMode, 1);
    const int pack = platform::PackId(0, kLearned);
    EXPECT_TRUE(fs::is_regular_file(platform::PackFilePath(a.folders().dataPath, pack)))
        << "the lesson downloaded its level pack";
    // Copied before answering, as the count that the results and the stored records are compared
    // with.
    const int questions = a.app().gameProgressMax;
    EXPECT_EQ(questions, a.app().gameLessonSizeArray.at(1));
    const int startIter = a.app().primaryIter;

    ASSERT_EQ(a.AnswerAll(), "");
    EXPECT_EQ(a.app().resultText + a.app().resultVoice, questions) << "every answer was right";
    EXPECT_TRUE(a.Shows("Canvas/Result/Continue"));

    // What the lesson stored is what a fresh start reads back.
    const std::string records = a.store().GetString(a.ProfileKey(storage::LevelRecordsName(kLearned, 0)));
    // The profile is new, so the level's records hold this lesson's answers and no earlier ones.
    auto stored = main::StringToObject(records);
    ASSERT_TRUE(stored) << "the level's records decode";
    EXPECT_EQ(Answers(*stored), questions);
    EXPECT_GE(a.app().gameIter, startIter + questions);
    EXPECT_EQ(a.store().GetInt(a.ProfileKey(storage::kNameIter), -1), a.app().gameIter);
    EXPECT_EQ(a.store().GetInt(storage::LevelPackMarkerKey(pack), 0), 1) << "the pack is marked downloaded";
    // A copy, because the second Launch destroys the app that `a` refers to.
    const main::levelState after = a.app().levelStates.at(0);
    EXPECT_GT(after.total, 0);

    ASSERT_EQ(a.Press("Canvas/Result/Continue"), "");
    // Accepts the mode list (125), the level list (115) or the part list (105).
    ASSERT_TRUE(a.StepUntil([&a] { return a.app().state == 125 || a.app().state == 115 || a.app().state == 105; }, 600))
        << "the continue button leads back to a list (state " << a.app().state << ")";

    Launch("device", "fr");
    ASSERT_TRUE(app_->ok());
    JourneyApp& b = *app_;
    // A start that stopped at the language menu (state 35) would run out of frames here.
    ASSERT_TRUE(b.StepUntil([&b] { return b.app().state == 105; }, 6000))
        << "a second start goes straight to the part list (state " << b.app().state << ")";
    EXPECT_EQ(b.app().gameLangSrc, 3);
    EXPECT_EQ(b.app().levelStates.at(0).total, after.total);
    // The expected state follows from the first run's total: 19 keeps the second level waiting at
    // 0, 20 opens it with 1.
    EXPECT_EQ(b.app().levelStates.at(1).state, after.total >= 20 ? 1 : 0);
}

} // namespace
} // namespace wordvane::journeys
