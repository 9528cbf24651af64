/*
 * Checks how pack ids, file names, keys and scrambled bytes build on one another: an id gives the
 * file stem, the stem goes into the key, and the key is XORed over the head of each 10000-byte
 * block. XOR undoes itself, so the same function scrambles and restores, which the round trips in
 * memory and on disk rely on. Data handled in pieces needs its running offset passed along, or the
 * key lands on the wrong bytes.
 */
#include "platform/crypto.h"
#include "platform/pack_format.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

using namespace wordvane::platform;
namespace fs = std::filesystem;

TEST(PackFormat, IdsAndFileNames)
{
    struct Case {
        int level;
        int language;
        int id;
        const char* file;
    };
    // An id is level * 100 + language, so level 12 with language 3 gives 1203. The stem is padded
    // to at least three digits, which turns id 0 into 000.
    const Case cases[] = {
        {12, 3, 1203, "1203.dat"},
        {0, 0, 0, "000.dat"},
        {7, 0, 700, "700.dat"},
        {185, 0, 18500, "18500.dat"},
        {3, 42, 342, "342.dat"},
    };
    for (const Case& c : cases) {
        int id = PackId(c.level, c.language);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(PackLevel(id), c.level);
        EXPECT_EQ(PackLanguage(id), c.language);
        EXPECT_EQ(PackFileName(id), c.file);
        EXPECT_EQ(PackIdFromFileName(c.file), c.id);
    }
    EXPECT_EQ(PackFilePath("/data/", 1203), "/data/1203.dat");
    EXPECT_EQ(PackFilePath("/data", 0), "/data/000.dat");
    // Names that PackFileName would not write are refused, even 00.dat and 0100.dat, whose digits
    // could be read as a number.
    for (const char* name :
        {"00.dat", "0100.dat", "1203.ogg", "12a3.dat", "-100.dat", ".dat", "99999999999999.dat"})
        EXPECT_FALSE(PackIdFromFileName(name).has_value()) << name;
}

TEST(PackFormat, KeyIsBase64OfConstantAndAppIdThenLineFeedAndStem)
{
    std::vector<uint8_t> key = PackKey("ABCDEFGHIJKLMN", "app.id", "1203");
    std::string expected = Base64Encode(std::string_view("ABCDEFGHIJKLMNapp.id")) + "\n1203";
    EXPECT_EQ(std::string(key.begin(), key.end()), expected);
    EXPECT_EQ(std::string(key.begin(), key.end()), "QUJDREVGR0hJSktMTU5hcHAuaWQ=\n1203");

    ProductSettings settings;
    std::vector<uint8_t> builtIn = PackKey(settings, 0);
    std::string text(builtIn.begin(), builtIn.end());
    EXPECT_EQ(text,
        Base64Encode(std::string(kDefaultPackKeyConstant) + std::string(kDefaultApplicationId)) + "\n000");
}

TEST(PackFormat, ScramblesOnlyTheHeadOfEachBlock)
{
    const std::vector<uint8_t> key = {1, 2, 4};
    // Zeros XORed with the key show the key itself. 30005 bytes make three full blocks and a tail
    // of five, where 30000 to 30002 take the key and the last two stay 0.
    std::vector<uint8_t> bytes(30005, 0);
    ScramblePackBytes(bytes, key);
    for (size_t p = 0; p < bytes.size(); ++p) {
        uint8_t expected = p % 10000 < 3 ? key[p % 10000] : 0;
        ASSERT_EQ(bytes[p], expected) << p;
    }
}

TEST(PackFormat, ChunkedUnscramblingCountsOffsetsAcrossChunks)
{
    std::mt19937 random(3);
    std::vector<uint8_t> plain(70000);
    for (uint8_t& byte : plain)
        byte = static_cast<uint8_t>(random());
    const std::vector<uint8_t> key = PackKey(ProductSettings {}, 1203);

    std::vector<uint8_t> whole = plain;
    ScramblePackBytes(whole, key);
    // The byte at 10 000 and at 20 000 takes key byte 0; the first byte of the second read chunk is plain.
    EXPECT_EQ(whole[10000], plain[10000] ^ key[0]);
    EXPECT_EQ(whole[20000], plain[20000] ^ key[0]);
    EXPECT_EQ(whole[kPackReadChunk], plain[kPackReadChunk]);

    // With pieces of 9999 bytes the second one starts at 9999, so its second byte, at 10000, takes
    // key byte 0. With single bytes the offset alone tells where in the block a byte lies.
    for (size_t chunk : {kPackReadChunk, size_t(1), size_t(9999), size_t(10001)}) {
        std::vector<uint8_t> pieces = whole;
        for (size_t offset = 0; offset < pieces.size(); offset += chunk) {
            size_t length = std::min(chunk, pieces.size() - offset);
            ScramblePackBytes(std::span(pieces.data() + offset, length), key, offset);
        }
        EXPECT_EQ(pieces, plain) << chunk;
    }
}

TEST(PackFormat, ScramblesAFileIntoANewOne)
{
    std::string pattern = (fs::temp_directory_path() / "wordvane_pack_XXXXXX").string();
    // mkdtemp replaces the six X in the string's own buffer, so the folder path can be taken from
    // it only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fs::path folder = pattern;
    std::vector<uint8_t> plain(50000);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 31);
    {
        // The inner block closes the stream, which flushes the bytes before ScramblePackFile reads
        // them.
        std::ofstream out(folder / "plain", std::ios::binary);
        out.write(reinterpret_cast<const char*>(plain.data()), static_cast<std::streamsize>(plain.size()));
    }
    const std::vector<uint8_t> key = PackKey(ProductSettings {}, 700);
    ASSERT_TRUE(ScramblePackFile((folder / "plain").string(), (folder / "700.dat").string(), key));
    std::ifstream in(folder / "700.dat", std::ios::binary);
    std::vector<uint8_t> stored(std::istreambuf_iterator<char>(in), {});
    std::vector<uint8_t> expected = plain;
    ScramblePackBytes(expected, key);
    EXPECT_EQ(stored, expected);

    ASSERT_TRUE(ScramblePackFile((folder / "700.dat").string(), (folder / "back").string(), key));
    std::ifstream back(folder / "back", std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(back), {}), plain);

    // An existing target is never overwritten; a missing source writes nothing.
    EXPECT_FALSE(ScramblePackFile((folder / "plain").string(), (folder / "back").string(), key));
    EXPECT_FALSE(ScramblePackFile((folder / "missing").string(), (folder / "new").string(), key));
    EXPECT_FALSE(fs::exists(folder / "new"));
    fs::remove_all(folder);
}
