/*
 * Round-trips archives through the writer and the reader, then feeds the reader input that is
 * damaged, oversized or misleading and expects null, nullopt or ZipOutcome::Damaged. Inputs are
 * fixture files or archives written in memory, some with header bytes patched at fixed offsets.
 * Extraction tests share a class that makes a fresh parent folder for each test and compares its
 * whole listing afterwards. The patching helpers count back from the end of the archive, so they
 * rely on an end record without a comment and must run before one is added.
 */
#include "platform/zip_archive.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace wordvane::platform;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(WORDVANE_FIXTURES_DIR) + "/zip/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A parent folder holding the extraction folder, so that anything escaping it is seen.
class ZipExtraction : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "wordvane_zip_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        parent_ = pattern;
        folder_ = parent_ / "inside";
        fs::create_directory(folder_);
    }
    void TearDown() override { fs::remove_all(parent_); }

    // Names are relative to parent_ even when another folder is listed, so an extracted file reads
    // as inside/1.ogg. Directory iteration has no fixed order, and the sort makes the result
    // comparable with a literal list.
    std::vector<std::string> Listing(const fs::path& where) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(where))
            names.push_back(fs::relative(entry.path(), parent_).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path parent_;
    fs::path folder_;
};

} // namespace

TEST(ZipArchive, SingleEntryArchiveRoundTrips)
{
    // Every seventh byte carries the low byte of its index and the rest are 'a': index 259 stores
    // 3. The pattern repeats every 7 x 256 = 1792 bytes, which leaves deflate plenty to shorten.
    std::vector<uint8_t> payload;
    for (int i = 0; i < 50000; ++i)
        payload.push_back(static_cast<uint8_t>(i % 7 == 0 ? i : 'a'));
    for (const std::vector<uint8_t>& data : {std::vector<uint8_t> {}, Bytes("x"), payload}) {
        auto archive = ZipSingleEntry("packed.dat", data);
        ASSERT_TRUE(archive.has_value());
        auto reader = ZipArchive::OpenMemory(*archive);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->EntryNames(), std::vector<std::string> {"packed.dat"});
        auto content = reader->ReadEntry(0);
        ASSERT_TRUE(content.has_value()) << data.size();
        EXPECT_EQ(*content, data);
        EXPECT_EQ(UnzipFirstEntry(*archive), data);
    }
    // Deflate actually ran: the repetitive payload shrinks.
    EXPECT_LT(ZipSingleEntry("packed.dat", payload)->size(), payload.size() / 4);
}

TEST(ZipArchive, SeveralEntriesKeepTheirOrderAndCompression)
{
    std::vector<uint8_t> text(20000, 'a');
    std::vector<uint8_t> voice = Bytes("OggS stored as it is");
    std::vector<ZipWriteEntry> entries {{"phrases.txt", text, true}, {"0.ogg", voice, false}};
    auto archive = ZipEntries(entries);
    ASSERT_TRUE(archive.has_value());
    EXPECT_LT(archive->size(), text.size() / 4);
    auto reader = ZipArchive::OpenMemory(*archive);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->EntryNames(), (std::vector<std::string> {"phrases.txt", "0.ogg"}));
    EXPECT_EQ(reader->ReadEntry(0), text);
    EXPECT_EQ(reader->ReadEntry(1), voice);

    // A repeated name would silently lose an entry: the archive is refused instead.
    std::vector<ZipWriteEntry> repeated {{"0.ogg", voice, false}, {"0.ogg", text, true}};
    EXPECT_FALSE(ZipEntries(repeated).has_value());
}

TEST(ZipArchive, ReadsAnArchiveWrittenByAnotherTool)
{
    auto reader = ZipArchive::OpenMemory(ReadFixture("other_tool.zip"));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->EntryNames(), (std::vector<std::string> {"greeting.txt", "1.ogg"}));
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += "Hello from another tool.\n";
    EXPECT_EQ(reader->ReadEntry(0), Bytes(expected));
    EXPECT_EQ(reader->ReadEntry(1), (std::vector<uint8_t> {0, 1, 2}));
    EXPECT_FALSE(reader->ReadEntry(2).has_value());
    EXPECT_EQ(UnzipFirstEntry(ReadFixture("stored.zip")), Bytes("one\ntwo\n"));
}

