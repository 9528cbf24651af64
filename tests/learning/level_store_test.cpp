/*
 * Checks how the learning controller keeps phrase records per level and derives ratings, totals
 * and open levels from them. A level's encoded records lie under 0_0_level_N, with a counter under
 * the suffix _iter and completion under _state. Loading fills dictState with the records and
 * phrasesStates with one reading and listening pair for each; saving turns the pairs into a total
 * from 0 to 100, and a total of 20 opens the next level. Lessons mixed from several levels also
 * use phrasesLoc, whose entries are level times 1000 plus phrase index. Tests that work on
 * levelStates call DictionaryLevelsReset first.
 */
#include <gtest/gtest.h>

#include <set>

#include "learning/phrase_memory.h"
#include "learning/test_controller.h"
#include "platform/random.h"
#include "storage/object_encoding.h"

namespace wordvane {
namespace {

using testing::kNow;
using testing::TestController;
using Vec2 = platform::Vec2;

// Builds a record with the given numbers of right answers, all of them fresh. A stored answer is
// twice its age class plus 1 if right, so 1 means right in class 0. Setting btime to kNow keeps
// the answers in that class when the controller rates them at the same time.
platform::NrbfPhraseRecord RecordWith(int readingRights, int listeningRights, int questionIter = 0)
{
    platform::NrbfPhraseRecord record;
    for (int i = 0; i < readingRights; ++i) {
        record.learn.Add(1);
    }
    for (int i = 0; i < listeningRights; ++i) {
        record.listen.Add(1);
    }
    record.btime = kNow;
    record.questionIter = questionIter;
    return record;
}

// Writes only the records key and replaces what was there. The _iter and _state keys stay as they
// are, so a test that needs them sets them itself.
void StoreLevel(TestController& c, int level, const std::vector<platform::NrbfPhraseRecord>& records)
{
    platform::NrbfPhraseList list;
    for (const auto& record : records) {
        list.Add(record);
    }
    c.store->SetString("0_0_level_" + std::to_string(level), storage::ObjectToString(list));
}

// The return value tells whether the level has a records key, not whether records were found. In
// both cases the lists are filled with thirty new records, so a caller can go on without a check
// for an empty list.
TEST(LevelStore, LevelWithoutRecordsLoadsThirtyNewOnes)
{
    TestController c;
    int num = -1;
    EXPECT_FALSE(c->DictionaryLoadLevelState(4, 0, num));
    EXPECT_EQ(num, 30);
    ASSERT_EQ(c->dictState.Count(), 30);
    EXPECT_EQ(c->dictState.Capacity(), 32);
    EXPECT_EQ(c->phrasesStates, std::vector<Vec2>(30, Vec2 {0, 0}));

    // An empty text is a meaningful value: it marks a level as open before its first lesson.
    // Treating it like a missing key would lock the level again.
    c.store->SetString("0_0_level_4", "");
    EXPECT_TRUE(c->DictionaryLoadLevelState(4, 0, num)) << "an open level without records";
    EXPECT_EQ(c->dictState.Count(), 30);
}

TEST(LevelStore, LoadingRatesRecordsAndCountsTheNotExcluded)
{
    TestController c;
    // The excluded record is placed in the middle to show that it keeps its position in both lists
    // and rates (1, 1), although num leaves it out and gives 2 for three records.
    auto excluded = RecordWith(0, 0);
    excluded.state = 1;
    StoreLevel(c, 2, {RecordWith(1, 0), excluded, RecordWith(2, 6)});
    int num = 0;
    EXPECT_TRUE(c->DictionaryLoadLevelState(2, 0, num));
    EXPECT_EQ(num, 2);
    // One right answer rates 0.17 and two rate 0.34, while six reach the full 1. The sum is
    // written out as (1 + 1) * 0.17 because Vec2 values are compared after float arithmetic.
    EXPECT_EQ(
        c->phrasesStates, (std::vector<Vec2> {{0.17f, 0.0f}, {1.0f, 1.0f}, {(1.0f + 1.0f) * 0.17f, 1.0f}}));
}

// Neither loading nor the overview may write over text that can't be decoded. It counts as an open
// level with thirty new records, and only an explicit save replaces it with a readable list.
TEST(LevelStore, UnreadableStoredTextIsALevelWithoutRecordsAndStaysUntilSaved)
{
    TestController c;
    c.store->SetString("0_0_level_0", "%%% damaged %%%");
    c->DictionaryLevelsReset();
    int num = 0;
    EXPECT_TRUE(c->DictionaryLoadLevelState(0, 0, num));
    EXPECT_EQ(num, 30);
    c->DictionaryLevelOverview(0);
    EXPECT_EQ(c->levelStates[0].state, 1);
    EXPECT_EQ(c.store->GetString("0_0_level_0"), "%%% damaged %%%");

    c->DictionarySaveLevel(0);
    EXPECT_TRUE(storage::StringToObject(c.store->GetString("0_0_level_0")).has_value());
}

TEST(LevelStore, SavingSummarisesRoundsHalvesToEvenAndUnlocks)
{
    // The total is the mean of the first values plus the mean of the second, halved and taken as a
    // percentage. For the pairs (0.4, 0) and (0.2, 0.2) the means are 0.3 and 0.1, so the total is
    // 0.4 / 2 = 20 %. The threshold is applied after rounding, which is why 19.5 unlocks.
    struct Case {
        const char* name;
        std::vector<Vec2> pairs;
        int expectedTotal;
        bool unlocks;
    };
    const Case cases[] = {
        {"12.5 rounds down to even", {{0.25f, 0.0f}, {0.25f, 0.0f}}, 12, false},
        {"19.5 rounds up to even and unlocks", {{0.39f, 0.0f}, {0.39f, 0.0f}}, 20, true},
        {"19 stays below", {{0.38f, 0.0f}}, 19, false},
        {"exactly 20 unlocks", {{0.4f, 0.0f}, {0.2f, 0.2f}}, 20, true},
        {"21 unlocks", {{0.42f, 0.0f}}, 21, true},
        {"one pair is not divided", {{0.3f, 0.1f}}, 20, true},
        {"all excluded", std::vector<Vec2>(30, {1.0f, 1.0f}), 100, true},
    };
    for (const Case& k : cases) {
        TestController c;
        c->DictionaryLevelsReset();
        c->levelStates[5].state = 1;
        c->dictState = learning::NewRecordList(static_cast<int32_t>(k.pairs.size()));
        // The two counters differ so that the test can tell which one is stored: 44 is expected
        // under _iter, the larger of the two.
        c->dictState[0].questionIter = 41;
        c->dictState[0].answerIter = 44;
        c->phrasesStates = k.pairs;
        c->DictionarySaveLevel(5);
        EXPECT_EQ(c->levelStates[5].total, k.expectedTotal) << k.name;
        // Saving a single level doesn't mark it as completed, not even at a total of 100. The
        // state changes to 2 in DictionarySaveLevels, which the favourites test below covers.
        EXPECT_EQ(c->levelStates[5].state, 1) << k.name;
        EXPECT_EQ(c.store->GetInt("0_0_level_5_iter", -1), 44) << k.name;
        EXPECT_TRUE(c.store->HasKey("0_0_level_5")) << k.name;
        EXPECT_EQ(c->levelStates[6].state, k.unlocks ? 1 : 0) << k.name;
        EXPECT_EQ(c.store->HasKey("0_0_level_6"), k.unlocks) << k.name;
        if (k.unlocks) {
            // The default "x" tells an empty stored text from a missing key; with an empty default
            // both would look alike.
            EXPECT_EQ(c.store->GetString("0_0_level_6", "x"), "") << k.name;
            EXPECT_EQ(c.store->GetInt("0_0_level_6_iter", -1), 0) << k.name;
        }
    }
}

// Unlocking may only raise a locked level. Level 7 is already completed, so writing an open state
// or an empty records key would throw away progress.
TEST(LevelStore, UnlockingLeavesAnOpenNextLevelAndTheLastLevelAlone)
{
    TestController c;
    c->DictionaryLevelsReset();
    c->levelStates[7].state = 2;
    c->dictState = learning::NewRecordList(1);
    c->phrasesStates = {{1.0f, 1.0f}};
    c->DictionarySaveLevel(6);
    EXPECT_EQ(c->levelStates[7].state, 2);
    EXPECT_FALSE(c.store->HasKey("0_0_level_7"));

    // 185 is the last of the 186 levels. Its total also passes the threshold, so the save has to
    // stop at the end of levelStates instead of opening a level 186.
    c->DictionarySaveLevel(185);
    EXPECT_EQ(c->levelStates.size(), 186u);
    EXPECT_FALSE(c.store->HasKey("0_0_level_186"));
}

TEST(LevelStore, SavingCopiesTheFavouritesPairs)
{
    TestController c;
    c->DictionaryLevelsReset();
    // favLevels holds phrase indices in the order they were marked, and favStates runs parallel to
    // it. With indices 2 and 0 the saved pairs come out as phrase 2 first, then phrase 0, not in
    // the level's own order.
    c->favLevels[3] = {2, 0};
    c->favStates[3] = {{0, 0}, {0, 0}};
    c->dictState = learning::NewRecordList(3);
    c->phrasesStates = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    c->DictionarySaveLevel(3);
    EXPECT_EQ(c->favStates[3], (std::vector<Vec2> {{0.5f, 0.6f}, {0.1f, 0.2f}}));
}

TEST(LevelStore, OverviewOpensLocksAndKeepsCompletion)
{
    TestController c;
    // Level 0: records reaching a total of 17 only; completed once before.
    StoreLevel(c, 0, {RecordWith(2, 0), RecordWith(2, 0)});
    c.store->SetInt("0_0_level_0_state", 2);
    // Level 1 has no records key: locked, since level 0 is below 20.
    c->DictionaryLevelsReset();
    // The levels are visited in ascending order because each one is judged by the state and total
    // its predecessor has in levelStates. Asking for level 1 first would judge it by the reset
    // values.
    c->DictionaryLevelOverview(0);
    c->DictionaryLevelOverview(1);
    EXPECT_EQ(c->levelStates[0].state, 2) << "completion is kept when the total falls";
    // Both records have two right readings and no listening: 0.34 and 0 give 0.34 / 2, which is 17
    // %.
    EXPECT_EQ(c->levelStates[0].total, 17);
    EXPECT_EQ(c->levelAmount[0], 2);
    EXPECT_EQ(c->levelStates[1].state, 0);
    EXPECT_EQ(c->levelStates[1].total, 0);
    EXPECT_FALSE(c.store->HasKey("0_0_level_1"));

    // With level 0 at 20 or more the next level opens and gets its empty records key.
    StoreLevel(c, 0, {RecordWith(2, 0), RecordWith(2, 2)});
    // The reset clears the results of the first pass, so the new state of level 1 has to come from
    // the changed store.
    c->DictionaryLevelsReset();
    c->DictionaryLevelOverview(0);
    c->DictionaryLevelOverview(1);
    // The readings average 0.34 and the listenings (0 + 0.34) / 2 = 0.17. Half of their sum is
    // 25.5 %, which rounds to the even 26.
    EXPECT_EQ(c->levelStates[0].total, 26);
    EXPECT_EQ(c->levelStates[1].state, 1);
    EXPECT_EQ(c->levelAmount[1], 30);
    EXPECT_EQ(c.store->GetString("0_0_level_1", "x"), "");
    EXPECT_EQ(c.store->GetInt("0_0_level_1_iter", -1), 0);

    // A fresh store: level 0 is open even without a key, and the pass stores none for it.
    TestController fresh;
    fresh->DictionaryLevelsReset();
    fresh->DictionaryLevelOverview(0);
    EXPECT_EQ(fresh->levelStates[0].state, 1);
    EXPECT_FALSE(fresh.store->HasKey("0_0_level_0"));
}

TEST(LevelStore, OverviewKeepsALevelLockedBehindALockedLevelAtTwenty)
{
    TestController c;
    c->DictionaryLevelsReset();
    // The fields are the reading mean, the listening mean, the total and the state. The total
    // alone would open level 4; the state 0 of level 3 prevents it.
    c->levelStates[3] = {0.4f, 0.0f, 20, 0};
    c->DictionaryLevelOverview(4);
    EXPECT_EQ(c->levelStates[4].state, 0);
    EXPECT_FALSE(c.store->HasKey("0_0_level_4"));
}

TEST(LevelStore, OverviewOpensALevelBehindAnOpenLevelAtTwentyOrMore)
{
    struct Case {
        int previousTotal;
        int previousState;
        bool opens;
    };
    // The table crosses totals around the threshold with the three states. A level opens only if
    // its predecessor has at least 20 and is itself open (1) or completed (2); completion doesn't
    // make up for a total of 19.
    const Case cases[] = {
        {19, 0, false}, {19, 1, false}, {19, 2, false},
        {20, 0, false}, {20, 1, true}, {20, 2, true},
        {21, 0, false}, {21, 1, true}, {21, 2, true},
    };
    for (const Case& k : cases) {
        TestController c;
        c->DictionaryLevelsReset();
        c->levelStates[3] = {k.previousTotal / 100.0f, 0.0f, k.previousTotal, k.previousState};
        c->DictionaryLevelOverview(4);
        const std::string name =
            "previous total " + std::to_string(k.previousTotal) + ", state " + std::to_string(k.previousState);
        EXPECT_EQ(c->levelStates[4].state, k.opens ? 1 : 0) << name;
        EXPECT_EQ(c.store->HasKey("0_0_level_4"), k.opens) << name;
        EXPECT_EQ(c.store->HasKey("0_0_level_4_iter"), k.opens) << name;
    }
}

// Follows a lesson mixed from several levels back into storage. DictionarySaveLevels has to sort
// the phrases by level, put each record in its place among the level's stored records and save the
// level as a whole, so that phrases outside the lesson keep their history.
TEST(LevelStore, FavouritesLessonIsSavedBackIntoItsLevelsAndCompletesThem)
{
    TestController c;
    c->DictionaryLevelsReset();
    StoreLevel(c, 2, {RecordWith(6, 5), RecordWith(6, 6)});
    StoreLevel(c, 9, {RecordWith(0, 0), RecordWith(0, 0), RecordWith(0, 0)});
    std::vector<platform::NrbfPhraseRecord> nearlyLearned(9, RecordWith(6, 6));
    nearlyLearned.push_back(RecordWith(6, 4));
    StoreLevel(c, 3, nearlyLearned);
    // The states start at 1 and the totals below 100, so that a state of 2 afterwards can only
    // come from this save.
    c->levelStates[2] = {1.0f, 0.95f, 98, 1};
    c->levelStates[3] = {1.0f, 0.97f, 98, 1};
    c->levelStates[9] = {0, 0, 0, 1};
    c->favLevels[2] = {0};
    c->favStates[2] = {{0, 0}};

    // The lesson: phrase 0 of level 2 now fully learned, phrase 1 of level 9 answered once, and
    // the last phrase of level 3 one listening short of learned, which leaves that level at 99 %.
    c->phrasesLoc = {9001, 2000, 3009};
    c->dictState = platform::NrbfPhraseList {};
    c->dictState.Add(RecordWith(1, 0, 55));
    c->dictState.Add(RecordWith(6, 6, 56));
    c->dictState.Add(RecordWith(6, 5, 57));
    c->phrasesStates = {{0.17f, 0.0f}, {1.0f, 1.0f}, {1.0f, 5.0f / 6.0f}};
    c->DictionarySaveLevels();

    EXPECT_EQ(c->levelStates[2].total, 100);
    EXPECT_EQ(c->levelStates[2].state, 2);
    EXPECT_EQ(c.store->GetInt("0_0_level_2_state", 0), 2);
    EXPECT_EQ(c->favStates[2], (std::vector<Vec2> {{1.0f, 1.0f}}));
    EXPECT_EQ(c.store->GetInt("0_0_level_2_iter", 0), 56);
    // Nine pairs of (1, 1) and one of (1, 5/6) average to 1 and 0.983; half of the sum is 99.2 %.
    // Completion needs a rounded total of 100, so the state stays 1 and no _state key is written.
    EXPECT_EQ(c->levelStates[3].total, 99);
    EXPECT_EQ(c->levelStates[3].state, 1);
    EXPECT_FALSE(c.store->HasKey("0_0_level_3_state"));

    const auto level9 = storage::StringToObject(c.store->GetString("0_0_level_9"));
    ASSERT_TRUE(level9.has_value());
    // Only the answered phrase has the lesson's counter. Its neighbour still has 0, which shows
    // that the stored list was merged and not replaced.
    EXPECT_EQ((*level9)[1].questionIter, 55);
    EXPECT_EQ((*level9)[0].questionIter, 0);
    EXPECT_EQ(c->levelStates[9].state, 1);
    EXPECT_FALSE(c.store->HasKey("0_0_level_9_state"));
    // Afterwards the lists hold the last level's data.
    EXPECT_EQ(c->dictState.Count(), 3);
}

TEST(LevelStore, PlacementTestSamplesFiveLevelsTwelveEach)
{
    TestController c;
    c->gameActiveLevels = 186;
    platform::Random random(7);
    c->services.random = &random;
    c->DictionaryCreateLevel();
    ASSERT_EQ(c->dictState.Count(), 60);
    ASSERT_EQ(c->phrasesLoc.size(), 60u);
    ASSERT_EQ(c->phrasesStates.size(), 60u);
    // The five sampled levels lie 37 apart and end with the course's last level. The results are
    // stored in blocks of twelve, so entry s * 12 + n is draw n of level s.
    const int levels[] = {37, 74, 111, 148, 185};
    for (int s = 0; s < 5; ++s) {
        std::set<int> indices;
        for (int n = 0; n < 12; ++n) {
            const int location = c->phrasesLoc[static_cast<size_t>(s * 12 + n)];
            EXPECT_EQ(location / 1000, levels[s]);
            indices.insert(location % 1000);
        }
        EXPECT_EQ(indices.size(), 12u) << "each phrase of a level at most once";
    }
}

TEST(LevelStore, PlacementTestDrawsFromTheRemainingCandidates)
{
    TestController c;
    c->gameActiveLevels = 186;
    StoreLevel(c, 37, {RecordWith(1, 0), RecordWith(2, 0), RecordWith(3, 0)});
    // Level 37 holds only three records: it gives all three, the last level makes up the rest.
    std::vector<double> script = {2, 0, 0};
    for (int n = 0; n < 57; ++n) {
        script.push_back(0);
    }
    testing::ScriptedDraws draws(script);
    learning::ScopedDrawSource scope(draws);
    c->DictionaryCreateLevel();
    ASSERT_GE(draws.asked.size(), 3u);
    EXPECT_EQ(draws.asked[0], testing::IntDraw(0, 3));
    EXPECT_EQ(draws.asked[1], testing::IntDraw(0, 2));
    EXPECT_EQ(draws.asked[2], testing::IntDraw(0, 1));
    EXPECT_EQ(draws.asked[3], testing::IntDraw(0, 30));
    EXPECT_EQ((std::vector<int>(c->phrasesLoc.begin(), c->phrasesLoc.begin() + 4)),
        (std::vector<int> {37002, 37000, 37001, 74000}));
    // The sampled phrase brings its stored history along: phrase 2 of level 37 has three right
    // readings.
    EXPECT_EQ(c->phrasesStates[0], (Vec2 {3 * 0.17f, 0.0f}));
    // 3 + 12 + 12 + 12 + (60 - 39) = 60, and the last level draws 21.
    EXPECT_EQ(c->dictState.Count(), 60);
    EXPECT_EQ(c->phrasesLoc.back() / 1000, 185);
    // Fails if the controller leaves scripted draws unused.
    EXPECT_TRUE(draws.Done());
}

TEST(LevelStore, PlacementTestOfATinyOrEmptyCourse)
{
    TestController c;
    c->gameActiveLevels = 3;
    platform::Random random(1);
    c->services.random = &random;
    c->DictionaryCreateLevel();
    // The list of candidates starts anew for each of the five rounds. With twelve draws each they
    // take 60 phrases from a level of 30, so phrases repeat across rounds but not within one.
    EXPECT_EQ(c->dictState.Count(), 60) << "level 2 sampled five times over its full candidates";
    for (int location : c->phrasesLoc) {
        EXPECT_EQ(location / 1000, 2);
    }

    // With no active levels the lists of the previous call have to be emptied, and
    // DictionaryGenerate reports that there is no lesson.
    c->gameActiveLevels = 0;
    c->DictionaryCreateLevel();
    EXPECT_EQ(c->dictState.Count(), 0);
    EXPECT_TRUE(c->phrasesLoc.empty());
    EXPECT_FALSE(c->DictionaryGenerate());
}

TEST(LevelStore, NativeTextsComeFromTheTranslationCacheOrFallBack)
{
    TestController c;
    c->gameLangSrc = 2;
    // The key is made of the pack id, level 3 times 100, and the native language 2. Lines are
    // split at CR LF and found by phrase index; a line holding just # means that there is no
    // translation.
    c.store->SetString("level_300_2", "uno\r\n#\r\ntres|three");
    c.store->SetString("level_500_2", "");
    // The cases in order: a cached line, the # line, a text with a bar that stays whole, an index
    // past the end, an empty cache, a level without a cache, and the # line again. The fallback
    // comes from the same position in phrasesDest, so 3001 gives "b" the first time and "g" the
    // second.
    c->phrasesLoc = {3000, 3001, 3002, 3007, 5000, 4000, 3001};
    c->phrasesDest = {"a", "b", "c", "d", "e", "f", "g"};
    c->DictionaryPhrasesSrc();
    EXPECT_EQ(c->phrasesSrc, (std::vector<std::string> {"uno", "b", "tres|three", "d", "e", "f", "g"}));

    // A cached line no translation can be is damaged: the phrase falls back as an unknown one.
    c.store->SetString("level_300_2", "uno\r\n" + std::string(1024 * 1024, 'x') + "\r\ntres");
    c->phrasesLoc = {3000, 3001, 3002};
    c->phrasesDest = {"a", "b", "c"};
    c->DictionaryPhrasesSrc();
    // Dropping the oversized line must not shift those after it: phrase 2 still finds "tres".
    EXPECT_EQ(c->phrasesSrc, (std::vector<std::string> {"uno", "b", "tres"}));
}

// The first ten levels belong to no part and give -1. Level names count from 1 again in each part,
// so level 10 is named "1" like level 0, and the name "16" for level 185 means that its part
// begins at level 170.
TEST(LevelStore, LevelAndPartNames)
{
    TestController c;
    const std::pair<int, int> partIds[]
        = {{0, -1}, {9, -1}, {10, 0}, {21, 0}, {22, 1}, {185, 10}, {349, 18}, {350, 19}};
    for (const auto& [level, part] : partIds) {
        EXPECT_EQ(c->DictionaryPartId(level), part) << level;
    }
    const std::pair<int, const char*> names[]
        = {{0, "1"}, {9, "10"}, {10, "1"}, {21, "12"}, {22, "1"}, {185, "16"}};
    for (const auto& [level, name] : names) {
        EXPECT_EQ(c->DictionaryLevelName(level), name) << level;
    }
    EXPECT_EQ(c->DictionaryPartName(0), "1");
    EXPECT_EQ(c->DictionaryPartName(11), "12");
}

// Recording first moves the stored answers to the age class that fits the time since btime, then
// appends the new answer and rates the record again. Appending first would age the new answer too.
TEST(LevelStore, RecordingAnAnswerReAgesAppendsAndRates)
{
    TestController c;
    c->dictState = learning::NewRecordList(2);
    c->phrasesStates.assign(2, {});
    c->gameQuestionMode = 0;
    c->DictionaryPhraseState(1, 1);
    EXPECT_EQ(c->dictState[1].btime, kNow);
    EXPECT_EQ(c->phrasesStates[1], (Vec2 {0.17f, 0.0f}));

    // Same second: appended without re-ageing. Spoken: into the listening history.
    c->gameQuestionMode = 1;
    c->DictionaryPhraseState(1, 0);
    EXPECT_EQ(std::vector<uint8_t>(c->dictState[1].listen.begin(), c->dictState[1].listen.end()),
        (std::vector<uint8_t> {0}));

    // Two hours later the older answers move to class 1.
    c->globalTime = kNow + 7200;
    c->gameQuestionMode = 0;
    c->DictionaryPhraseState(1, 1);
    // The earlier right answer went from 1 to 3, class 1 and right, and the new one is a fresh 1.
    // The listening history ages as well although this answer was a reading: its wrong answer went
    // from 0 to 2.
    EXPECT_EQ(std::vector<uint8_t>(c->dictState[1].learn.begin(), c->dictState[1].learn.end()),
        (std::vector<uint8_t> {3, 1}));
    EXPECT_EQ(std::vector<uint8_t>(c->dictState[1].listen.begin(), c->dictState[1].listen.end()),
        (std::vector<uint8_t> {2}));
    EXPECT_EQ(c->dictState[1].btime, kNow + 7200);
    EXPECT_EQ(c->phrasesStates[1], (Vec2 {(1.0f + 1.0f) * 0.17f, 0.0f}));

    // Another question mode records nothing; an excluded record rates (1, 1).
    c->gameQuestionMode = 2;
    c->dictState[0].state = 1;
    c->DictionaryPhraseState(0, 1);
    EXPECT_EQ(c->dictState[0].learn.Count() + c->dictState[0].listen.Count(), 0);
    EXPECT_EQ(c->phrasesStates[0], (Vec2 {1.0f, 1.0f}));
}

TEST(LevelStore, ExcludingChangesOneStoredRecord)
{
    TestController c;
    c->gameLevel = 4;
    c->gameIter = 321;
    // Level 4 has no stored records yet, so the length of the new list has to come from the
    // lesson's phrases.
    c->phrasesDest.assign(7, "x");
    c->DictionaryUpdatePhraseState(2, 1);
    auto stored = storage::StringToObject(c.store->GetString("0_0_level_4"));
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->Count(), 7) << "one new record per phrase of the lesson";
    EXPECT_EQ((*stored)[2].state, 1);
    EXPECT_EQ((*stored)[2].questionIter, 321);
    EXPECT_EQ((*stored)[1].state, 0);
    EXPECT_EQ(c.store->GetInt("0_iter", 0), 321);
    EXPECT_EQ(c.store->GetInt("0_0_level_4_iter", 0), 321);

    // Now the stored list decides: it stays at two records although phrasesDest still has seven
    // phrases. Excluding changes the state and keeps the answers, so the three readings remain.
    StoreLevel(c, 4, {RecordWith(3, 0, 9), RecordWith(1, 1, 8)});
    c->DictionaryUpdatePhraseState(0, 1);
    stored = storage::StringToObject(c.store->GetString("0_0_level_4"));
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->Count(), 2);
    EXPECT_EQ((*stored)[0].state, 1);
    EXPECT_EQ((*stored)[0].learn.Count(), 3);
    EXPECT_EQ((*stored)[1].questionIter, 8);
}

} // namespace
} // namespace wordvane
