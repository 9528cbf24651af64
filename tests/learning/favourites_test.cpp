/*
 * Checks the favourites from their stored text up to the lesson built from them. FavouritesText
 * and FavouritesRead convert between the text and per-level lists; the controller keeps those
 * lists in favLevels, with a rating pair for each entry at the same position in favStates, and
 * stores the text under "0_0_fav". DictionaryLevelsReset reads that text into the lists, so a test
 * puts a stored text in place before the call and fills the lists by hand after it. A phrase is
 * named by level * 1000 + index, so 12002 is phrase 2 of level 12.
 */
#include <gtest/gtest.h>

#include "learning/favourites_text.h"
#include "learning/phrase_memory.h"
#include "learning/test_controller.h"
#include "storage/object_encoding.h"

namespace wordvane {
namespace {

using testing::kNow;
using testing::TestController;
using Vec2 = platform::Vec2;

using Levels = std::vector<std::vector<int>>;

// The text is the counter, "=", then entries of a three-digit level followed by one character per
// phrase, 'A' plus its index. Index 29 gives 65 + 29 = 94, which is '^', so level 185 with {29, 0}
// becomes "185^A". The order within a level is kept, not sorted.
TEST(Favourites, TextRoundTrip)
{
    Levels levels(186);
    levels[0] = {0, 2};
    levels[12] = {1};
    levels[185] = {29, 0};
    const std::string text = learning::FavouritesText(157, levels);
    EXPECT_EQ(text, "157=000AC,012B,185^A");

    Levels back(186);
    std::vector<std::vector<Vec2>> pairs(186);
    learning::FavouritesRead(text, back, pairs);
    EXPECT_EQ(back, levels);
    // The text holds no ratings, so reading adds a zero pair per phrase just to keep both lists
    // equally long.
    EXPECT_EQ(pairs[185], (std::vector<Vec2> {{0, 0}, {0, 0}}));

    EXPECT_EQ(learning::FavouritesText(9, Levels(186)), "9=");
}

TEST(Favourites, MalformedTextsAreIgnoredWholeOrPerEntry)
{
    struct Case {
        const char* text;
        Levels expected; // levels 0..3 of four active levels
    };
    // The first five rows break the text as a whole (no "=", a counter that is no number, a second
    // "=") and yield nothing. In the others only the bad entry or character is dropped: in "001QA"
    // 'Q' is 81 - 65 = 16, while '#' would be 35 - 65 = -30. A level named twice collects the
    // phrases of both entries.
    const Case cases[] = {
        {"", {{}, {}, {}, {}}},
        {"157", {{}, {}, {}, {}}},
        {"abc=000A", {{}, {}, {}, {}}},
        {"=000A", {{}, {}, {}, {}}},
        {"1=000A=001B", {{}, {}, {}, {}}},
        {"5=000A", {{0}, {}, {}, {}}},
        {"5=000AB,00,003,002C", {{0, 1}, {}, {2}, {}}}, // entries of three characters or fewer are skipped
        {"5=004A,999B,-01C,xy1D,001E", {{}, {4}, {}, {}}}, // outside the levels or not a number
        {"5=001QA", {{}, {16, 0}, {}, {}}}, // characters after the three digits are phrases
        {"5=001#A", {{}, {0}, {}, {}}}, // below "A" would be a negative phrase
        {"5=000A,000B", {{0, 1}, {}, {}, {}}},
    };
    for (const Case& k : cases) {
        Levels levels(4);
        std::vector<std::vector<Vec2>> pairs(4);
        learning::FavouritesRead(k.text, levels, pairs);
        EXPECT_EQ(levels, k.expected) << k.text;
        // The pairs must match the phrases in number for damaged texts too, as both lists are used
        // by the same position.
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(pairs[i].size(), levels[i].size()) << k.text;
        }
    }
}

TEST(Favourites, UpdatingAddsRemovesAndAlwaysStores)
{
    TestController c;
    c->DictionaryLevelsReset();
    c->gameIter = 40;
    // The ratings of the level's phrases, by index. Adding 12002 copies the pair at index 2, {0.5,
    // 0.6}, next to the new favourite.
    c->phrasesStates = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    c->FavUpdateList(12002, 1);
    c->FavUpdateList(12000, 1);
    EXPECT_EQ(c->favLevels[12], (std::vector<int> {2, 0}));
    EXPECT_EQ(c->favStates[12], (std::vector<Vec2> {{0.5f, 0.6f}, {0.1f, 0.2f}}));
    EXPECT_EQ(c.store->GetString("0_0_fav"), "40=012CA");

    c->gameIter = 41;
    // Adding a phrase that is already there changes no list, yet the text is written again with
    // the new counter, and the counter itself goes to "0_iter".
    c->FavUpdateList(12002, 1);
    EXPECT_EQ(c->favLevels[12].size(), 2u) << "a favourite is added once";
    EXPECT_EQ(c.store->GetString("0_0_fav"), "41=012CA");
    EXPECT_EQ(c.store->GetInt("0_iter", 0), 41);

    c->FavUpdateList(12002, 0);
    EXPECT_EQ(c->favLevels[12], (std::vector<int> {0}));
    EXPECT_EQ(c->favStates[12], (std::vector<Vec2> {{0.1f, 0.2f}}));
    // Phrase 1 was never a favourite; removing it leaves the list as it was.
    c->FavUpdateList(12001, 0);
    EXPECT_EQ(c.store->GetString("0_0_fav"), "41=012A");

    // 186000 / 1000 = 186 lies one past the last list, 185, and 991 is the level number of the
    // favourites lesson itself.
    c->FavUpdateList(186000, 1);
    c->FavUpdateList(991000, 1);
    EXPECT_EQ(c.store->GetString("0_0_fav"), "41=012A") << "no list for such levels";
}

TEST(Favourites, ProgressAveragesEveryPair)
{
    TestController c;
    c->DictionaryLevelsReset();
    c->FavProgress();
    EXPECT_EQ(c->favState.total, 0);
    c->favStates[1] = {{0.5f, 0.3f}};
    c->FavProgress();
    EXPECT_EQ(c->favState.total, 40) << "one pair is not divided";
    c->favStates[7] = {{0.25f, 0.25f}, {0.0f, 0.0f}};
    c->FavProgress();
    EXPECT_EQ(c->favState.progressX, (0.5f + 0.25f) / 3.0f);
    EXPECT_EQ(c->favState.total, 22);
}

TEST(Favourites, ClearingLeavesTheCounterAndReturnsToThePartList)
{
    TestController c;
    c->DictionaryLevelsReset();
    c->gameIter = 77;
    c->favLevels[3] = {1, 2};
    c->favStates[3] = {{0, 0}, {0, 0}};
    c->state = 135;
    c->FavClearOk();
    EXPECT_TRUE(c->favLevels[3].empty());
    EXPECT_TRUE(c->favStates[3].empty());
    EXPECT_EQ(c.store->GetString("0_0_fav"), "77=");
    EXPECT_EQ(c->state, 100);
}

// After the reset the pairs are still zero; the overview pass fills them from the stored records.
// The favourites stand as {1, 0}, so the pair of record 1 with two right answers comes before that
// of record 0 with one.
TEST(Favourites, ReadAtLoadWithPairsFromTheLevels)
{
    TestController c;
    c.store->SetString("0_0_fav", "5=001BA");
    platform::NrbfPhraseList list;
    for (int i = 0; i < 3; ++i) {
        platform::NrbfPhraseRecord record;
        for (int n = 0; n <= i; ++n) {
            record.learn.Add(1);
        }
        record.btime = kNow;
        list.Add(record);
    }
    c.store->SetString("0_0_level_1", storage::ObjectToString(list));
    c->DictionaryLevelsReset();
    EXPECT_EQ(c->favLevels[1], (std::vector<int> {1, 0}));
    EXPECT_EQ(c->favStates[1], (std::vector<Vec2> {{0, 0}, {0, 0}}));
    c->DictionaryLevelOverview(0);
    c->DictionaryLevelOverview(1);
    EXPECT_EQ(c->favStates[1], (std::vector<Vec2> {{2 * 0.17f, 0}, {0.17f, 0}}));
}

// Stores level 0 with one record per entry: reading rights (rating 0.17 each, or fewer for older),
// and whether it was asked.
struct Fav {
    int rights;
    int questionIter;
};

// Makes each stored record a favourite, but with a zero pair, so the ratings a lesson shows must
// come from the records. It appends to the lists, so it has to run after DictionaryLevelsReset.
// The time kNow keeps the answers from ageing.
void StoreFavouriteLevel(TestController& c, int level, const std::vector<Fav>& favs)
{
    platform::NrbfPhraseList list;
    for (const Fav& fav : favs) {
        platform::NrbfPhraseRecord record;
        for (int n = 0; n < fav.rights; ++n) {
            record.learn.Add(1);
        }
        record.btime = kNow;
        record.questionIter = fav.questionIter;
        list.Add(record);
    }
    c.store->SetString("0_0_level_" + std::to_string(level), storage::ObjectToString(list));
    for (size_t i = 0; i < favs.size(); ++i) {
        c->favLevels[static_cast<size_t>(level)].push_back(static_cast<int>(i));
        c->favStates[static_cast<size_t>(level)].push_back({0, 0});
    }
}

// Builds a lesson and checks that its three parallel lists, locations, records and ratings, have
// the same length before a test relies on their positions.
std::vector<int> LessonOf(TestController& c, int mode, int lessonSize)
{
    c->gameMode = mode;
    c->gameLessonSize = lessonSize;
    c->DictionaryLoadFavState();
    EXPECT_EQ(c->phrasesLoc.size(), static_cast<size_t>(c->dictState.Count()));
    EXPECT_EQ(c->phrasesLoc.size(), c->phrasesStates.size());
    return c->phrasesLoc;
}

TEST(Favourites, LessonTakesTheLowestRatedWhenAllAreKnown)
{
    TestController c;
    c->DictionaryLevelsReset();
    std::vector<Fav> favs;
    for (int i = 0; i < 20; ++i) {
        // Right answers cycle through 2 to 5 while the question counter rises, so entries of equal
        // rating differ in age: i = 5 has three right answers, rating 0.51, and was asked at 105.
        favs.push_back({2 + i % 4, 100 + i});
    }
    StoreFavouriteLevel(c, 0, favs);
    // Lowest first: rating 0.34 (0, 4, 8, 12, 16), then 0.51 by the oldest question (1, 5, 9).
    EXPECT_EQ(LessonOf(c, 4, 0), (std::vector<int> {0, 4, 8, 12, 16, 1, 5, 9}));
    EXPECT_EQ(c->phrasesStates[0], (Vec2 {2 * 0.17f, 0}));
    EXPECT_EQ(c->dictState[0].questionIter, 100);
}

TEST(Favourites, LessonPutsWeakFirstThenNewThenKnown)
{
    TestController c;
    c->DictionaryLevelsReset();
    // Level 2: two weak (0.17 and 0), one known. Level 5: ten never asked.
    StoreFavouriteLevel(c, 2, {{1, 10}, {4, 11}, {0, 12}});
    StoreFavouriteLevel(c, 5, std::vector<Fav>(10, {0, 0}));
    // k = 3 with an average above LearnFun(3) = 0: no deficit, so new ones come until b + 2n >= 15,
    // that is 8 of them; the known one takes the last place.
    const std::vector<int> lesson = LessonOf(c, 4, 1);
    EXPECT_EQ(lesson, (std::vector<int> {2002, 2000, 5000, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 2001}));
}

TEST(Favourites, NewFavouritesAloneFillUpToTheNewPhraseLimit)
{
    TestController c;
    c->DictionaryLevelsReset();
    StoreFavouriteLevel(c, 0, std::vector<Fav>(12, {0, 0}));
    // With nothing but new phrases b is 0, so 2n has to reach 15, which takes n = 8.
    EXPECT_EQ(LessonOf(c, 1, 1).size(), 8u);
    EXPECT_EQ(LessonOf(c, 1, 0).size(), 4u) << "b + 2n reaches 8 after four";
    EXPECT_EQ(LessonOf(c, 1, 2).size(), 8u) << "at most eight new favourites";
}

TEST(Favourites, DeficitHoldsBackNewFavourites)
{
    TestController c;
    c->DictionaryLevelsReset();
    // Twenty asked at 0.34: LearnFun(20) = 0.58, deficit ceil((0.58 * 20 - 6.8) / 0.17) = 29 >= 15.
    std::vector<Fav> favs(20, {2, 5});
    StoreFavouriteLevel(c, 0, favs);
    StoreFavouriteLevel(c, 1, std::vector<Fav>(3, {0, 0}));
    const std::vector<int> lesson = LessonOf(c, 4, 1);
    ASSERT_EQ(lesson.size(), 15u);
    // The phrases already asked fill the fifteen places, so no location may point to level 1,
    // which holds the new ones.
    for (int location : lesson) {
        EXPECT_EQ(location / 1000, 0);
    }
}

TEST(Favourites, ListeningLessonRatesByListeningAndSkipsFavouritesTheLevelLacks)
{
    TestController c;
    c->DictionaryLevelsReset();
    StoreFavouriteLevel(c, 0, {{6, 3}, {0, 4}});
    c->favLevels[0].push_back(40); // not in the stored level
    c->favStates[0].push_back({0, 0});
    // Reading 1.0 but listening 0: weak in a listening lesson.
    EXPECT_EQ(LessonOf(c, 2, 0), (std::vector<int> {0, 1}));
}

TEST(Favourites, LessonRecordsAreSavedBackIntoTheirLevels)
{
    TestController c;
    c->DictionaryLevelsReset();
    StoreFavouriteLevel(c, 3, {{1, 10}, {2, 11}});
    LessonOf(c, 4, 0);
    ASSERT_EQ(c->phrasesLoc, (std::vector<int> {3000, 3001}));
    c->gameQuestionMode = 0;
    // The first argument is the position in the lesson, not the location. One more right answer
    // takes the reading history there from two to three.
    c->DictionaryPhraseState(1, 1);
    c->dictState[1].questionIter = 99;
    c->DictionarySaveLevels();
    // Read back from the store, so the check covers what was written and not just the lists in
    // memory.
    const auto stored = storage::StringToObject(c.store->GetString("0_0_level_3"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)[1].questionIter, 99);
    EXPECT_EQ((*stored)[1].learn.Count(), 3);
    EXPECT_EQ(c->favStates[3][1], (Vec2 {3 * 0.17f, 0}));
}

} // namespace
} // namespace wordvane
