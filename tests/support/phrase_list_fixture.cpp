/*
 * Builds a fixed two-record phrase list with spare slots and uneven version numbers, and compares
 * such lists down to the unused slots.
 */
#include "support/phrase_list_fixture.h"

#include <gtest/gtest.h>

namespace wordvane::test {

using platform::DotNetList;
using platform::NrbfPhraseList;
using platform::NrbfPhraseRecord;

DotNetList<uint8_t> Stored(std::vector<uint8_t> slots, int32_t count, int32_t version)
{
    return DotNetList<uint8_t>::FromStored(std::move(slots), count, version);
}

NrbfPhraseList HandList()
{
    NrbfPhraseRecord first;
    first.questionIter = 7;
    first.answerIter = 9;
    // The room is 32 slots, of which the first 20 hold the odd numbers from 1 to 39; the rest stay
    // zero.
    std::vector<uint8_t> history(32, 0);
    for (int i = 0; i < 20; ++i) {
        history[static_cast<size_t>(i)] = static_cast<uint8_t>(2 * i + 1);
    }
    // Version 25 with 20 items stands for a list changed more often than it has grown.
    first.listen = Stored(history, 20, 25);

    NrbfPhraseRecord second;
    second.questionIter = 300;
    second.answerIter = 298;
    // The fourth slot is spare: three items are in use.
    second.learn = Stored({1, 0, 5, 0}, 3, 3);
    second.state = 1;
    second.btime = 0x0ABCDEF0;

    NrbfPhraseList list;
    list.Add(first);
    list.Add(second);
    return list;
}

void ExpectSameBytes(const DotNetList<uint8_t>& a, const DotNetList<uint8_t>& b)
{
    EXPECT_EQ(a.Count(), b.Count());
    EXPECT_EQ(a.Capacity(), b.Capacity());
    EXPECT_EQ(a.Version(), b.Version());
    // Slots past the count are compared too, since they are part of the stored form.
    EXPECT_EQ(a.Slots(), b.Slots());
}

void ExpectSameList(const NrbfPhraseList& a, const NrbfPhraseList& b)
{
    // A differing count ends this helper before the loop could index past the shorter list; the
    // calling test goes on.
    ASSERT_EQ(a.Count(), b.Count());
    EXPECT_EQ(a.Capacity(), b.Capacity());
    EXPECT_EQ(a.Version(), b.Version());
    for (int32_t i = 0; i < a.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].questionIter, b[i].questionIter);
        EXPECT_EQ(a[i].answerIter, b[i].answerIter);
        EXPECT_EQ(a[i].state, b[i].state);
        EXPECT_EQ(a[i].btime, b[i].btime);
        ExpectSameBytes(a[i].learn, b[i].learn);
        ExpectSameBytes(a[i].listen, b[i].listen);
    }
}

} // namespace wordvane::test
