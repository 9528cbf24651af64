/*
 * Exercises the reading of a level pack from stored file to unpacked folder. The fixture tests
 * mostly build a real zip, scramble it and write it into a temporary data folder; ReadLevelPack
 * then unscrambles it, keeps the plain archive in the cache folder and extracts the entries beside
 * it. The checks look at the returned status, names and phrase text, and at the files left on
 * disk. Name parsing and key derivation are tested without folders.
 */
#include "online/level_pack.h"
#include "online/level_pack_fixture.h"
#include "platform/pack_format.h"
#include "platform/product_settings.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace wordvane::online {
namespace {

namespace fs = std::filesystem;
using testing::BuildArchive;
using testing::Bytes;
using testing::EncodeTone;
using testing::PackEntry;
using testing::StorePack;

class LevelPackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, hence the writable string; root_ is
        // set after the assertion so that it names an existing folder.
        std::string pattern = (fs::temp_directory_path() / "wordvane_pack_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "data");
        fs::create_directories(root_ / "cache");
    }
    void TearDown() override { fs::remove_all(root_); }

    // The trailing slash matters, as file names are appended directly: Data() + "1203.dat".
    std::string Data() const { return (root_ / "data").string() + "/"; }
    std::string Cache() const { return (root_ / "cache").string() + "/"; }
    PackReadRequest Request(int packId) const { return {packId, Data(), Cache(), LevelPackKey(packId)}; }

    // Returns the plain archive, the reference for what unscrambling must restore. StorePack takes
    // its argument by value, so the scrambling changes a copy.
    std::vector<uint8_t> Store(int packId, const std::vector<PackEntry>& entries)
    {
        std::vector<uint8_t> archive = BuildArchive(root_.string(), entries);
        EXPECT_FALSE(archive.empty());
        EXPECT_TRUE(StorePack(Data(), packId, archive, LevelPackKey(packId)));
        return archive;
    }

    fs::path root_;
};

TEST_F(LevelPackTest, UnscramblingCountsFileOffsetsAcrossReadChunks)
{
    // Noise stored uncompressed keeps the archive above 40000 bytes, enough to compare offsets in
    // several blocks; the fixed seed makes runs repeatable.
    std::vector<uint8_t> noise(40000);
    std::mt19937 random(7);
    for (uint8_t& byte : noise) {
        byte = static_cast<uint8_t>(random());
    }
    const std::vector<uint8_t> plain
        = Store(1203, {{"phrases.txt", Bytes("a\nb\n")}, {"noise.bin", noise, true}});
    ASSERT_GT(plain.size(), 20001u);

    const std::vector<uint8_t> scrambled = *platform::files::ReadBytes(Data() + "1203.dat");
    const std::vector<uint8_t> key = LevelPackKey(1203);
    // The key starts over at multiples of 10000, so these offsets all meet key[0]: 20000 % 10000 =
    // 0.
    for (size_t offset : {size_t {0}, size_t {10000}, size_t {20000}}) {
        EXPECT_EQ(scrambled[offset], plain[offset] ^ key[0]) << offset;
    }
    // Block position 6384: past the key, so stored plain.
    EXPECT_EQ(scrambled[16384], plain[16384]);
    // First byte after the key in the second block: the key covers the head of a block once and is
    // not repeated through it.
    EXPECT_EQ(scrambled[10000 + key.size()], plain[10000 + key.size()]);

    const LevelPackFiles pack = ReadLevelPack(Request(1203));
    ASSERT_EQ(pack.status, PackReadStatus::Ok);
    EXPECT_EQ(*platform::files::ReadBytes(Cache() + "zip"), plain);
    EXPECT_EQ(*platform::files::ReadBytes(Cache() + "noise.bin"), noise);
    EXPECT_EQ(pack.names, (std::vector<std::string> {"noise.bin", "phrases.txt", "zip"}));
    EXPECT_EQ(pack.phrasesText, "a\nb\n");
}

