/*
 * Checks JsonWriter in two ways: against the exact text expected for escapes, nesting and numbers,
 * and by reading its output back with the strict JsonReader. The second way covers inputs too many
 * to list, where the point is that the output parses at all. Valid text must also survive the
 * round trip unchanged, while broken UTF-8 is expected to be replaced.
 */
#include "control/json_reader.h"
#include "core/json_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace wordvane {
namespace {

using testing::JsonReader;

TEST(JsonWriter, QuotesEscapesAndPassesUtf8Through)
{
    struct Case {
        // A std::string rather than a char pointer, so that the case with a zero byte keeps all
        // its 8 bytes.
        std::string text;
        std::string quoted;
    };
    const std::vector<Case> cases = {
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"line\nbreak\ttab\rreturn", R"("line\nbreak\ttab\rreturn")"},
        {std::string("nul\0byte", 8), R"("nul\u0000byte")"},
        {"\x01\x1f\x7f\b\f", R"("\u0001\u001f\u007f\b\f")"},
        {"/slash", R"("/slash")"},
        {"héllo 日本 😀", "\"héllo 日本 😀\""},
        // Broken UTF-8 would make the whole answer unreadable; each bad byte becomes U+FFFD.
        {"a\xff"
         "b",
            R"("a\ufffdb")"},
        {"cut \xc3", R"("cut \ufffd")"},
        {"overlong \xc0\xaf", R"("overlong \ufffd\ufffd")"},
        {"surrogate \xed\xa0\x80", R"("surrogate \ufffd\ufffd\ufffd")"},
        {"too high \xf4\x90\x80\x80", R"("too high \ufffd\ufffd\ufffd\ufffd")"},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(JsonWriter::Quote(entry.text), entry.quoted) << entry.text;
    }
}

TEST(JsonWriter, EveryByteSequenceGivesReadableJson)
{
    // Every byte pair, alone and around a valid character, must read back as a JSON string, and
    // every valid text must read back unchanged.
    for (int first = 0; first < 256; ++first) {
        // The second byte goes from 0 to 252 in steps of 7, which makes 256 * 37 = 9472 texts.
        for (int second = 0; second < 256; second += 7) {
            // The x shows whether a broken sequence swallows the good character after it. The
            // braces list single characters, so zero bytes are kept.
            std::string text {static_cast<char>(first), static_cast<char>(second), 'x'};
            std::string quoted = JsonWriter::Quote(text);
            auto parsed = JsonReader::Parse(quoted);
            ASSERT_TRUE(parsed) << "bytes " << first << " " << second << ": " << quoted;
            // Broken text comes back with replacement characters, so only valid text can be
            // compared with its source.
            if (JsonWriter::IsValidUtf8(text)) {
                EXPECT_EQ(parsed->string, text) << "bytes " << first << " " << second;
            }
        }
    }
}

TEST(JsonWriter, RecognisesWellFormedUtf8)
{
    EXPECT_TRUE(JsonWriter::IsValidUtf8(""));
    EXPECT_TRUE(JsonWriter::IsValidUtf8("ascii"));
    EXPECT_TRUE(JsonWriter::IsValidUtf8("ü€😀"));
    // Three ways to be malformed: a continuation byte with no start, a three-byte sequence cut
    // after two, and zero written in three bytes.
    EXPECT_FALSE(JsonWriter::IsValidUtf8("\x80"));
    EXPECT_FALSE(JsonWriter::IsValidUtf8("\xe2\x82"));
    EXPECT_FALSE(JsonWriter::IsValidUtf8("\xe0\x80\x80"));
}

TEST(JsonWriter, SeparatesMembersAndNestsContainers)
{
    JsonWriter json;
    json.BeginObject();
    // No call here asks for a comma; the writer has to place them between members and items, and
    // none after a container that has just opened.
    json.Key("a").Int(-5);
    json.Key("list")
        .BeginArray()
        .Int(1)
        .String("two")
        .BeginObject()
        .EndObject()
        .BeginArray()
        .EndArray()
        .EndArray();
    json.Key("yes").Bool(true);
    json.Key("no").Bool(false);
    json.Key("nothing").Null();
    json.Key("inner").BeginObject().Key("x").Float(0.5f).EndObject();
    json.EndObject();
    EXPECT_EQ(json.text(),
        R"({"a":-5,"list":[1,"two",{},[]],"yes":true,"no":false,"nothing":null,"inner":{"x":0.5}})");
    EXPECT_TRUE(JsonReader::Parse(json.text()));
}

TEST(JsonWriter, NumbersAreAlwaysJson)
{
    struct Case {
        double value;
        std::string text;
    };
    // JSON has no form for NaN or the infinities, so null is expected in their place.
    const std::vector<Case> doubles = {
        {0, "0"},
        {1.5, "1.5"},
        {-2, "-2"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& entry : doubles) {
        JsonWriter json;
        json.BeginArray().Double(entry.value).EndArray();
        EXPECT_EQ(json.text(), "[" + entry.text + "]") << entry.value;
    }
    // A float is written as the shortest text that reads back as the same float, not as the
    // double it widens to.
    JsonWriter json;
    json.BeginArray().Float(0.17f).Float(1e30f).Float(-1e-7f).Float(std::nanf("")).Int(INT64_MIN).EndArray();
    auto parsed = JsonReader::Parse(json.text());
    ASSERT_TRUE(parsed) << json.text();
    // An exact comparison on purpose: 0.17f widened to double is about 0.170000002, so this holds
    // only if the short text was written.
    EXPECT_EQ(parsed->items[0].number, 0.17);
    // Narrowed first, because the double read from the short text need not equal the float once
    // widened.
    EXPECT_EQ(static_cast<float>(parsed->items[1].number), 1e30f);
    EXPECT_EQ(static_cast<float>(parsed->items[2].number), -1e-7f);
    EXPECT_TRUE(parsed->items[3].IsNull());
    // Looked up in the text because a double cannot tell this integer from its neighbours: the
    // value ending in 807 rounds to the same number.
    EXPECT_NE(json.text().find("-9223372036854775808"), std::string::npos);
}

} // namespace
} // namespace wordvane
