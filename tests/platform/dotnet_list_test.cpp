/*
 * Pins the bookkeeping of a list that exposes its spare slots and a change counter next to its
 * elements. The tests follow capacity, counter and raw slots together through adds, removals,
 * inserts and clears, then start from a stored state and check that both numbers continue from
 * there.
 */
#include "platform/dotnet_list.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using wordvane::platform::DotNetList;

TEST(DotNetList, CapacityGrowsToFourThenDoublesAndEveryAddCounts)
{
    DotNetList<uint8_t> list;
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Version(), 0);
    // Entry i is the capacity after add i + 1: the fifth add finds 4 slots full and doubles to 8,
    // the seventeenth goes from 16 to 32.
    const int32_t expectedCapacity[]
        = {4, 4, 4, 4, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 32, 32, 32, 32};
    for (int32_t i = 0; i < 20; ++i) {
        list.Add(static_cast<uint8_t>(i + 1));
        EXPECT_EQ(list.Capacity(), expectedCapacity[i]) << i;
        EXPECT_EQ(list.Version(), i + 1);
        EXPECT_EQ(list.Count(), i + 1);
    }
}

TEST(DotNetList, RemovalsCountAsOneChangeAndClearTheFreedSlots)
{
    DotNetList<uint8_t> list;
    for (uint8_t value : {1, 2, 3, 4, 5}) {
        list.Add(value);
    }
    list.RemoveAt(0);
    EXPECT_EQ(list.Version(), 6);
    EXPECT_EQ((std::vector<uint8_t>(list.begin(), list.end())), (std::vector<uint8_t> {2, 3, 4, 5}));
    list.RemoveRange(0, 2);
    EXPECT_EQ(list.Version(), 7);
    // Removing 2 and 3 moves 4 and 5 to the front, and the slots they left are zeroed, not kept as
    // stale copies.
    EXPECT_EQ(list.Slots(), (std::vector<uint8_t> {4, 5, 0, 0, 0, 0, 0, 0}));
    list.RemoveRange(0, 0);
    EXPECT_EQ(list.Version(), 7);
    EXPECT_EQ(list.Capacity(), 8);

    list.Insert(0, 9);
    EXPECT_EQ(list.Version(), 8);
    EXPECT_EQ(list.Slots(), (std::vector<uint8_t> {9, 4, 5, 0, 0, 0, 0, 0}));

    list.Clear();
    EXPECT_EQ(list.Version(), 9);
    EXPECT_EQ(list.Capacity(), 8);
    EXPECT_EQ(list.Slots(), std::vector<uint8_t>(8, 0));
    // The runtime counts a clear of an empty list as a change too.
    list.Clear();
    EXPECT_EQ(list.Version(), 10);
}

TEST(DotNetList, StoredListKeepsCapacityAndCounter)
{
    auto list = DotNetList<uint8_t>::FromStored({7, 8, 0, 0}, 2, 41);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 4);
    EXPECT_EQ(list.Version(), 41);
    // Two adds fill the spare slots and the third doubles the four to 8, while the counter goes
    // from 41 to 44.
    list.Add(1);
    list.Add(2);
    list.Add(3);
    EXPECT_EQ(list.Capacity(), 8);
    EXPECT_EQ(list.Version(), 44);
}