TEST(PackEntryPhrase, OnlyTheNumberBeforeTheFirstDotCounts)
{
    // The text before the first dot must be digits that fit an int. An empty prefix, a sign, an
    // inner space or too large a number gives none; a name without a dot is judged whole.
    const std::vector<std::pair<const char*, std::optional<int>>> cases = {
        {"12.ogg", 12},
        {"12.a.b", 12},
        {"12", 12},
        {"0.ogg", 0},
        {"x12.ogg", std::nullopt},
        {"notes.txt", std::nullopt},
        {"phrases.txt", std::nullopt},
        {"zip", std::nullopt},
        {".ogg", std::nullopt},
        {"-1.ogg", std::nullopt},
        {"1 2.ogg", std::nullopt},
        {"99999999999.ogg", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(PackEntryPhrase(name), expected) << name;
    }
}

TEST_F(LevelPackTest, EveryEntryIsListedAndOnlyNumberedOnesNameAPhrase)
{
    const std::vector<uint8_t> voice = EncodeTone(1, 16000, 1600);
    const std::vector<uint8_t> other = Bytes("not a voice");
    Store(0,
        {
            {"phrases.txt", Bytes("p0\np1\n")},
            {"12.ogg", voice},
            {"5.a.b", voice},
            {"x12.ogg", other},
            {"notes.txt", other},
        });

    const LevelPackFiles pack = ReadLevelPack(Request(0));
    ASSERT_EQ(pack.status, PackReadStatus::Ok);
    EXPECT_EQ(pack.folder, Cache());
    EXPECT_EQ(pack.names,
        (std::vector<std::string> {"12.ogg", "5.a.b", "notes.txt", "phrases.txt", "x12.ogg", "zip"}));
    // The ending plays no part in finding a phrase, so 5.a.b counts for phrase 5. It follows
    // 12.ogg because names sort as text, not by number.
    std::vector<std::pair<std::string, int>> voices;
    for (const std::string& name : pack.names) {
        if (const std::optional<int> phrase = PackEntryPhrase(name)) {
            voices.emplace_back(name, *phrase);
        }
    }
    EXPECT_EQ(voices, (std::vector<std::pair<std::string, int>> {{"12.ogg", 12}, {"5.a.b", 5}}));
    EXPECT_EQ(*platform::files::ReadBytes(pack.folder + "12.ogg"), voice);
}

TEST_F(LevelPackTest, UnusablePacksFailTheWholeRead)
{
    const std::vector<uint8_t> phrases = Bytes("p\n");
    struct Case {
        const char* what;
        std::vector<PackEntry> entries;
        PackReadStatus expected;
    };
    // An entry called zip would collide with the archive being unpacked, and ../evil would land in
    // root_, one level above the cache folder, where the exists check below looks for it.
    const std::vector<Case> cases = {
        {"an entry named like the temporary archive", {{"phrases.txt", phrases}, {"zip", phrases}},
            PackReadStatus::Damaged},
        {"an entry outside the folder", {{"phrases.txt", phrases}, {"../evil", phrases}},
            PackReadStatus::Damaged},
        {"an entry in a sub-folder", {{"phrases.txt", phrases}, {"a/1.ogg", phrases}},
            PackReadStatus::Damaged},
        {"no phrase texts", {{"1.ogg", EncodeTone(1, 16000, 160)}}, PackReadStatus::Damaged},
    };
    for (const Case& c : cases) {
        Store(100, c.entries);
        EXPECT_EQ(ReadLevelPack(Request(100)).status, c.expected) << c.what;
        EXPECT_FALSE(fs::exists(root_ / "evil")) << c.what;
    }

    EXPECT_EQ(ReadLevelPack(Request(200)).status, PackReadStatus::Unreadable) << "no pack file";

    ASSERT_TRUE(platform::files::Write(Data() + "300.dat", Bytes(std::string(5000, 'x'))));
    EXPECT_EQ(ReadLevelPack(Request(300)).status, PackReadStatus::Damaged) << "not an archive";

    std::vector<uint8_t> archive = BuildArchive(root_.string(), {{"phrases.txt", phrases}});
    // StorePack is called directly since Store would use the matching key; unscrambling with
    // LevelPackKey(400) then yields bytes that are no archive.
    ASSERT_TRUE(StorePack(Data(), 400, archive, platform::PackKey("WrongConstant!", "other.app", "400")));
    EXPECT_EQ(ReadLevelPack(Request(400)).status, PackReadStatus::Damaged) << "scrambled with another key";
}

TEST_F(LevelPackTest, APackBeyondWhatALevelHoldsIsDamagedAndLeavesNoEntries)
{
    const std::vector<uint8_t> phrases = Bytes("p\n");
    std::string manyLines;
    for (size_t i = 0; i <= kPackMaxPhrases; ++i) {
        manyLines += "p\n";
    }
    // Empty voices for every phrase: the entries alone are what a level cannot hold.
    auto entries = [&phrases](size_t count) {
        std::vector<PackEntry> list {{"phrases.txt", phrases}};
        // Starting at 1 counts phrases.txt as the first entry, and the two endings keep the names
        // distinct: entries(4) holds phrases.txt, 0.slow.ogg, 1.ogg and 1.slow.ogg.
        for (size_t i = 1; i < count; ++i) {
            list.push_back({std::to_string(i / 2) + (i % 2 == 0 ? ".ogg" : ".slow.ogg"), {}});
        }
        return list;
    };
    struct Case {
        const char* what;
        std::vector<PackEntry> entries;
        PackReadStatus expected;
    };
    // The zero-filled voices are deflated, as stored stays false, so they are large unpacked yet
    // small in the pack. In the last row substr(4) drops two of the kPackMaxPhrases + 1 short
    // lines, and the long phrase brings the count back to exactly kPackMaxPhrases.
    const std::vector<Case> cases = {
        {"more entries than a level holds", entries(kPackMaxEntries + 1), PackReadStatus::Damaged},
        {"as many entries as a level holds", entries(kPackMaxEntries), PackReadStatus::Ok},
        {"an entry that unpacks beyond the entry bound",
            {{"phrases.txt", phrases}, {"1.ogg", std::vector<uint8_t>(kPackMaxEntryBytes + 1, 0)}},
            PackReadStatus::Damaged},
        {"entries that shrank far more than voices do",
            {{"phrases.txt", phrases}, {"1.ogg", std::vector<uint8_t>(kPackRatioFloorBytes, 0)},
                {"2.ogg", std::vector<uint8_t>(kPackRatioFloorBytes, 0)}},
            PackReadStatus::Damaged},
        {"more phrases than a level holds", {{"phrases.txt", Bytes(manyLines)}}, PackReadStatus::Damaged},
        {"a phrase far longer than a real one",
            {{"phrases.txt", Bytes("p\n" + std::string(kPackMaxPhraseBytes + 1, 'q') + "\n")}},
            PackReadStatus::Damaged},
        {"a full level of long phrases",
            {{"phrases.txt", Bytes(manyLines.substr(4) + std::string(kPackMaxPhraseBytes, 'q'))}},
            PackReadStatus::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> archive = Store(100, c.entries);
        const LevelPackFiles pack = ReadLevelPack(Request(100));
        EXPECT_EQ(pack.status, c.expected);
        // This also covers leftovers of an earlier read: the row with kPackMaxEntries entries
        // succeeds and fills the cache folder just before the next row is refused.
        if (c.expected != PackReadStatus::Ok) {
            // Far below the download's bound, so the rule of the case is what refused it.
            EXPECT_LT(archive.size(), 256u * 1024);
            // At most the temporary archive stays; no entry was left extracted.
            const std::vector<std::string> left = platform::files::List(Cache());
            EXPECT_TRUE(left.empty() || left == std::vector<std::string> {"zip"});
        }
    }
}

TEST_F(LevelPackTest, PartialDownloadsAreRemovedAndNothingElse)
{
    // The two names to be removed are digits followed by .dat.tmp- and a suffix. 100.dat has no
    // such suffix, notes.tmp-1 lacks the .dat part, and x100.dat.tmp-2 starts with a letter.
    for (const char* name :
        {"100.dat.tmp-AbC123", "000.dat.tmp-x", "100.dat", "settings.db", "notes.tmp-1", "x100.dat.tmp-2"}) {
        ASSERT_TRUE(platform::files::Write(Data() + name, Bytes("bytes")));
    }
    EXPECT_EQ(RemovePartialDownloads(Data()), 2);
    EXPECT_EQ(platform::files::List(Data()),
        (std::vector<std::string> {"100.dat", "notes.tmp-1", "settings.db", "x100.dat.tmp-2"}));
}

TEST_F(LevelPackTest, AReadStartsFromAnEmptyCacheFolder)
{
    // A leftover 4.ogg would be taken for the voice of phrase 4 in the new pack, so it must be
    // gone from the listing after the read.
    ASSERT_TRUE(platform::files::Write(Cache() + "4.ogg", Bytes("left from an earlier pack")));
    ASSERT_TRUE(platform::files::Write(Cache() + "zip", Bytes("an earlier archive")));
    Store(500, {{"phrases.txt", Bytes("one\r\ntwo\n")}});

    const LevelPackFiles pack = ReadLevelPack(Request(500));
    ASSERT_EQ(pack.status, PackReadStatus::Ok);
    EXPECT_EQ(pack.names, (std::vector<std::string> {"phrases.txt", "zip"}));
    EXPECT_EQ(pack.phrasesText, "one\r\ntwo\n");
}

TEST(LevelPackKey, MatchesWhatTheContentServerScramblesWith)
{
    // If the two derivations differed, a downloaded pack would read as Damaged, like the one
    // scrambled with another key above.
    EXPECT_EQ(LevelPackKey(1203), platform::PackKey(platform::ProductSettings {}, 1203));
}

} // namespace
} // namespace wordvane::online