TEST(ZipArchive, RejectsWhatIsNotAnArchiveWithAnEntry)
{
    std::mt19937 random(7);
    std::vector<uint8_t> noise(4096);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    // Opening gives null when no archive is found, while UnzipFirstEntry gives nullopt for that
    // and also for the fixture without entries.
    EXPECT_EQ(ZipArchive::OpenMemory({}), nullptr);
    EXPECT_EQ(ZipArchive::OpenMemory(noise), nullptr);
    EXPECT_FALSE(UnzipFirstEntry({}).has_value());
    EXPECT_FALSE(UnzipFirstEntry(noise).has_value());
    EXPECT_FALSE(UnzipFirstEntry(ReadFixture("no_entries.zip")).has_value());

    // A valid archive cut short loses its directory.
    auto archive = *ZipSingleEntry("packed.dat", Bytes("some content that is long enough"));
    // Ten bytes less leaves 12 of the 22-byte end record, through which a reader finds the
    // directory. The span only refers to archive, which has to outlive it.
    std::span<const uint8_t> cut(archive.data(), archive.size() - 10);
    EXPECT_FALSE(UnzipFirstEntry(cut).has_value());
}

TEST(ZipArchive, DamagedEntryDataIsNotReturned)
{
    std::vector<uint8_t> payload(2000, 'q');
    // The name packed.dat has 10 characters, so the byte changed below, at 42, is the third of the
    // compressed data. XOR with a nonzero value always changes it, whatever the compressor wrote.
    auto archive = *ZipSingleEntry("packed.dat", payload);
    // The compressed data starts after the 30-byte local header and the name.
    archive[30 + 10 + 2] ^= 0x55;
    EXPECT_FALSE(UnzipFirstEntry(archive).has_value());
}

TEST_F(ZipExtraction, OpensAFile)
{
    const std::string path = (parent_ / "archive.zip").string();
    {
        auto bytes = ReadFixture("other_tool.zip");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto reader = ZipArchive::OpenFile(path);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->EntryCount(), 2u);
    fs::remove(path);
    EXPECT_EQ(ZipArchive::OpenFile(path), nullptr);
}

TEST_F(ZipExtraction, WritesEveryEntryIntoTheFolder)
{
    auto reader = ZipArchive::OpenMemory(ReadFixture("other_tool.zip"));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->ExtractAll(folder_.string()), ZipOutcome::Ok);
    EXPECT_EQ(Listing(parent_), (std::vector<std::string> {"inside", "inside/1.ogg", "inside/greeting.txt"}));
    // The explicit length is needed because the content starts with a zero byte, where a plain C
    // string would end.
    EXPECT_EQ(ReadText(folder_ / "1.ogg"), std::string("\0\1\2", 3));
}

