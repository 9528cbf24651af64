/*
 * Tests the steps that learning progress passes through for sync. WriteLevelPayload turns records
 * into bytes, main::Zip packs them into an archive and platform::IsValidSyncItem judges the packed
 * result, while main::Unzip and ReadLevelPayload undo the first two steps. The archive layer is
 * tested first, because the later validity tests build their input with it. Failure is an empty
 * optional, which must stay distinct from an empty payload.
 */
#include "core/controller.h"
#include "online/sync_payload.h"
#include "platform/sync_item.h"
#include "platform/zip_archive.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace wordvane {
namespace {

// A file that cannot be opened gives an empty vector rather than an error; binary mode keeps line
// endings untouched.
std::vector<uint8_t> ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(WORDVANE_FIXTURES_DIR) + "/zip/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> Bytes(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(PayloadCodec, EmptyPayloadIsOneEmptyPackedEntry)
{
    const std::optional<std::vector<uint8_t>> packed = main::Zip({});
    ASSERT_TRUE(packed.has_value());
    const std::unique_ptr<platform::ZipArchive> archive = platform::ZipArchive::OpenMemory(*packed);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->EntryNames(), std::vector<std::string> {"packed.dat"});
    // An empty payload must come back as a value holding no bytes, since none means the archive
    // was unreadable.
    const std::optional<std::vector<uint8_t>> back = main::Unzip(*packed);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->empty());
}

TEST(PayloadCodec, BinaryPayloadRoundTripsCompressed)
{
    std::vector<uint8_t> data(4096);
    for (size_t i = 0; i < data.size(); ++i) {
        // Gives 0 at multiples of 13 and i % 5 elsewhere, so i = 14 gives 4. The zero bytes would
        // cut short a copy that treats the data as text, and the few distinct values compress
        // well.
        data[i] = static_cast<uint8_t>((i * 7) % 13 == 0 ? 0 : i % 5);
    }
    const std::optional<std::vector<uint8_t>> packed = main::Zip(data);
    ASSERT_TRUE(packed.has_value());
    EXPECT_LT(packed->size(), data.size());
    EXPECT_EQ(main::Unzip(*packed), data);
}

TEST(PayloadCodec, ArchiveFromAnotherToolGivesItsFirstEntry)
{
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        expected += "Hello from another tool.\n";
    }
    EXPECT_EQ(main::Unzip(ReadFixture("other_tool.zip")), Bytes(expected));
    EXPECT_EQ(main::Unzip(ReadFixture("stored.zip")), Bytes("one\ntwo\n"));
}

TEST(PayloadCodec, UnreadableInputGivesNone)
{
    std::mt19937 engine(11);
    std::vector<uint8_t> noise(512);
    for (uint8_t& b : noise) {
        b = static_cast<uint8_t>(engine());
    }
    EXPECT_FALSE(main::Unzip(noise).has_value());
    EXPECT_FALSE(main::Unzip({}).has_value());
    const std::vector<uint8_t> empty = ReadFixture("no_entries.zip");
    // Without this, a missing fixture would read as empty and the next check would pass for the
    // wrong reason.
    ASSERT_FALSE(empty.empty());
    EXPECT_FALSE(main::Unzip(empty).has_value());

    // An archive cut short loses its central directory.
    std::vector<uint8_t> cut = *main::Zip(Bytes("some progress"));
    // A zip ends in a record of at least 22 bytes that leads to the directory; dropping 10 bytes
    // breaks it though the entry's data is intact.
    cut.resize(cut.size() - 10);
    EXPECT_FALSE(main::Unzip(cut).has_value());
}

