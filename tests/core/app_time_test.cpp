/*
 * Checks the app's clock, which counts whole seconds from the start of 2015. The base is taken
 * once at start-up, and real time is added to it afterwards, so the manual clock must be set
 * before Start. The last test checks the table of age limits.
 */
#include "controller_rig.h"

#include <chrono>
#include <gtest/gtest.h>

namespace wordvane {
namespace {

using testing::ControllerRig;

std::chrono::system_clock::time_point Utc(long long unixSeconds, int milliseconds = 0)
{
    return std::chrono::system_clock::time_point(std::chrono::seconds(unixSeconds))
        + std::chrono::milliseconds(milliseconds);
}

// 2016-01-01 00:00:00 UTC: one common year after the app's epoch.
constexpr long long kNewYear2016 = 1451606400;

TEST(AppTime, CountsWholeSecondsSince2015)
{
    EXPECT_EQ(main::AppTimeOf(1420070400), 0);
    EXPECT_EQ(main::AppTimeOf(kNewYear2016), 365 * 86400);
}

TEST(AppTime, IsTheStartUpTimePlusWholeSecondsOfRealTime)
{
    ControllerRig rig;
    rig.clock.SetUtcStart(Utc(kNewYear2016, 400));
    rig.clock.Advance(2.7);
    rig.Start();
    main& app = rig.app();
    // UTC reads 2016 + 3.1 s, real time 2.7 s: the clock read zero 1 whole second after new year.
    EXPECT_EQ(app.globalTime, 365 * 86400 + 1);
    EXPECT_EQ(app.AppTime(), 365 * 86400 + 3);
    // Real time is now 2.9 s, still 2 whole seconds; the next 0.1 s makes it 3, and the result
    // goes from 1 + 2 to 1 + 3.
    rig.clock.Advance(0.2);
    EXPECT_EQ(app.AppTime(), 365 * 86400 + 3);
    rig.clock.Advance(0.1);
    EXPECT_EQ(app.AppTime(), 365 * 86400 + 4);
}

TEST(AppTime, AgeClassesGrowByTriangularHours)
{
    ControllerRig rig;
    rig.Start();
    const std::vector<int>& intervals = rig.app().dictTimeIntervals;
    ASSERT_EQ(intervals.size(), 128u);
    EXPECT_EQ(intervals[0], 0);
    EXPECT_EQ(intervals[1], 3600);
    EXPECT_EQ(intervals[2], 3 * 3600);
    EXPECT_EQ(intervals[3], 6 * 3600);
    // Entry n is n * (n + 1) / 2 hours, so the last one is 127 * 128 / 2 = 8128.
    EXPECT_EQ(intervals[127], 8128 * 3600);
}

} // namespace
} // namespace wordvane