TEST_F(ZipExtraction, UnsafeOrCollidingEntriesFailWithNothingWrittenOutside)
{
    for (const char* fixture : {"parent_entry.zip", "nested_entry.zip", "absolute_entry.zip",
             "repeated_entry.zip", "zip_entry.zip"}) {
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        // The temporary archive a pack is read from sits beside the extracted entries.
        std::ofstream(folder_ / "zip") << "archive";
        auto reader = ZipArchive::OpenMemory(ReadFixture(fixture));
        ASSERT_NE(reader, nullptr) << fixture;
        EXPECT_EQ(reader->ExtractAll(folder_.string()), ZipOutcome::Damaged) << fixture;
        // The listing covers both places at once: nothing beside the folder, and inside it only
        // the file that was there before, with no entry left from a partly done extraction.
        EXPECT_EQ(Listing(parent_), (std::vector<std::string> {"inside", "inside/zip"})) << fixture;
        EXPECT_EQ(ReadText(folder_ / "zip"), "archive");
    }

    // An absolute name aimed beside the folder, where the listing sees it.
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    const std::vector<uint8_t> content = Bytes("escaped");
    const std::vector<ZipWriteEntry> absolute {{(parent_ / "escaped").string(), content, true}};
    auto reader = ZipArchive::OpenMemory(*ZipEntries(absolute));
    ASSERT_NE(reader, nullptr);
    // Confirms that the writer kept the absolute name unchanged; otherwise the refusal below would
    // not concern an absolute path.
    ASSERT_EQ(reader->EntryNames(), std::vector<std::string> {(parent_ / "escaped").string()});
    EXPECT_EQ(reader->ExtractAll(folder_.string()), ZipOutcome::Damaged);
    EXPECT_EQ(Listing(parent_), std::vector<std::string> {"inside"});
}

// A small archive that unpacks to much more than it holds: entries of one repeated byte. With
// noise instead, the archive is as large as its content.
std::vector<uint8_t> Bomb(size_t entries, size_t entryBytes, bool noise = false)
{
    std::vector<uint8_t> content(entryBytes, 'a');
    std::mt19937 random(11);
    if (noise)
        std::generate(content.begin(), content.end(), [&random] { return static_cast<uint8_t>(random()); });
    // All names are built before the list is made from them, so names does not reallocate in
    // between, whether an entry copies its name or only points at it.
    std::vector<std::string> names;
    std::vector<ZipWriteEntry> list;
    for (size_t i = 0; i < entries; ++i)
        names.push_back(std::to_string(i) + ".ogg");
    for (const std::string& name : names)
        list.push_back({name, content, true});
    return *ZipEntries(list);
}

TEST_F(ZipExtraction, DeclaredSizesBeyondTheLimitsFailBeforeAnythingIsWritten)
{
    ZipLimits limits;
    limits.maxEntryBytes = 64 * 1024;
    limits.maxTotalBytes = 256 * 1024;
    limits.maxRatio = 20;
    limits.ratioFloorBytes = 16 * 1024;
    limits.maxEntries = 5;
    struct Case {
        const char* what;
        size_t entries;
        size_t entryBytes;
        bool noise;
        ZipOutcome expected;
    };
    // The limits are inclusive: 4 x 65536 = 262144 bytes is exactly maxTotalBytes and passes,
    // while 65537 in one entry fails. 5 x 53248 = 266240 is over the total with content that does
    // not shrink, so the ratio cannot be what refuses it. 3 x 40960 = 122880 is within both size
    // limits and fails on the ratio. 3 x 4096 = 12288 stays under ratioFloorBytes and passes
    // although it shrinks strongly.
    const Case cases[] = {
        {"within every limit", 3, 4 * 1024, false, ZipOutcome::Ok},
        {"as much in all as allowed, none of it shrinking", 4, 64 * 1024, true, ZipOutcome::Ok},
        {"one entry too large", 1, 64 * 1024 + 1, false, ZipOutcome::Damaged},
        {"too much in all", 5, 60 * 1024, false, ZipOutcome::Damaged},
        {"too much in all, none of it shrinking", 5, 52 * 1024, true, ZipOutcome::Damaged},
        {"shrunk too well", 3, 40 * 1024, false, ZipOutcome::Damaged},
        {"too many entries", 6, 10, false, ZipOutcome::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        auto reader = ZipArchive::OpenMemory(Bomb(c.entries, c.entryBytes, c.noise));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->ExtractAll(folder_.string(), limits), c.expected);
        // The folder itself counts as one name: three extracted entries give 4, and a refused
        // archive gives 1.
        EXPECT_EQ(Listing(parent_).size(), c.expected == ZipOutcome::Ok ? 1 + c.entries : 1u);
    }
}

