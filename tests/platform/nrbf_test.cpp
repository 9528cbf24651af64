#include "platform/crypto.h"
#include "platform/nrbf.h"
#include "support/phrase_list_fixture.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using wordvane::platform::DotNetList;
using wordvane::platform::NrbfError;
using wordvane::platform::NrbfPhraseList;
using wordvane::platform::NrbfPhraseRecord;
using wordvane::platform::NrbfReadPhraseList;
using wordvane::platform::NrbfWritePhraseList;
using wordvane::platform::NrbfWritePhraseListBuffer;
using wordvane::test::ExpectSameList;
using wordvane::test::HandList;
using wordvane::test::ReadNrbfFixture;
using wordvane::test::Stored;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Hex(const std::string& text)
{
    Bytes out;
    std::string digits;
    for (char c : text) {
        if (c != ' ') {
            digits += c;
        }
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Names a writer may choose; the reader must not care which. Every alternative has the length of the
// name it replaces so that the hand-written length prefixes below hold for both.
struct Names {
    std::string library = "Wordvane, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"; // 63 = 3F
    std::string rootList = "System.Collections.Generic.List`1[[main+phraseState2, Wordvane, Version=0.0.0.0, "
                           "Culture=neutral, PublicKeyToken=null]]"; // 119 = 77
    std::string recordArray = "main+phraseState2[]"; // 19 = 13
    std::string record = "main+phraseState2"; // 17 = 11
    std::string byteList = "System.Collections.Generic.List`1[[System.Byte, mscorlib, Version=4.0.0.0, "
                           "Culture=neutral, PublicKeyToken=b77a5c561934e089]]"; // 125 = 7D
    std::string items = "_items"; // 6
};

Names OtherNames()
{
    Names names;
    names.library = "Fernhill, Version=9.8.7.6, Culture=neutral, PublicKeyToken=null";
    names.rootList = "System.Collections.Generic.List`1[[game+phraseRecord, Fernhill, Version=9.8.7.6, "
                     "Culture=neutral, PublicKeyToken=null]]";
    names.recordArray = "game+phraseRecord[]";
    names.record = "game+phraseRecord";
    names.byteList = "System.Collections.Generic.List`1[[System.Byte, mscorlib, Version=2.0.0.0, "
                     "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
    names.items = "_elems";
    return names;
}

// The small list, worked out by hand: capacity 4 holding 2 records.
//   record 0: questionIter 7, answerIter 9, learn empty (no storage), listen a full history of 20
//             bytes in capacity 32, state 0, btime 0
//   record 1: questionIter 300, answerIter 298, learn 3 bytes in capacity 4, listen empty (no storage),
//             state 1, btime 0x0ABCDEF0
// Ids: root 1, library 2, item array 3, records 4 and 5, byte lists 6 (r0.learn), 7 (r0.listen),
// 8 (r1.learn), 9 (r1.listen), arrays 10 (the shared empty one, for lists 6 and 9), 11 (list 7), 12 (list 8).
Bytes HandMessage(const Names& n)
{
    return Concat({
        // header: root 1, header id -1, version 1.0
        Hex("00 01000000 FFFFFFFF 01000000 00000000"),
        // library 2
        Hex("0C 02000000 3F"),
        Text(n.library),
        // root list 1: system class, 3 members
        Hex("04 01000000 77"),
        Text(n.rootList),
        Hex("03000000"),
        Hex("06"),
        Text(n.items),
        Hex("05"),
        Text("_size"),
        Hex("08"),
        Text("_version"),
        Hex("04 00 00"), // class, primitive, primitive
        Hex("13"),
        Text(n.recordArray),
        Hex("02000000"), // class type info, library 2
        Hex("08 08"), // Int32, Int32
        Hex("09 03000000 02000000 02000000"), // items -> 3, size 2, version 2
        // item array 3: single, rank 1, length 4, of class records
        Hex("07 03000000 00 01000000 04000000 04 11"),
        Text(n.record),
        Hex("02000000"),
        Hex("09 04000000 09 05000000"), // slots 0 and 1
        Hex("0D 02"), // slots 2 and 3 null
        // record 4 with the class layout
        Hex("05 04000000 11"),
        Text(n.record),
        Hex("06000000"),
        Hex("0C"),
        Text("questionIter"),
        Hex("0A"),
        Text("answerIter"),
        Hex("05"),
        Text("learn"),
        Hex("06"),
        Text("listen"),
        Hex("05"),
        Text("state"),
        Hex("05"),
        Text("btime"),
        Hex("00 00 03 03 00 00"),
        Hex("08 08 7D"),
        Text(n.byteList),
        Hex("7D"),
        Text(n.byteList),
        Hex("02 08"),
        Hex("02000000"), // library 2
        Hex("07000000 09000000 09 06000000 09 07000000 00 00000000"),
        // record 5 reuses the layout of 4
        Hex("01 05000000 04000000"),
        Hex("2C010000 2A010000 09 08000000 09 09000000 01 F0DEBC0A"),
        // byte list 6 with the class layout: items -> 10, size 0, version 0
        Hex("04 06000000 7D"),
        Text(n.byteList),
        Hex("03000000"),
        Hex("06"),
        Text(n.items),
        Hex("05"),
        Text("_size"),
        Hex("08"),
        Text("_version"),
        Hex("07 00 00 02 08 08"),
        Hex("09 0A000000 00000000 00000000"),
        // byte list 7: items -> 11, size 20, version 25
        Hex("01 07000000 06000000 09 0B000000 14000000 19000000"),
        // byte list 8: items -> 12, size 3, version 3
        Hex("01 08000000 06000000 09 0C000000 03000000 03000000"),
        // byte list 9: the shared empty array again
        Hex("01 09000000 06000000 09 0A000000 00000000 00000000"),
        // array 10: empty
        Hex("0F 0A000000 00000000 02"),
        // array 11: 20 history bytes, 12 zeros
        Hex("0F 0B000000 20000000 02"),
        Hex("01 03 05 07 09 0B 0D 0F 11 13 15 17 19 1B 1D 1F 21 23 25 27"),
        Hex("00 00 00 00 00 00 00 00 00 00 00 00"),
        // array 12: 3 bytes, 1 zero
        Hex("0F 0C000000 04000000 02 01 00 05 00"),
        Hex("0B"),
    });
}

std::optional<NrbfPhraseList> Read(const Bytes& bytes)
{
    return NrbfReadPhraseList(bytes.data(), bytes.size());
}

// A list of `count` records with byte lists of the given capacities (count fills half of each).
NrbfPhraseList ListWith(int32_t count, int32_t capacity, const std::vector<int32_t>& byteCapacities)
{
    std::vector<NrbfPhraseRecord> records(static_cast<size_t>(capacity));
    for (int32_t i = 0; i < count; ++i) {
        NrbfPhraseRecord& record = records[static_cast<size_t>(i)];
        record.questionIter = i;
        int32_t learnCapacity = byteCapacities[static_cast<size_t>(2 * i) % byteCapacities.size()];
        int32_t listenCapacity = byteCapacities[static_cast<size_t>(2 * i + 1) % byteCapacities.size()];
        record.learn
            = Stored(std::vector<uint8_t>(static_cast<size_t>(learnCapacity), 0), learnCapacity / 2, i);
        record.listen
            = Stored(std::vector<uint8_t>(static_cast<size_t>(listenCapacity), 0), listenCapacity / 2, 0);
    }
    return NrbfPhraseList::FromStored(std::move(records), count, 1);
}

// Five records, the first two with a reading history and no listening history; the fourth has
// neither. Learn lists are grown by adding, so capacity 4 and a counter equal to the count.
NrbfPhraseList ReadingWithoutListening()
{
    const std::vector<std::vector<uint8_t>> learn = {{1, 0, 1}, {1, 1}, {0}, {}, {1}};
    NrbfPhraseList list;
    for (int32_t i = 0; i < 5; ++i) {
        NrbfPhraseRecord record;
        record.questionIter = 2 * i + 1;
        record.answerIter = 2 * i + 2;
        record.btime = 100 + i;
        record.state = i == 3 ? 1 : 0;
        for (uint8_t b : learn[static_cast<size_t>(i)]) {
            record.learn.Add(b);
        }
        if (i == 2) {
            record.listen.Add(1);
        }
        list.Add(record);
    }
    return list;
}

size_t Find(const Bytes& haystack, const Bytes& needle)
{
    auto found = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
    return found == haystack.end() ? std::string::npos : static_cast<size_t>(found - haystack.begin());
}

} // namespace

TEST(Nrbf, WritesTheHandWorkedListByteForByte)
{
    Bytes expected = HandMessage(Names {});
    ASSERT_EQ(expected.size(), 1034u);
    EXPECT_EQ(NrbfWritePhraseList(HandList()), expected);
    // The checked-in fixture is the same message.
    EXPECT_EQ(ReadNrbfFixture("small_list.bin"), expected);
}

TEST(Nrbf, BufferIsTheMessagePaddedToTheStreamsBackingSize)
{
    Bytes message = HandMessage(Names {});
    Bytes buffer = NrbfWritePhraseListBuffer(HandList());
    ASSERT_EQ(buffer.size(), 2048u);
    EXPECT_EQ(ReadNrbfFixture("small_list_buffer.bin"), buffer);
    EXPECT_TRUE(std::equal(message.begin(), message.end(), buffer.begin()));
    EXPECT_TRUE(std::all_of(
        buffer.begin() + static_cast<long>(message.size()), buffer.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Nrbf, ReadsTheHandWorkedListPlainAndPadded)
{
    Bytes message = HandMessage(Names {});
    Bytes padded = message;
    padded.resize(2048, 0);
    Bytes trailed = Concat({message, Hex("0B 00 FF 07 12 34")});
    for (const Bytes* input : {&message, &padded, &trailed}) {
        std::optional<NrbfPhraseList> list = Read(*input);
        ASSERT_TRUE(list.has_value());
        ExpectSameList(*list, HandList());
        EXPECT_EQ(NrbfWritePhraseList(*list), message);
    }
}

TEST(Nrbf, ReadsAnyLibraryAndTypeNames)
{
    std::optional<NrbfPhraseList> list = Read(HandMessage(OtherNames()));
    ASSERT_TRUE(list.has_value());
    ExpectSameList(*list, HandList());
}

TEST(Nrbf, EmptyListIs317BytesInA512ByteBuffer)
{
    NrbfPhraseList empty;
    Bytes message = NrbfWritePhraseList(empty);
    EXPECT_EQ(message.size(), 317u);
    EXPECT_EQ(NrbfWritePhraseListBuffer(empty).size(), 512u);
    std::optional<NrbfPhraseList> back = Read(message);
    ASSERT_TRUE(back.has_value());
    ExpectSameList(*back, empty);
}

// A runtime that does not clear freed value slots leaves old history bytes past the count; such a
// list must still write back byte for byte.
TEST(Nrbf, StaleBytesPastTheCountSurviveARoundTrip)
{
    Bytes message = HandMessage(Names {});
    Bytes stale = Hex("0F 0C000000 04000000 02 01 00 05 00");
    auto pos = std::search(message.begin(), message.end(), stale.begin(), stale.end());
    ASSERT_NE(pos, message.end());
    *(pos + static_cast<long>(stale.size()) - 1) = 0x2B;
    std::optional<NrbfPhraseList> list = Read(message);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ((*list)[1].learn.Count(), 3);
    EXPECT_EQ(NrbfWritePhraseList(*list), message);
}

// Arrays of nothing but nulls are cheap to describe; together they must stay within what the input
// justifies, even when nothing refers to them.
TEST(Nrbf, NullOnlyArraysCannotAddUpToAHugeAllocation)
{
    const Bytes good = HandMessage(Names {});
    auto withNullArrays = [&good](int arrays) {
        Bytes message(good.begin(), good.begin() + 17);
        for (int i = 0; i < arrays; ++i) {
            Bytes array = Hex("10 00000000 00080000 0E 00080000"); // object array of 2048 nulls
            array[1] = static_cast<uint8_t>(100 + i);
            message.insert(message.end(), array.begin(), array.end());
        }
        message.insert(message.end(), good.begin() + 17, good.end());
        return message;
    };
    EXPECT_TRUE(Read(withNullArrays(1)).has_value());
    EXPECT_FALSE(Read(withNullArrays(4)).has_value());
}

TEST(Nrbf, ClearedListKeepsItsCapacityAsOneNullRun)
{
    NrbfPhraseList list = HandList();
    list.Clear();
    Bytes message = NrbfWritePhraseList(list);
    // Header, library, root list and the item array of 4 free slots, then the end.
    ASSERT_EQ(message.size(), 17u + 69 + 193 + 37 + 2 + 1);
    EXPECT_EQ(Bytes(message.end() - 3, message.end()), Hex("0D 04 0B"));
    std::optional<NrbfPhraseList> back = Read(message);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Count(), 0);
    EXPECT_EQ(back->Capacity(), 4);
    EXPECT_EQ(back->Version(), 3);
}

TEST(Nrbf, MessageSizeFollowsTheRecordSizes)
{
    struct Case {
        int32_t count;
        int32_t capacity;
        std::vector<int32_t> byteCapacities;
        size_t nullRecord;
    };
    const Case cases[] = {
        {1, 1, {0}, 0},
        {1, 4, {4, 8}, 2},
        {3, 4, {0, 32, 4}, 1},
        {5, 300, {16}, 5},
        {20, 32, {0, 0, 32}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        NrbfPhraseList list = ListWith(c.count, c.capacity, c.byteCapacities);
        size_t arrays = 0;
        bool sharedEmptySeen = false;
        for (const NrbfPhraseRecord& record : list) {
            for (const DotNetList<uint8_t>* bytes : {&record.learn, &record.listen}) {
                if (bytes->Capacity() == 0) {
                    if (sharedEmptySeen) {
                        continue;
                    }
                    sharedEmptySeen = true;
                }
                arrays += 10 + static_cast<size_t>(bytes->Capacity());
            }
        }
        size_t n = static_cast<size_t>(c.count);
        size_t expected = 17 + 69 + 193 + 37 + 5 * n + c.nullRecord + 365 + 32 * (n - 1) + 176
            + 22 * (2 * n - 1) + arrays + 1;
        Bytes message = NrbfWritePhraseList(list);
        EXPECT_EQ(message.size(), expected);
        size_t buffer = 256;
        while (buffer < message.size()) {
            buffer *= 2;
        }
        EXPECT_EQ(NrbfWritePhraseListBuffer(list).size(), buffer);
        std::optional<NrbfPhraseList> back = Read(message);
        ASSERT_TRUE(back.has_value());
        ExpectSameList(*back, list);
        EXPECT_EQ(NrbfWritePhraseList(*back), message);
    }
}

// One record (root capacity 4, so a 2-byte null run) whose learn list has capacity 3000. Its payload
// starts at 896 with a 1024-byte buffer: the write outgrows twice the buffer, so the buffer becomes
// exactly what it needs (3896) and doubles on the next write. Message: 3896 + 10 (empty array) + 1.
TEST(Nrbf, ALongArrayWriteSizesTheBufferExactlyThenDoubles)
{
    NrbfPhraseRecord record;
    record.learn = Stored(std::vector<uint8_t>(3000, 0), 0, 0);
    NrbfPhraseList list;
    list.Add(record);
    EXPECT_EQ(NrbfWritePhraseList(list).size(), 3907u);
    EXPECT_EQ(NrbfWritePhraseListBuffer(list).size(), 7792u);
}

TEST(Nrbf, EveryPrefixOfAMessageIsRejected)
{
    Bytes message = HandMessage(Names {});
    for (size_t length = 0; length < message.size(); ++length) {
        ASSERT_FALSE(NrbfReadPhraseList(message.data(), length).has_value()) << length;
    }
    EXPECT_FALSE(NrbfReadPhraseList(nullptr, 0).has_value());
}

TEST(Nrbf, StructuralDamageIsRejected)
{
    const Bytes good = HandMessage(Names {});
    auto at = [&](const std::string& hexNeedle) {
        Bytes needle = Hex(hexNeedle);
        auto found = std::search(good.begin(), good.end(), needle.begin(), needle.end());
        EXPECT_NE(found, good.end()) << hexNeedle;
        return static_cast<size_t>(found - good.begin());
    };
    struct Case {
        const char* what;
        std::string needle;
        std::string replacement;
    };
    const Case cases[] = {
        {"format version 2", "00 01000000 FFFFFFFF 01000000", "00 01000000 FFFFFFFF 02000000"},
        {"root count above capacity", "09 03000000 02000000 02000000", "09 03000000 05000000 02000000"},
        {"negative root count", "09 03000000 02000000 02000000", "09 03000000 FFFFFFFF 02000000"},
        {"null run of zero slots", "0D 02", "0D 00"},
        {"null run past the array", "0D 02", "0D 03"},
        {"huge null run", "0D 02 05", "0E FFFFFF7F"},
        {"huge array of nulls", "04000000 04 11", "FFFFFF7F 04 11"},
        {"slot in use is null", "09 04000000 09 05000000", "0A 0A"},
        {"record shared by two slots", "09 04000000 09 05000000", "09 04000000 09 04000000"},
        {"free slot holds a record", "09 05000000 0D 02", "09 05000000 09 04000000 0A"},
        {"reference to a missing object", "09 07000000 00", "09 70000000 00"},
        {"array length past the input", "0F 0B000000 20000000", "0F 0B000000 FFFFFF00"},
        {"negative array length", "0F 0B000000 20000000", "0F 0B000000 FFFFFFFF"},
        {"byte list count above capacity", "09 0C000000 03000000", "09 0C000000 05000000"},
        {"byte list shared by two records", "09 08000000 09 09000000", "09 06000000 09 09000000"},
        {"non-empty array shared", "09 0C000000 03000000", "09 0B000000 03000000"},
        {"state typed as Int32", "02 08 02000000 07000000", "08 08 02000000 07000000"},
        {"unknown library", "02 08 02000000", "02 08 07000000"},
        {"layout reused from unknown id", "01 05000000 04000000", "01 05000000 44000000"},
        {"duplicate object id", "01 05000000 04000000", "01 04000000 04000000"},
        {"string length past the input", "04 06000000 7D", "04 06000000 FFFFFFFF0F"},
        {"over-long string length", "04 06000000 7D", "04 06000000 FFFFFFFFFF"},
        {"member count past the input", "03000000 06", "0300007F 06"},
        {"missing end record", "02 01 00 05 00 0B", "02 01 00 05 00 0C"},
        {"multi-dimension array", "07 03000000 00 01000000", "07 03000000 02 01000000"},
        {"byte array of another type", "0F 0C000000 04000000 02", "0F 0C000000 01000000 08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes needle = Hex(c.needle);
        Bytes damaged = good;
        size_t pos = at(c.needle);
        damaged.erase(damaged.begin() + static_cast<long>(pos),
            damaged.begin() + static_cast<long>(pos + needle.size()));
        Bytes replacement = Hex(c.replacement);
        damaged.insert(damaged.begin() + static_cast<long>(pos), replacement.begin(), replacement.end());
        EXPECT_FALSE(Read(damaged).has_value());
    }
}

// Mutated messages must never crash or hang; what is still accepted must be a list that writes and
// reads back as itself.
TEST(Nrbf, RandomMutationsAreRejectedOrStayConsistent)
{
    const Bytes good = HandMessage(Names {});
    std::mt19937 random(20261223);
    int rejected = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = good;
        int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            size_t pos = random() % damaged.size();
            switch (random() % 3) {
            case 0:
                damaged[pos] = static_cast<uint8_t>(random());
                break;
            case 1:
                damaged.erase(damaged.begin() + static_cast<long>(pos));
                break;
            default:
                damaged.insert(damaged.begin() + static_cast<long>(pos), static_cast<uint8_t>(random()));
                break;
            }
        }
        std::optional<NrbfPhraseList> list = Read(damaged);
        if (!list) {
            ++rejected;
            continue;
        }
        Bytes again = NrbfWritePhraseList(*list);
        std::optional<NrbfPhraseList> back = Read(again);
        ASSERT_TRUE(back.has_value()) << round;
        ExpectSameList(*back, *list);
    }
    // Most edits hit structure, not values.
    EXPECT_GT(rejected, 1500);
}

TEST(Nrbf, RandomBytesAreRejected)
{
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        Bytes noise(1 + random() % 600);
        for (uint8_t& b : noise) {
            b = static_cast<uint8_t>(random());
        }
        if (round % 2 == 0) {
            // Start with a valid header so the record parser itself is exercised.
            Bytes header = Hex("00 01000000 FFFFFFFF 01000000 00000000");
            noise.resize(std::max(noise.size(), header.size()));
            std::copy(header.begin(), header.end(), noise.begin());
        }
        EXPECT_FALSE(Read(noise).has_value());
    }
}

// Records 4-8, byte lists 9-18 (learn, listen of each record), arrays from 19. The empty array gets 20
// at list 10; list 12 comes back to it after array 21, which spends 22, so list 13 gets 23. List 15
// comes back after 24 and spends 25; list 16 follows an empty list and spends nothing, so list 17
// gets 26; list 18 spends 27, which nothing uses.
TEST(Nrbf, ReturningToTheSharedEmptyArrayAfterAnotherSpendsAnId)
{
    const Bytes byteLists = Concat({
        Hex("04 09000000 7D"),
        Text(Names {}.byteList),
        Hex("03000000 06"),
        Text("_items"),
        Hex("05"),
        Text("_size"),
        Hex("08"),
        Text("_version"),
        Hex("07 00 00 02 08 08"),
        Hex("09 13000000 03000000 03000000"), // list 9: array 19
        Hex("01 0A000000 09000000 09 14000000 00000000 00000000"), // list 10: the empty array, 20
        Hex("01 0B000000 09000000 09 15000000 02000000 02000000"), // list 11: 21
        Hex("01 0C000000 09000000 09 14000000 00000000 00000000"), // list 12: empty again, 22 spent
        Hex("01 0D000000 09000000 09 17000000 01000000 01000000"), // list 13: 23
        Hex("01 0E000000 09000000 09 18000000 01000000 01000000"), // list 14: 24
        Hex("01 0F000000 09000000 09 14000000 00000000 00000000"), // list 15: empty, 25 spent
        Hex("01 10000000 09000000 09 14000000 00000000 00000000"), // list 16: empty, nothing spent
        Hex("01 11000000 09000000 09 1A000000 01000000 01000000"), // list 17: 26
        Hex("01 12000000 09000000 09 14000000 00000000 00000000"), // list 18: empty, 27 spent
        Hex("0F 13000000 04000000 02 01 00 01 00"),
        Hex("0F 14000000 00000000 02"),
        Hex("0F 15000000 04000000 02 01 01 00 00"),
        Hex("0F 17000000 04000000 02 00 00 00 00"),
        Hex("0F 18000000 04000000 02 01 00 00 00"),
        Hex("0F 1A000000 04000000 02 01 00 00 00"),
        Hex("0B"),
    });
    const NrbfPhraseList list = ReadingWithoutListening();
    const Bytes message = NrbfWritePhraseList(list);
    const size_t at = Find(message, Hex("04 09000000 7D"));
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(Bytes(message.begin() + static_cast<long>(at), message.end()), byteLists);

    // The checked-in stored text is this list, and it decodes and encodes back to itself.
    const Bytes file = ReadNrbfFixture("reading_without_listening.txt");
    std::string text(file.begin(), file.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    const auto stored = wordvane::platform::Base64Decode(text);
    ASSERT_TRUE(stored.has_value());
    ASSERT_GE(stored->size(), message.size());
    EXPECT_TRUE(std::equal(message.begin(), message.end(), stored->begin()));
    const std::optional<NrbfPhraseList> read = Read(*stored);
    ASSERT_TRUE(read.has_value());
    ExpectSameList(*read, list);
    EXPECT_EQ(NrbfWritePhraseListBuffer(*read), *stored);
}

// Any list the app can hold writes, reads back as itself, and writes the same bytes again.
TEST(Nrbf, RandomListsWriteReadAndWriteTheSameBytes)
{
    std::mt19937 random(20261225);
    auto below = [&random](uint32_t bound) { return static_cast<int32_t>(random() % bound); };
    auto history = [&]() {
        const int32_t capacities[] = {0, 0, 0, 4, 4, 8, 16, 32, 1 + below(64)};
        const int32_t capacity = capacities[below(9)];
        std::vector<uint8_t> slots(static_cast<size_t>(capacity));
        const int32_t count = capacity == 0 ? 0 : below(static_cast<uint32_t>(capacity) + 1);
        for (size_t i = 0; i < slots.size(); ++i) {
            // Past the count: zeros mostly, stale bytes sometimes.
            const bool inUse = static_cast<int32_t>(i) < count;
            slots[i] = inUse    ? static_cast<uint8_t>(below(2))
                : below(4) == 0 ? static_cast<uint8_t>(random())
                                : 0;
        }
        return Stored(std::move(slots), count, below(3) == 0 ? static_cast<int32_t>(random()) : count);
    };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const int32_t count = below(41);
        const int32_t capacity = count + (below(3) == 0 ? below(40) : 0);
        std::vector<NrbfPhraseRecord> records(static_cast<size_t>(capacity));
        for (int32_t i = 0; i < count; ++i) {
            NrbfPhraseRecord& record = records[static_cast<size_t>(i)];
            record.questionIter = static_cast<int32_t>(random());
            record.answerIter = static_cast<int32_t>(random());
            record.state = static_cast<uint8_t>(below(256));
            record.btime = static_cast<int32_t>(random());
            record.learn = history();
            record.listen = history();
        }
        const NrbfPhraseList list = NrbfPhraseList::FromStored(std::move(records), count, below(1000));
        const Bytes message = NrbfWritePhraseList(list);
        const std::optional<NrbfPhraseList> back = Read(message);
        ASSERT_TRUE(back.has_value());
        ExpectSameList(*back, list);
        ASSERT_EQ(NrbfWritePhraseList(*back), message);
        EXPECT_EQ(NrbfWritePhraseListBuffer(*back), NrbfWritePhraseListBuffer(list));
    }
}

TEST(Nrbf, RefusalsSayWhatWasWrongAndWhere)
{
    const Bytes good = HandMessage(Names {});
    struct Case {
        std::string needle;
        std::string replacement;
        std::string what;
        // Where the reader stopped, as a needle of the undamaged message; empty: the end.
        std::string where;
    };
    const Case cases[] = {
        {"00 01000000 FFFFFFFF 01000000", "00 01000000 FFFFFFFF 02000000", "format version 2.0",
            "01000000 00000000 0C"},
        {"09 07000000 00", "09 70000000 00", "record 0's listening history is missing object 112",
            "05 04000000 11"},
        {"0F 0B000000 20000000", "0F 0B000000 FFFFFF00", "an array of 16777215 values",
            "0F 0B000000 20000000"},
        {"09 0C000000 03000000", "09 0C000000 05000000",
            "record 1's reading history counts 5 items in a capacity of 4", "01 08000000 06000000"},
        {"02 08 02000000 07000000", "02 08 07000000 07000000", "unknown library 7",
            "02000000 07000000 09000000"},
        {"09 04000000 09 05000000", "09 04000000 09 04000000", "record 1 shares object 4 with another",
            "05 04000000 11"},
        {"0D 02", "0D 03", "a run of 3 nulls where 2 slots are left", "0D 02"},
        {"02 01 00 05 00 0B", "02 01 00 05 00 0C", "the message ends early", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = good;
        const Bytes needle = Hex(c.needle);
        const size_t pos = Find(good, needle);
        ASSERT_NE(pos, std::string::npos);
        damaged.erase(damaged.begin() + static_cast<long>(pos),
            damaged.begin() + static_cast<long>(pos + needle.size()));
        const Bytes replacement = Hex(c.replacement);
        damaged.insert(damaged.begin() + static_cast<long>(pos), replacement.begin(), replacement.end());
        NrbfError error;
        EXPECT_FALSE(NrbfReadPhraseList(damaged.data(), damaged.size(), &error).has_value());
        EXPECT_EQ(error.what, c.what);
        const size_t expected = c.where.empty() ? damaged.size() : Find(good, Hex(c.where));
        EXPECT_EQ(error.offset, expected);
    }
}

// Every list the writer can be given within the bound reads back; one slot more is refused.
TEST(Nrbf, CapacitiesUpToTheBoundReadBackAndBeyondAreRefused)
{
    NrbfPhraseRecord record;
    record.learn = Stored(std::vector<uint8_t>(wordvane::platform::kNrbfMaxCapacity, 0), 1, 1);
    std::vector<NrbfPhraseRecord> slots(wordvane::platform::kNrbfMaxCapacity);
    slots[0] = record;
    const NrbfPhraseList widest = NrbfPhraseList::FromStored(slots, 1, 1);
    const std::optional<NrbfPhraseList> back = Read(NrbfWritePhraseList(widest));
    ASSERT_TRUE(back.has_value());
    ExpectSameList(*back, widest);

    slots.emplace_back();
    NrbfError error;
    const Bytes tooWide = NrbfWritePhraseList(NrbfPhraseList::FromStored(slots, 1, 1));
    EXPECT_FALSE(NrbfReadPhraseList(tooWide.data(), tooWide.size(), &error).has_value());
    EXPECT_EQ(error.what, "an object array of 4097 slots");

    record.learn = Stored(std::vector<uint8_t>(wordvane::platform::kNrbfMaxCapacity + 1, 0), 1, 1);
    NrbfPhraseList longHistory;
    longHistory.Add(record);
    const Bytes tooLong = NrbfWritePhraseList(longHistory);
    EXPECT_FALSE(NrbfReadPhraseList(tooLong.data(), tooLong.size(), &error).has_value());
    EXPECT_EQ(error.what, "an array of 4097 values");
}
