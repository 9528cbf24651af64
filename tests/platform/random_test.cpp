/*
 * Checks the bounds and repeatability of a random generator by drawing many values and collecting
 * the distinct ones. Integer ranges leave out their upper bound while float ranges include it, and
 * generators with equal seeds must stay in step over mixed draws.
 */
#include "platform/random.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

using wordvane::platform::Random;

namespace {

TEST(Random, IntegerRangeIncludesLowerAndExcludesUpper)
{
    Random random(7);
    struct Case {
        int lower;
        int upper;
    };
    // The set must hold upper - lower values: -2 to 2 gives the four values -2, -1, 0 and 1, while
    // 5 to 6 leaves just 5.
    for (Case c : {Case {0, 3}, Case {-2, 2}, Case {5, 6}, Case {1, 3}}) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            int value = random.RangeInt(c.lower, c.upper);
            ASSERT_GE(value, c.lower);
            ASSERT_LT(value, c.upper);
            seen.insert(value);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.upper - c.lower)) << c.lower << ".." << c.upper;
    }
    // An empty or reversed range gives back its lower bound.
    EXPECT_EQ(random.RangeInt(4, 4), 4);
    EXPECT_EQ(random.RangeInt(4, 1), 4);
    // The width of this range, 2^32 - 1, does not fit in a signed int.
    int wide = random.RangeInt(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_LT(wide, std::numeric_limits<int>::max());
}

TEST(Random, FloatRangeIncludesBothBounds)
{
    Random random(11);
    for (int i = 0; i < 10000; ++i) {
        float value = random.RangeFloat(-1.5f, 2.0f);
        ASSERT_GE(value, -1.5f);
        ASSERT_LE(value, 2.0f);
    }
    // Between two neighbouring floats only the bounds themselves exist; both must come out.
    float lower = 1.0f;
    float upper = std::nextafter(1.0f, 2.0f);
    std::set<float> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(random.RangeFloat(lower, upper));
    EXPECT_EQ(seen, (std::set<float> {lower, upper}));
    EXPECT_EQ(random.RangeFloat(3.0f, 3.0f), 3.0f);
}

TEST(Random, TheSameSeedGivesTheSameDraws)
{
    Random first(12345);
    Random second(99);
    second.Seed(12345);
    for (int i = 0; i < 100; ++i) {
        // Integer and float draws alternate, so both kinds must advance the two generators alike.
        ASSERT_EQ(first.RangeInt(0, 1000000), second.RangeInt(0, 1000000));
        ASSERT_EQ(first.RangeFloat(0.0f, 1.0f), second.RangeFloat(0.0f, 1.0f));
    }
    Random unseededA;
    Random unseededB;
    bool differ = false;
    for (int i = 0; i < 8 && !differ; ++i)
        differ = unseededA.RangeInt(0, 1 << 30) != unseededB.RangeInt(0, 1 << 30);
    EXPECT_TRUE(differ) << "two generators seeded by the system should not agree";
}

} // namespace