TEST_F(ZipExtraction, AnEntryInflatingBeyondItsDeclaredSizeIsDamagedAndRemoved)
{
    std::vector<uint8_t> archive = Bomb(1, 200 * 1024);
    // Declare 1000 bytes in the local header and in the central directory.
    const uint8_t local[] = {'P', 'K', 3, 4};
    const uint8_t central[] = {'P', 'K', 1, 2};
    // Finds the first record with the given signature and overwrites a four-byte little-endian
    // size inside it. A failed assertion here leaves only the lambda, not the test.
    auto patch = [&archive](const uint8_t* signature, size_t offset) {
        auto at = std::search(archive.begin(), archive.end(), signature, signature + 4);
        ASSERT_NE(at, archive.end());
        const size_t position = static_cast<size_t>(at - archive.begin()) + offset;
        archive[position] = 1000 & 0xff;
        archive[position + 1] = 1000 >> 8;
        archive[position + 2] = 0;
        archive[position + 3] = 0;
    };
    // The uncompressed size sits 22 bytes into a local header and 24 bytes into a directory
    // record. Both get the same value so that the two records agree and the archive still opens.
    patch(local, 22);
    patch(central, 24);
    auto reader = ZipArchive::OpenMemory(archive);
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(reader->ReadEntry(0).has_value());

    // libzip hands over all 200 KiB of the entry. On a disk with room for 64 KiB the stop must come
    // while it inflates, before the disk is full: otherwise the outcome would be a failed write.
    struct FileSizeLimit {
        // The limit and the signal handler belong to the whole process, so both are kept here for
        // the destructor to put back.
        rlimit saved {};
        void (*handler)(int) = nullptr;
        FileSizeLimit()
        {
            getrlimit(RLIMIT_FSIZE, &saved);
            // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignoring it
            // turns the excess into a failed write, and this has to happen before the limit is
            // lowered. The destructor works in reverse and lifts the limit first.
            handler = std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small {64 * 1024, saved.rlim_max};
            setrlimit(RLIMIT_FSIZE, &small);
        }
        ~FileSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, handler);
        }
    };
    {
        // The block ends the limit before the listing and the later tests. 64 KiB lies between the
        // declared 1000 bytes and the real 204800, so a check against the declared size can stop
        // before a write fails.
        FileSizeLimit smallDisk;
        EXPECT_EQ(reader->ExtractAll(folder_.string()), ZipOutcome::Damaged);
    }
    EXPECT_EQ(Listing(parent_), std::vector<std::string> {"inside"});
}

