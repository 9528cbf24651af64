// Journeys around lessons: the placement test, the favourites, the service going away and a
// level pack damaged on disk.

#include "journeys/journey_fixture.h"
#include "platform/pack_format.h"

#include <algorithm>
#include <fstream>

namespace wordvane::journeys {
namespace {

using Snapshot = std::vector<std::pair<std::string, platform::SettingsStore::Value>>;

// The test course must start with levels 1 and 2 locked, otherwise finding them open after the
// test would prove nothing.
TEST_F(JourneyTest, PlacementTestOpensLevels)
{
    // One level per part, so that the small course has locked parts and the test row before them.
    Launch().app().gamePartSizeArray = {1, 2, 3};
    FirstStartToPartList();
    JourneyApp& a = *app_;
    ASSERT_EQ(a.app().levelStates.at(1).state, 0);
    ASSERT_EQ(a.app().levelStates.at(2).state, 0);
    // The information row bears the same name; the test row comes before it when shown.
    const platform::Object* testRow = a.Find(kListContent + "Button_ad");
    ASSERT_NE(testRow, nullptr);
    ASSERT_NE(JourneyApp::Texts(*testRow).find(a.app().InterfaceText(124)), std::string::npos)
        << "the part list shows no test row";
    ASSERT_EQ(a.Press(kListContent + "Button_ad"), "");
    ExpectAsked();
    ASSERT_EQ(a.app().gameMode, 10);
    const int iterBefore = a.app().primaryIter;
    ASSERT_EQ(a.AnswerAll(), "");
    // Every answer was right, so the test opens every level it may.
    EXPECT_EQ(a.app().primaryState.total, a.app().gameProgressMax);
    EXPECT_GE(a.app().primaryState.state, 2) << "levels the test opened";
    EXPECT_EQ(a.app().gameIter, iterBefore) << "a test does not advance the question counter";
    // Level 0 is left out because it needs no placement test: the other journeys here play it
    // straight after the first start.
    for (int level = 1; level < kCourseLevels; ++level) {
        EXPECT_EQ(a.app().levelStates.at(level).state, 1) << "level " << level;
        const std::string key = a.ProfileKey(storage::LevelRecordsName(kLearned, level));
        // HasKey is asked, not GetString, because the stored record is empty and an empty string
        // could not be told from a missing key.
        EXPECT_TRUE(a.store().HasKey(key)) << key << ": an opened level stores an empty record";
    }
    ASSERT_EQ(a.Press("Canvas/Result/Continue"), "");
    ASSERT_TRUE(a.WaitState(105, 600)) << "state " << a.app().state;
    ASSERT_TRUE(a.DismissHints());

    // The opened level can be played right away.
    OpenLesson(2, 2, 1);
    ExpectAsked();
    EXPECT_EQ(a.app().gameLevel, 2);
}

TEST_F(JourneyTest, FavouritesLessonPlaysThePhrasesMarkedInTheQuestionMenu)
{
    Launch();
    FirstStartToPartList();
    JourneyApp& a = *app_;
    OpenLesson(0, 0, 1);
    ExpectAsked();

    std::vector<int> marked;
    // A fatal assertion inside a helper returns only from that helper, so the wrapper is what ends
    // this test as well.
    ASSERT_NO_FATAL_FAILURE(MarkFavourites(2, marked));
    // A skip raised in the helper also returns only from the helper; without this return the test
    // would go on with no marked phrases.
    if (IsSkipped()) {
        return;
    }
    // Read while the lesson is still open, so a save made only on leaving it would not pass.
    const std::string favourites = a.store().GetString(a.ProfileKey(storage::FavouritesName(kLearned)));
    EXPECT_FALSE(favourites.empty()) << "marking a phrase stores the favourites at once";
    ASSERT_NO_FATAL_FAILURE(LeaveLessonToPartList());

    ASSERT_EQ(a.Press(kListContent + "Button_fav"), "");
    OpenMode(1);
    ExpectAsked();
    EXPECT_EQ(a.app().gameLevel, 991);
    // A phrase id is its level times 1000 plus its place in the level: 2005 is place 5 of level 2.
    // Both lists are sorted because the lesson may ask in another order than the marking.
    std::vector<int> asked(a.app().phrasesLoc.begin(), a.app().phrasesLoc.end());
    std::sort(asked.begin(), asked.end());
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(asked, marked) << "the favourites lesson holds exactly the marked phrases";
    ASSERT_EQ(a.AnswerAll(), "");
    EXPECT_GT(a.app().favState.total, 0);
}

TEST_F(JourneyTest, ALessonWhileTheServiceIsDownFailsClearlyAndWorksOnceItIsBack)
{
    Launch();
    FirstStartToPartList();
    JourneyApp& a = *app_;
    // Taken before the service stops, so any later difference comes from the failed lesson.
    const Snapshot before = a.store().All();
    StopService();

    OpenLesson(0, 0, 1);
    // Waiting for 135 too ends the wait at once if a question is asked after all, and the next
    // assertion then reports it.
    ASSERT_TRUE(a.StepUntil([&a] { return a.app().state == 133 || a.app().state == 135; }, 6000));
    ASSERT_EQ(a.app().state, 133) << "a lesson cannot start without its pack";
    ASSERT_NE(a.app().stateMessage, 0);
    const std::string message = a.MessageText();
    EXPECT_NE(message.find(a.app().InterfaceText(127)), std::string::npos) << message;
    EXPECT_NE(message.find("["), std::string::npos) << "the message names the error code: " << message;
    ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(54)), "");
    ASSERT_TRUE(a.StepUntil([&a] { return a.app().state == 125 || a.app().state == 105 || a.app().state == 115; }, 600))
        << "state " << a.app().state;
    Snapshot after = a.store().All();
    // The hint shown on the way is remembered; nothing else may change.
    auto withoutHints = [](Snapshot keys) {
        // The list is passed by value, so the snapshots stay whole. The entry is dropped from both
        // sides, as it may be absent before, or present with another value.
        keys.erase(std::remove_if(keys.begin(), keys.end(), [](const auto& entry) { return entry.first == "0_help"; }),
            keys.end());
        return keys;
    };
    EXPECT_EQ(withoutHints(after), withoutHints(before)) << "a failed download changes nothing that is stored";
    EXPECT_FALSE(fs::exists(platform::PackFilePath(a.folders().dataPath, platform::PackId(0, kLearned))));