TEST(PayloadCodec, Md5IsLowerCaseHexOfUtf8)
{
    EXPECT_EQ(main::Md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(main::Md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The hash runs over bytes, so the literal has to arrive as UTF-8, where ü is 0xc3 0xbc;
    // another encoding would change the result.
    EXPECT_EQ(main::Md5("Grüße, мир"), "6a665f27194c016568d96cf846457a68");
}

platform::NrbfPhraseRecord Record(int32_t btime, int32_t q, int32_t a, uint8_t state,
    std::vector<uint8_t> learn, std::vector<uint8_t> listen)
{
    platform::NrbfPhraseRecord record;
    record.btime = btime;
    record.questionIter = q;
    record.answerIter = a;
    record.state = state;
    for (uint8_t b : learn) {
        record.learn.Add(b);
    }
    for (uint8_t b : listen) {
        record.listen.Add(b);
    }
    return record;
}

TEST(LevelPayload, LayoutIsLittleEndianFieldsInOrder)
{
    platform::NrbfPhraseList records;
    records.Add(Record(0x01020304, -2, 5, 1, {7, 8}, {}));
    const std::optional<std::vector<uint8_t>> bytes = online::WriteLevelPayload(2, records);
    ASSERT_TRUE(bytes.has_value());
    // Level state 2, then the record: btime, questionIter (-2 is fe ff ff ff), answerIter, state
    // 1, and two histories each led by a count byte, 2 for {7, 8} and 0 for the empty one. The
    // writer takes -2 although ReadLevelPayload refuses negative counters.
    const std::vector<uint8_t> expected {
        2, 0x04, 0x03, 0x02, 0x01, 0xfe, 0xff, 0xff, 0xff, 5, 0, 0, 0, 1, 2, 7, 8, 0};
    EXPECT_EQ(*bytes, expected);
}

TEST(LevelPayload, ReadsBackEveryRecordAndRefusesEveryTruncation)
{
    platform::NrbfPhraseList records;
    records.Add(Record(100, 3, 4, 0, {1, 2, 3}, {4}));
    records.Add(Record(5, 9, 0, 1, {}, {6, 6}));
    const std::vector<uint8_t> bytes = *online::WriteLevelPayload(1, records);

    const std::optional<online::LevelPayload> read = online::ReadLevelPayload(bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->levelState, 1);
    ASSERT_EQ(read->records.Count(), 2);
    EXPECT_EQ(read->records[1].btime, 5);
    EXPECT_EQ(read->records[1].questionIter, 9);
    EXPECT_EQ(read->records[1].state, 1);
    EXPECT_EQ(read->records[0].learn.Count(), 3);
    EXPECT_EQ(read->records[0].learn[2], 3);
    EXPECT_EQ(read->records[1].listen.Count(), 2);

    // Cutting at a record boundary leaves a shorter valid payload; every other cut is refused.
    const size_t firstEnd = 1 + 4 * 3 + 1 + 1 + 3 + 1 + 1;
    // The first record ends at byte 20 of 37. The format stores no record count, so a cut there
    // goes unnoticed; a cut at 1 leaves a level state with no records, and a cut at 0 lacks even
    // the state.
    for (size_t size = 0; size < bytes.size(); ++size) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        const bool valid = size == 1 || size == firstEnd;
        EXPECT_EQ(online::ReadLevelPayload(cut).has_value(), valid) << "cut at " << size;
    }
}

TEST(LevelPayload, StateBytesOutsideTheirRangeAreRefused)
{
    platform::NrbfPhraseList records;
    records.Add(Record(1, 1, 1, 0, {}, {}));
    std::vector<uint8_t> bytes = *online::WriteLevelPayload(0, records);
    bytes[0] = 3;
    EXPECT_FALSE(online::ReadLevelPayload(bytes).has_value());
    // Restores a valid level state so that the record's state byte, at 1 + 3 * 4 = 13, is the one
    // fault left.
    bytes[0] = 2;
    bytes[13] = 2;
    EXPECT_FALSE(online::ReadLevelPayload(bytes).has_value());
}

TEST(LevelPayload, FieldsOutsideWhatAnAppWritesAreRefused)
{
    struct Case {
        const char* what;
        int32_t btime;
        int32_t questionIter;
        int32_t answerIter;
        size_t historyLength;
        size_t records;
        bool valid;
    };
    // Several rows sit on a bound or just past it: histories of 20 are accepted and 21 refused,
    // kSyncMaxLevelRecords records pass and one more fails.
    const Case cases[] = {
        {"ordinary", 377958100, 1200, 1199, 20, 30, true},
        {"largest counters", platform::kSyncMaxCounter, platform::kSyncMaxCounter, 0, 0, 1, true},
        {"a full level", 1, 1, 1, 20, platform::kSyncMaxLevelRecords, true},
        {"question counter at the 32-bit limit", 1, 2147483647, 0, 0, 1, false},
        {"answer counter above the bound", 1, 0, platform::kSyncMaxCounter + 1, 0, 1, false},
        {"negative question counter", 1, -1, 0, 0, 1, false},
        {"negative time", -5, 1, 1, 0, 1, false},
        {"history longer than an app keeps", 1, 1, 1, 21, 1, false},
        {"more records than a level holds", 1, 1, 1, 0, platform::kSyncMaxLevelRecords + 1, false},
    };
    for (const Case& c : cases) {
        platform::NrbfPhraseList records;
        for (size_t i = 0; i < c.records; ++i) {
            records.Add(Record(c.btime, c.questionIter, c.answerIter, 0,
                std::vector<uint8_t>(c.historyLength, 3), std::vector<uint8_t>(c.historyLength, 2)));
        }
        // Writing has to succeed for the invalid rows too, as the result is dereferenced
        // unchecked; the refusal must come from ReadLevelPayload and IsValidSyncItem, which have
        // to agree on each row.
        const std::vector<uint8_t> bytes = *online::WriteLevelPayload(1, records);
        EXPECT_EQ(online::ReadLevelPayload(bytes).has_value(), c.valid) << c.what;
        const std::vector<uint8_t> packed = *main::Zip(bytes);
        EXPECT_EQ(platform::IsValidSyncItem(200, packed), c.valid) << c.what;
    }
}

TEST(SyncItem, PackedItemsAreCheckedByKindSizeAndCounter)
{
    auto pack = [](std::string_view text) { return *main::Zip(Bytes(text)); };
    platform::NrbfPhraseList records;
    records.Add(Record(10, 7, 3, 0, {1}, {}));
    const std::vector<uint8_t> level = *main::Zip(*online::WriteLevelPayload(2, records));
    EXPECT_TRUE(platform::IsValidSyncItem(200, level));
    // The same bytes are no favourites text, and a favourites text is no level payload.
    EXPECT_FALSE(platform::IsValidSyncItem(99100, level));
    EXPECT_TRUE(platform::IsValidSyncItem(99100, pack("12=000AB,003C")));
    EXPECT_FALSE(platform::IsValidSyncItem(200, pack("12=000AB,003C")));
    EXPECT_FALSE(platform::IsValidSyncItem(99100, pack("12=000AB=1")));
    EXPECT_FALSE(platform::IsValidSyncItem(99100, pack("-1=000AB")));
    EXPECT_FALSE(platform::IsValidSyncItem(99100, pack("2147483647=000AB")));
    EXPECT_FALSE(platform::IsValidSyncItem(99100, pack("12=000\xc3\xa9")));
    // A lone level state byte is a valid payload for ReadLevelPayload, as the truncation test
    // shows, yet it is refused as a sync item.
    EXPECT_FALSE(platform::IsValidSyncItem(200, *main::Zip(Bytes("\x01"))));
    EXPECT_FALSE(platform::IsValidSyncItem(-1, level));
    // Unpacked content above the bound is damaged even when it compresses to almost nothing.
    std::string huge = "1=";
    // With the two bytes already there, the text exceeds kSyncMaxPayloadBytes by two.
    huge.append(platform::kSyncMaxPayloadBytes, 'A');
    const std::vector<uint8_t> bomb = pack(huge);
    EXPECT_LT(bomb.size(), 4096u);
    EXPECT_FALSE(platform::IsValidSyncItem(99100, bomb));
    EXPECT_FALSE(main::Unzip(bomb).has_value());

    // An upload's counter is the one its content carries, neither more nor less.
    EXPECT_TRUE(platform::IsValidSyncUpload(200, 7, level));
    // The level's one record has questionIter 7 and answerIter 3, and the upload counter must
    // match the 7; for favourites it is the number before the equals sign, 12.
    EXPECT_FALSE(platform::IsValidSyncUpload(200, 6, level));
    EXPECT_FALSE(platform::IsValidSyncUpload(200, 8, level));
    EXPECT_FALSE(platform::IsValidSyncUpload(200, 2147483647, level));
    EXPECT_TRUE(platform::IsValidSyncUpload(99100, 12, pack("12=000AB")));
    EXPECT_FALSE(platform::IsValidSyncUpload(99100, 13, pack("12=000AB")));
    EXPECT_FALSE(platform::IsValidSyncUpload(99100, 11, pack("12=000AB")));
}

TEST(LevelPayload, HistoryTooLongForItsCountByteIsNotWritten)
{
    // A count byte holds at most 255, so 256 would wrap to 0 and the history bytes would be read
    // as the fields that follow. A history of 21 is still written and refused on reading.
    platform::NrbfPhraseList records;
    records.Add(Record(1, 1, 1, 0, std::vector<uint8_t>(256, 1), {}));
    EXPECT_FALSE(online::WriteLevelPayload(0, records).has_value());
}

} // namespace
} // namespace wordvane