namespace {

// Writes the low width bytes of value, lowest first: 60000 (0xea60) with width 2 becomes 60 ea.
// Higher bits are dropped, and the range must already lie inside bytes, which does not grow.
void Put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The inverse of Put. Each byte is widened before the shift because a uint8_t would otherwise be
// promoted to int, too narrow for the higher positions.
uint64_t Get(const std::vector<uint8_t>& bytes, size_t at, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
    return value;
}

// The archives written here end in their 22-byte end record, without a comment.
size_t EndRecord(const std::vector<uint8_t>& archive)
{
    // Needs at least 22 bytes. Once WithForgedRecordInComment has run, this offset is that of the
    // forged copy instead of the real record.
    return archive.size() - 22;
}

// The same archive with its numbers moved into a ZIP64 end record and locator, the short record
// keeping only the markers that send a reader there.
std::vector<uint8_t> AsZip64(std::vector<uint8_t> archive)
{
    const size_t end = EndRecord(archive);
    const uint64_t entries = Get(archive, end + 10, 2);
    const uint64_t directoryBytes = Get(archive, end + 12, 4);
    const uint64_t directoryOffset = Get(archive, end + 16, 4);
    // Three records back to back: the ZIP64 end record at 0, its locator at 56 and the short
    // record at 76, 98 bytes in all.
    std::vector<uint8_t> tail(56 + 20 + 22, 0);
    Put(tail, 0, 0x06064b50, 4);
    // The record's own size leaves out its signature and this field: 56 - 12 = 44.
    Put(tail, 4, 44, 8);
    Put(tail, 12, 45, 2);
    Put(tail, 14, 45, 2);
    Put(tail, 24, entries, 8);
    Put(tail, 32, entries, 8);
    Put(tail, 40, directoryBytes, 8);
    Put(tail, 48, directoryOffset, 8);
    Put(tail, 56, 0x07064b50, 4);
    // The locator points at the ZIP64 record, which begins where the old end record did, because
    // the tail replaces it.
    Put(tail, 64, end, 8);
    Put(tail, 72, 1, 4);
    Put(tail, 76, 0x06054b50, 4);
    Put(tail, 76 + 8, 0xffff, 2);
    Put(tail, 76 + 10, 0xffff, 2);
    Put(tail, 76 + 12, 0xffffffff, 4);
    Put(tail, 76 + 16, 0xffffffff, 4);
    archive.resize(end);
    archive.insert(archive.end(), tail.begin(), tail.end());
    return archive;
}

// Both entry counts of the short end record replaced.
std::vector<uint8_t> Claiming(std::vector<uint8_t> archive, uint64_t entries)
{
    Put(archive, EndRecord(archive) + 8, entries, 2);
    Put(archive, EndRecord(archive) + 10, entries, 2);
    return archive;
}

// A comment after the end record holding a copy of it that claims fewer entries over the same
// directory.
std::vector<uint8_t> WithForgedRecordInComment(std::vector<uint8_t> archive, uint64_t entries)
{
    const size_t end = EndRecord(archive);
    // The copy is taken before the real record receives its comment length, so it still declares
    // no comment and ends exactly where the file does, like a genuine end record. A scan backwards
    // meets it first.
    std::vector<uint8_t> forged(archive.begin() + static_cast<std::ptrdiff_t>(end), archive.end());
    Put(forged, 8, entries, 2);
    Put(forged, 10, entries, 2);
    // Offset 20 is the comment length, here 22, which makes the forged bytes a valid comment of
    // the real record.
    Put(archive, end + 20, forged.size(), 2);
    archive.insert(archive.end(), forged.begin(), forged.end());
    return archive;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> archive, size_t bytes)
{
    archive.resize(archive.size() - bytes);
    return archive;
}

} // namespace