    StartService();
    // In state 125 the level is still chosen and picking a mode is enough; from the other two
    // states the way leads through the part list again.
    if (a.app().state != 125) {
        ReachPartList();
        OpenLesson(0, 0, 1);
    } else {
        OpenMode(1);
    }
    ExpectAsked();
    ASSERT_EQ(a.AnswerAll(), "");
}

TEST_F(JourneyTest, ADamagedPackIsForgottenAndDownloadedAgain)
{
    Launch();
    FirstStartToPartList();
    JourneyApp& a = *app_;
    OpenLesson(0, 0, 1);
    ExpectAsked();
    const int pack = platform::PackId(0, kLearned);
    const std::string file = platform::PackFilePath(a.folders().dataPath, pack);
    ASSERT_TRUE(fs::is_regular_file(file));
    // Size of a pack that has just served a question, kept as the measure for the later download.
    const auto goodSize = fs::file_size(file);

    // Leave the lesson, then damage the pack on disk.
    a.driver().PressBack();
    // Back does not leave the lesson at once but raises a confirmation, which has to be answered
    // first.
    ASSERT_TRUE(a.StepUntil([&a] { return a.app().stateMessage != 0; }, 60));
    ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(42)), "");
    ASSERT_TRUE(a.WaitState(125, 600));
    {
        // Truncating leaves just the 21 bytes written here, and the end of the block closes the
        // stream, so they are on disk before the lesson opens.
        std::ofstream damaged(file, std::ios::binary | std::ios::trunc);
        damaged << "this is no level pack";
    }

    OpenMode(1);
    ASSERT_TRUE(a.StepUntil([&a] { return a.app().state == 133 || a.app().state == 135; }, 6000));
    ASSERT_EQ(a.app().state, 133) << "a damaged pack cannot be played";
    EXPECT_NE(a.MessageText().find(a.app().InterfaceText(114)), std::string::npos) << a.MessageText();
    // The marker is 1 for a pack that is held; the default 0 lets a removed key pass as well as a
    // changed value.
    EXPECT_NE(a.store().GetInt(storage::LevelPackMarkerKey(pack), 0), 1) << "the pack is forgotten";
    ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(54)), "");

    ASSERT_TRUE(a.StepUntil([&a] { return a.app().state == 125 || a.app().state == 105; }, 600));
    if (a.app().state == 105) {
        OpenLesson(0, 0, 1);
    } else {
        OpenMode(1);
    }
    ExpectAsked();
    // Had the damaged file stayed, its size would still be 21 bytes.
    EXPECT_EQ(fs::file_size(file), goodSize) << "the pack was downloaded again";
    EXPECT_EQ(a.store().GetInt(storage::LevelPackMarkerKey(pack), 0), 1);
    ASSERT_EQ(a.AnswerAll(), "");
}

} // namespace
} // namespace wordvane::journeys
