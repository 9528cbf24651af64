/*
 * Checks the phrase memory model against hand-computed values: answer bytes are aged, turned into
 * ratings and gathered into percentages. Bit 0 of a byte tells right from wrong, and the bits
 * above it hold an age class, an index into the interval table shared by the tests. An answer's
 * age is its class interval plus the time since the record's btime. Floats are mostly compared
 * exactly, so the expected expressions depend on the order of single precision operations.
 */
#include <gtest/gtest.h>

#include <vector>

#include "learning/phrase_memory.h"

namespace wordvane::learning {
namespace {

const std::vector<int> kIntervals = MakeTimeIntervals();
// Passed in place of a clock, so ages are exact to the second. It exceeds the longest span
// subtracted below, 200 days or 17280000 s, which keeps btime positive.
constexpr int32_t kNow = 300000000;
// Five fresh right answers give 0.85; six would give 1.02, which the rating caps at 1.
constexpr float kLearnRate = 0.17f;

History MakeHistory(const std::vector<uint8_t>& bytes)
{
    History history;
    for (uint8_t b : bytes) {
        history.Add(b);
    }
    return history;
}

std::vector<uint8_t> Bytes(const History& history)
{
    return {history.begin(), history.end()};
}

TEST(PhraseMemory, AgeClassesAreTriangularHours)
{
    // Class n starts at n(n + 1) / 2 hours: class 4 at 4 * 5 / 2 = 10, class 127 at 127 * 128 / 2
    // = 8128.
    EXPECT_EQ(kIntervals[0], 0);
    EXPECT_EQ(kIntervals[1], 3600);
    EXPECT_EQ(kIntervals[2], 3 * 3600);
    EXPECT_EQ(kIntervals[4], 10 * 3600);
    EXPECT_EQ(kIntervals[127], 8128 * 3600);
}

TEST(PhraseMemory, AgeClassSearchFindsLargestClassNotAboveBound)
{
    struct Case {
        int32_t ptime;
        int32_t bound;
        int32_t expected;
    };
    // A class begins exactly at its interval: 10799 s is still class 1, 10800 s is class 2. A
    // negative age or bound gives class 0, not a negative index.
    const Case cases[] = {
        {3599, 127, 0},
        {3600, 127, 1},
        {10799, 127, 1},
        {10800, 127, 2},
        {8128 * 3600, 127, 127},
        {2000000000, 127, 127},
        {36000, 3, 3}, // the bound caps a larger age
        {36000, 0, 0},
        {36000, -4, 0},
        {-5, 127, 0}, // an age before the reference time has no class
        {0, 127, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeInterval(kIntervals, c.ptime, c.bound), c.expected) << c.ptime << " " << c.bound;
    }
}

TEST(PhraseMemory, AgeClassSearchAgreesWithLinearScanEverywhere)
{
    // Every bound against ages at and around every class boundary: the halving must never skip a class.
    for (int32_t bound = 0; bound < kAgeClasses; ++bound) {
        for (int32_t cls = 0; cls < kAgeClasses; ++cls) {
            for (int32_t delta : {-1, 0, 1}) {
                const int32_t ptime = kIntervals[static_cast<size_t>(cls)] + delta;
                // Stays 0 when no class fits, as for the age of -1 s that class 0 and delta -1
                // produce.
                int32_t expected = 0;
                for (int32_t j = bound; j >= 0; --j) {
                    if (kIntervals[static_cast<size_t>(j)] <= ptime) {
                        expected = j;
                        break;
                    }
                }
                ASSERT_EQ(TimeInterval(kIntervals, ptime, bound), expected) << ptime << " " << bound;
            }
        }
    }
}

TEST(PhraseMemory, RatingWeighsAnswersByAge)
{
    struct Case {
        const char* name;
        int32_t btime;
        std::vector<uint8_t> data;
        float expected;
    };
    const float r = kLearnRate;
    // A right answer adds 1 while younger than three days, then less at each step down to 0.33
    // from 180 days. A wrong one multiplies the sum so far by 0.8. Rate and cap come last: in the
    // mixed case ten rights make 10, ten wrongs shrink it to about 1.07, and the rating is about
    // 0.18. Capping along the way would give less.
    const Case cases[] = {
        {"empty", kNow, {}, 0.0f},
        {"one right", kNow, {1}, 1.0f * r},
        {"one wrong", kNow, {0}, 0.0f},
        {"two rights a day apart", kNow - 86400, {1, 1}, (1.0f + 1.0f) * r},
        {"wrong after five rights", kNow, {1, 1, 1, 1, 1, 0}, 5.0f * 0.8f * r},
        {"wrong shrinks only what came before", kNow, {1, 0, 1}, (1.0f * 0.8f + 1.0f) * r},
        {"six rights reach one", kNow, {1, 1, 1, 1, 1, 1}, 1.0f},
        {"just below three days", kNow - 259199, {1}, 1.0f * r},
        {"three days", kNow - 259200, {1}, 0.8f * r},
        {"just below ten days", kNow - 863999, {1}, 0.8f * r},
        {"ten days", kNow - 864000, {1}, 0.64f * r},
        {"thirty days", kNow - 2592000, {1}, 0.51f * r},
        {"ninety days", kNow - 7776000, {1}, 0.40f * r},
        {"just below 180 days", kNow - 15551999, {1}, 0.40f * r},
        {"180 days", kNow - 15552000, {1}, 0.33f * r},
        {"200 days since the last update", kNow - 200 * 86400, {1}, 0.33f * r},
        // Class 4 is 10 hours: with btime 3 days minus 9 hours ago the age is 3 days and 1 hour.
        {"age class adds to the time since btime", kNow - 259200 + 9 * 3600, {(4 << 1) | 1}, 0.8f * r},
        {"age class of a wrong answer does not matter", kNow, {1, (127 << 1) | 0}, 0.8f * r},
        {"twenty rights", kNow, std::vector<uint8_t>(20, 1), 1.0f},
        {"twenty wrongs", kNow, std::vector<uint8_t>(20, 0), 0.0f},
        {"twenty mixed", kNow, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
            10.0f * 0.8f * 0.8f * 0.8f * 0.8f * 0.8f * 0.8f * 0.8f * 0.8f * 0.8f * 0.8f * r},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PhraseRating(kIntervals, kNow, c.btime, MakeHistory(c.data), kLearnRate), c.expected)
            << c.name;
    }
}

TEST(PhraseMemory, ExcludedRecordRatesOneWhateverItsHistories)
{
    PhraseRecord record;
    record.learn = MakeHistory({0, 0});
    record.state = 1;
    EXPECT_EQ(RecordRatings(kIntervals, kNow, record, kLearnRate), (platform::Vec2 {1.0f, 1.0f}));
    record.state = 0;
    EXPECT_EQ(RecordRatings(kIntervals, kNow, record, kLearnRate), (platform::Vec2 {0.0f, 0.0f}));
}

TEST(PhraseMemory, ReAgeingWithBtimeNowChangesNothing)
{
    PhraseRecord record;
    // Byte 3 is class 1 behind an older class 0. An ageing pass would cap it to class 0, so
    // finding it unchanged shows that the pass is skipped when no time has elapsed.
    record.learn = MakeHistory({1, 3});
    record.btime = kNow;
    const int32_t version = record.learn.Version();
    ReAgeRecord(kIntervals, kNow, record);
    EXPECT_EQ(Bytes(record.learn), (std::vector<uint8_t> {1, 3}));
    EXPECT_EQ(record.learn.Version(), version);
    EXPECT_EQ(record.btime, kNow);
}

TEST(PhraseMemory, ReAgeingMovesClassesAndCapsEachByTheOlderOne)
{
    PhraseRecord record;
    // Oldest first: a right answer of class 0, then one of class 5 (out of order on purpose), and a
    // spoken wrong answer.
    record.learn = MakeHistory({1, (5 << 1) | 1});
    record.listen = MakeHistory({0});
    record.btime = kNow - 7200;
    const int32_t learnVersion = record.learn.Version();
    ReAgeRecord(kIntervals, kNow, record);
    // 7200 s is class 1; the second byte would be class 5 (17 h) but may not pass the older one's class.
    EXPECT_EQ(Bytes(record.learn), (std::vector<uint8_t> {(1 << 1) | 1, (1 << 1) | 1}));
    EXPECT_EQ(Bytes(record.listen), (std::vector<uint8_t> {(1 << 1) | 0}));
    // btime has to move with the classes: they now contain the 7200 s, which would otherwise be
    // counted twice.
    EXPECT_EQ(record.btime, kNow);
    // Each replaced byte is one modification of the list, as the runtime's indexer counts it.
    EXPECT_EQ(record.learn.Version(), learnVersion + 2);
}

TEST(PhraseMemory, AppendKeepsTheLatestTwentyAnswers)
{
    History history;
    for (int i = 0; i < 20; ++i) {
        AppendAnswer(history, i == 0 ? 0 : 1, 20);
    }
    EXPECT_EQ(history.Count(), 20);
    EXPECT_EQ(history[0], 0);
    AppendAnswer(history, 0, 20);
    EXPECT_EQ(history.Count(), 20);
    EXPECT_EQ(history[0], 1);
    EXPECT_EQ(history[19], 0);
    // Bit 1 of 3 belongs to the age class; dropping it makes the new answer class 0.
    AppendAnswer(history, 3, 20);
    EXPECT_EQ(history[19], 1) << "only bit 0 of the answer is kept";
}

TEST(PhraseMemory, LearnFunAroundItsBreaks)
{
    struct Case {
        int32_t num;
        float expected;
    };
    const float t = 0.3f;
    // Up to 3 the curve is 0. From 4 to 24 it rises in a line from t by (1 - t) / 40 a step, here
    // from 0.3 to 0.65. After that it averages 20 items at 0.65 with the rest at 1: for 25, (13 +
    // 1) / 21 = 0.6667.
    const Case cases[] = {
        {-2, 0.0f},
        {0, 0.0f},
        {3, 0.0f},
        {4, t},
        {5, t + (1.0f - t) / 20.0f * 1.0f * 0.5f},
        {24, t + (1.0f - t) / 20.0f * 20.0f * 0.5f},
        {25, ((t + 1.0f) * 0.5f * 20.0f + 1.0f) / 21.0f},
        {124, ((t + 1.0f) * 0.5f * 20.0f + 100.0f) / 120.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LearnFun(c.num, t, 3), c.expected) << c.num;
    }
    EXPECT_NEAR(LearnFun(24, t, 3), 0.65f, 1e-6f);
    EXPECT_NEAR(LearnFun(25, t, 3), 0.6667f, 1e-4f);
}

TEST(PhraseMemory, TotalsRoundHalvesToEven)
{
    struct Case {
        float x;
        float y;
        int32_t expected;
    };
    // Each value counts for up to 50, and rounding follows the addition: 25 + 37.5 = 62.5 gives
    // 62, while rounding the parts first would give 25 + 38 = 63.
    const Case cases[] = {
        {0.25f, 0.0f, 12}, // 12.5
        {0.75f, 0.0f, 38}, // 37.5
        {0.5f, 0.75f, 62}, // 25 + 37.5
        {0.75f, 1.0f, 88}, // 37.5 + 50
        {0.39f, 0.0f, 20}, // single precision makes this exactly 19.5
        {0.4f, 0.0f, 20},
        {0.125f, 0.125f, 12}, // 6.25 + 6.25
        {1.0f, 1.0f, 100},
        {0.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PercentTotal(c.x, c.y), c.expected) << c.x << " " << c.y;
    }
}

TEST(PhraseMemory, SummaryDividesOnlyFromTwoPairs)
{
    // 0.4 * 50 + 0.2 * 50 = 30. A second pair of zeros halves the means, and so the total, to 15.
    const PairSummary single = SummarizePairs({{0.4f, 0.2f}});
    EXPECT_EQ(single.progressX, 0.4f);
    EXPECT_EQ(single.progressY, 0.2f);
    EXPECT_EQ(single.total, 30);

    const PairSummary two = SummarizePairs({{0.4f, 0.2f}, {0.0f, 0.0f}});
    EXPECT_EQ(two.progressX, 0.4f / 2.0f);
    EXPECT_EQ(two.total, 15);

    // An empty list must not lead to a division by its count.
    const PairSummary none = SummarizePairs({});
    EXPECT_EQ(none.total, 0);

    const PairSummary excluded = SummarizePairs(std::vector<platform::Vec2>(30, {1.0f, 1.0f}));
    EXPECT_EQ(excluded.total, 100);
}

} // namespace
} // namespace wordvane::learning