TEST(ZipArchive, DeclaredEntriesComeFromTheEndRecords)
{
    std::mt19937 random(5);
    // 70000 bytes is more than 65535 + 22 = 65557, the farthest from the end that an end record
    // can start, so a search of the tail does not reach the beginning.
    std::vector<uint8_t> noise(70000);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    std::vector<uint8_t> directoryPastTheRecord = Bomb(3, 10);
    Put(directoryPastTheRecord, EndRecord(directoryPastTheRecord) + 16, directoryPastTheRecord.size(), 4);
    std::vector<uint8_t> lostZip64Record = AsZip64(Bomb(3, 10));
    // Counting back over the short record (22) and the locator (20), then 8 forward, reaches the
    // locator's offset of the ZIP64 record.
    Put(lostZip64Record, lostZip64Record.size() - 22 - 20 + 8, lostZip64Record.size(), 8);
    struct Case {
        const char* what;
        std::vector<uint8_t> archive;
        std::optional<uint64_t> expected;
    };
    // An archive of no entries gives 0, which differs from nullopt, the answer when no consistent
    // end record is found. 60000 entries need at least 46 bytes each, 2760000 in all, far more
    // than a directory of three. Cutting 22 bytes from the ZIP64 form takes away only the short
    // record, from which a search starts.
    const Case cases[] = {
        {"a plain end record", Bomb(3, 10), 3},
        {"a ZIP64 end record", AsZip64(Bomb(3, 10)), 3},
        {"an archive of no entries", ReadFixture("no_entries.zip"), 0},
        {"a record in the comment claiming fewer", WithForgedRecordInComment(Bomb(3, 10), 1), 3},
        {"the tail cut into the record", Cut(Bomb(3, 10), 10), std::nullopt},
        {"the tail cut before the record", Cut(Bomb(3, 10), 22), std::nullopt},
        {"the ZIP64 record cut off", Cut(AsZip64(Bomb(3, 10)), 22), std::nullopt},
        {"many entries claimed over a small directory", Claiming(Bomb(3, 10), 60000), std::nullopt},
        {"the directory past the record", directoryPastTheRecord, std::nullopt},
        {"a ZIP64 locator pointing past its record", lostZip64Record, std::nullopt},
        {"no archive", noise, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZipDeclaredEntries(c.archive), c.expected) << c.what;
}

TEST_F(ZipExtraction, AnEntryBoundGivenAtOpenHoldsBeforeTheDirectoryIsRead)
{
    constexpr size_t kBound = 5;
    struct Case {
        const char* what;
        std::vector<uint8_t> archive;
        bool opens;
        // Whether libzip reads it when no bound is given: then only the bound refuses it.
        bool opensUnbounded;
    };
    const Case cases[] = {
        {"as many entries as allowed", Bomb(kBound, 10), true, true},
        {"one entry more", Bomb(kBound + 1, 10), false, true},
        {"as many in a ZIP64 record", AsZip64(Bomb(kBound, 10)), true, true},
        {"one more in a ZIP64 record", AsZip64(Bomb(kBound + 1, 10)), false, true},
        {"one more behind a record claiming fewer", WithForgedRecordInComment(Bomb(kBound + 1, 10), 1), false,
            true},
        {"many entries claimed over a small directory", Claiming(Bomb(3, 10), 60000), false, false},
        {"the tail cut into the record", Cut(Bomb(3, 10), 10), false, false},
    };
    const std::string path = (parent_ / "archive.zip").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.archive.data()),
                static_cast<std::streamsize>(c.archive.size()));
        }
        EXPECT_EQ(ZipArchive::OpenMemory(c.archive) != nullptr, c.opensUnbounded);
        EXPECT_EQ(ZipArchive::OpenFile(path) != nullptr, c.opensUnbounded);
        auto inMemory = ZipArchive::OpenMemory(c.archive, kBound);
        auto onDisk = ZipArchive::OpenFile(path, kBound);
        ASSERT_EQ(inMemory != nullptr, c.opens);
        ASSERT_EQ(onDisk != nullptr, c.opens);
        if (c.opens) {
            EXPECT_EQ(inMemory->EntryCount(), kBound);
            EXPECT_EQ(onDisk->EntryCount(), kBound);
        }
    }
}

TEST(ZipArchive, ReadingAnEntryStopsAtTheCallersBound)
{
    const std::vector<uint8_t> archive = Bomb(1, 100 * 1024);
    EXPECT_LT(archive.size(), 1024u);
    // The bound is inclusive: 102400 bytes may reach it exactly, while a bound of 102399 yields
    // nullopt rather than shortened content.
    EXPECT_EQ(UnzipFirstEntry(archive, 100 * 1024)->size(), 100u * 1024);
    EXPECT_FALSE(UnzipFirstEntry(archive, 100 * 1024 - 1).has_value());
    auto reader = ZipArchive::OpenMemory(archive);
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(reader->ReadEntry(0, 1000).has_value());
}

TEST(ZipArchive, EntryNameRules)
{
    // Only the name is judged, not what a folder already holds, so zip passes here. A name may
    // start with a dot or hold several apart, but two in a row are refused even in the middle, as
    // in x..y.
    for (const char* name : {"phrases.txt", "12.ogg", "12.a.b", "zip", ".hidden"})
        EXPECT_TRUE(IsSafeZipEntryName(name)) << name;
    for (const char* name : {"", ".", "..", "../x", "a/b", "/abs", "a\\b", "x..y", "dir/"})
        EXPECT_FALSE(IsSafeZipEntryName(name)) << name;
}
