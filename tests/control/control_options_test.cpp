/*
 * Checks how ParseAppOptions reads the seed, frame step, size and headless options, first with
 * values it must accept and then with ones it must refuse with a message.
 */
#include "core/application.h"

#include <gtest/gtest.h>

namespace wordvane {
namespace {

TEST(ControlOptions, ControlImpliesHeadlessAndTakesSeedAndFrameStep)
{
    std::string error;
    // The seed is 2^64 - 1, the largest a 64-bit number holds; the refusal test below uses the
    // next one up. --headless is left out on purpose, as --control must switch it on.
    auto options = ParseAppOptions({"--control", "--seed", "18446744073709551615", "--frame-step", "0.05",
                                       "--lang", "en", "--size", "320x480"},
        &error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->control);
    EXPECT_TRUE(options->headless);
    ASSERT_TRUE(options->seed);
    EXPECT_EQ(*options->seed, UINT64_MAX);
    EXPECT_DOUBLE_EQ(options->frameStep, 0.05);
    EXPECT_EQ(options->width, 320);

    auto defaults = ParseAppOptions({"--headless"}, &error);
    ASSERT_TRUE(defaults) << error;
    EXPECT_FALSE(defaults->control);
    // An absent seed stays empty, so it differs from a seed of 0.
    EXPECT_FALSE(defaults->seed);
    EXPECT_DOUBLE_EQ(defaults->frameStep, 1.0 / 61);

    auto fraction = ParseAppOptions({"--frame-step", "1/30"}, &error);
    ASSERT_TRUE(fraction) << error;
    EXPECT_DOUBLE_EQ(fraction->frameStep, 1.0 / 30);
}

TEST(ControlOptions, RefusesBadSeedsAndFrameSteps)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--seed"},
        {"--seed", "-1"},
        {"--seed", "12x"},
        {"--seed", "18446744073709551616"},
        {"--frame-step", "0"},
        {"--frame-step", "-0.1"},
        {"--frame-step", "2"},
        {"--frame-step", "nan"},
        {"--frame-step", "1/0"},
        {"--frame-step", "1/x"},
        {"--frame-step", "0.1s"},
    };
    for (const auto& arguments : cases) {
        std::string error;
        EXPECT_FALSE(ParseAppOptions(arguments, &error)) << testing::PrintToString(arguments);
        // A refusal must also say why.
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace wordvane
