/*
 * Exercises the way between lists of phrase records, their JSON form and the stored Base64 text. A
 * sample list is built by adding and removing items, so that its capacities and version numbers
 * differ from its counts; round trips then have to keep them. Other tests feed handwritten JSON or
 * damaged stored text to the parsers and compare the exact error wording. The parsers return an
 * empty optional on refusal and put the reason in the string passed in.
 */
#include <gtest/gtest.h>

#include "storage/object_encoding.h"
#include "storage/records_json.h"

namespace wordvane::storage {
namespace {

platform::NrbfPhraseList SampleList()
{
    platform::NrbfPhraseList list;
    platform::NrbfPhraseRecord record;
    record.questionIter = 12;
    record.answerIter = 14;
    record.btime = 123456;
    for (uint8_t b : {1, 3, 0, 7}) {
        record.learn.Add(b);
    }
    // One add and one removal leave this list empty, yet with capacity 4 and version 2, which a
    // plain count of items would not reveal.
    record.listen.Add(255);
    record.listen.RemoveAt(0);
    list.Add(record);
    // The record already in the list keeps state 0; the second one added carries state 1.
    record.state = 1;
    list.Add(record);
    list.Add(platform::NrbfPhraseRecord {});
    // Three adds and this removal bring the list to count 2, capacity 4 and version 4.
    list.RemoveAt(2);
    return list;
}

TEST(RecordsJson, JsonRoundTripGivesTheSameStoredText)
{
    const platform::NrbfPhraseList list = SampleList();
    std::string error;
    const auto back = RecordsFromJson(RecordsToJson(list), error);
    ASSERT_TRUE(back.has_value()) << error;
    // Comparing the encoded text checks the two lists as a whole; the lines after it pin the spare
    // room.
    EXPECT_EQ(ObjectToString(*back), ObjectToString(list));
    EXPECT_EQ(back->Capacity(), 4);
    EXPECT_EQ((*back)[0].listen.Capacity(), 4);
    EXPECT_EQ((*back)[0].listen.Count(), 0);
}

TEST(RecordsJson, LeftOutShapesAreThoseOfAddedItems)
{
    std::string error;
    // Capacity and version are left out here and come out as if the items had been added one at a
    // time: five bytes grow the room from 4 to 8 and give version 5, two records give capacity 4
    // and version 2.
    const auto list = RecordsFromJson(
        R"({"records": [{"questionIter": 3, "learn": {"items": [1, 1, 1, 1, 1]}}, {}]})", error);
    ASSERT_TRUE(list.has_value()) << error;
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Capacity(), 4);
    EXPECT_EQ(list->Version(), 2);
    EXPECT_EQ((*list)[0].learn.Capacity(), 8);
    EXPECT_EQ((*list)[0].learn.Version(), 5);
    EXPECT_EQ((*list)[0].questionIter, 3);
    EXPECT_EQ((*list)[1].listen.Capacity(), 0);
}

TEST(RecordsJson, BadDocumentsAreRefusedWithAReason)
{
    // The refusals cover the wrong shape, the wrong type and the wrong range: 256 and 300 do not
    // fit a byte, 99999999999 does not fit 32 bits, and a capacity of 1 cannot hold two records.
    const char* cases[] = {
        "",
        "[]",
        "{}",
        R"({"records": {}})",
        R"({"records": [1]})",
        R"({"records": [{"state": 256}]})",
        R"({"records": [{"learn": {"items": [300]}}]})",
        R"({"records": [{"learn": [1]}]})",
        R"({"records": [], "capacity": -1})",
        R"({"records": [{}, {}], "capacity": 1})",
        R"({"records": [{"btime": 99999999999}]})",
        R"({"records": []} trailing)",
        R"({"records": [{"questionIter": "7"}]})",
        R"({"records": [{"questionIter": 7.5}]})",
        R"({"records": [{"learn": {"items": [1], "capacity": 0}}]})",
    };
    for (const char* json : cases) {
        // A fresh string per document, so a reason left by an earlier one cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(RecordsFromJson(json, error).has_value()) << json;
        EXPECT_FALSE(error.empty()) << json;
    }
}

// The text written is pinned: scripts and people read it.
TEST(RecordsJson, WritesTheSameTextAsAlways)
{
    EXPECT_EQ(RecordsToJson(SampleList()),
        "{\n  \"capacity\": 4,\n  \"version\": 4,\n  \"records\": [\n"
        "    {\"questionIter\": 12, \"answerIter\": 14, \"state\": 0, \"btime\": 123456,\n"
        "     \"learn\": {\"items\": [1, 3, 0, 7], \"capacity\": 4, \"version\": 4},\n"
        "     \"listen\": {\"items\": [], \"capacity\": 4, \"version\": 2}},\n"
        "    {\"questionIter\": 12, \"answerIter\": 14, \"state\": 1, \"btime\": 123456,\n"
        "     \"learn\": {\"items\": [1, 3, 0, 7], \"capacity\": 4, \"version\": 4},\n"
        "     \"listen\": {\"items\": [], \"capacity\": 4, \"version\": 2}}\n"
        "  ]\n}\n");
    // An empty list keeps its brackets on one line instead of opening an indented block.
    EXPECT_EQ(RecordsToJson(platform::NrbfPhraseList {}), "{\n  \"capacity\": 0,\n  \"version\": 0,\n  \"records\": []\n}\n");
}

TEST(RecordsJson, UnknownAndRepeatedKeysAreRefusedByName)
{
    struct Case {
        const char* json;
        const char* message;
    };
    // Unknown keys are reported with their place, records being numbered from 0; a repeated key is
    // reported by name alone.
    const Case cases[] = {
        {R"({"records": [{"btme": 3}]})", "unknown key \"btme\" in record 0"},
        {R"({"records": [{}, {"learn": {"items": [], "size": 1}}]})", "unknown key \"size\" in \"learn\" of record 1"},
        {R"({"records": [], "capacty": 4})", "unknown key \"capacty\" in the document"},
        {R"({"records": [{"state": 1, "state": 2}]})", "the key \"state\" is given twice in one object"},
        {R"({"records": [], "records": []})", "the key \"records\" is given twice in one object"},
        {R"({"records": [{"learn": {"items": [1], "items": [2]}}]})", "the key \"items\" is given twice in one object"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(RecordsFromJson(c.json, error).has_value()) << c.json;
        EXPECT_EQ(error, c.message) << c.json;
    }
    // The same name in different objects is no repetition.
    std::string error;
    EXPECT_TRUE(RecordsFromJson(R"({"records": [{"state": 1}, {"state": 2}], "version": 2})", error).has_value())
        << error;
}

// A capacity is accepted only when the stored text it makes can be read back.
TEST(RecordsJson, OnlyCapacitiesTheReaderTakesAreEncoded)
{
    const std::string bound = std::to_string(platform::kNrbfMaxCapacity);
    const std::string over = std::to_string(platform::kNrbfMaxCapacity + 1);
    // The limit itself must pass for the outer list as well as for a byte list inside a record.
    for (const std::string& json : {R"({"records": [{}], "capacity": )" + bound + "}",
             R"({"records": [{"learn": {"items": [1], "capacity": )" + bound + "}}]}"}) {
        std::string error;
        const auto list = RecordsFromJson(json, error);
        ASSERT_TRUE(list.has_value()) << json << ": " << error;
        const auto back = StringToObject(ObjectToString(*list));
        ASSERT_TRUE(back.has_value()) << json;
        EXPECT_EQ(ObjectToString(*back), ObjectToString(*list)) << json;
    }
    // The bare literals are wrapped in std::string because the braced list needs one element type
    // for the loop to deduce.
    for (const std::string& json : {R"({"records": [], "capacity": )" + over + "}",
             std::string(R"({"records": [], "capacity": 6000})"), std::string(R"({"records": [], "capacity": 16777216})"),
             R"({"records": [{"listen": {"items": [], "capacity": )" + over + "}}]}"}) {
        std::string error;
        EXPECT_FALSE(RecordsFromJson(json, error).has_value()) << json;
        // The message has to name the permitted range, built from the same constant as the inputs.
        EXPECT_NE(error.find("from 0 to " + bound), std::string::npos) << error;
    }
}

TEST(ObjectEncoding, RefusedTextsSayWhatWasWrongAndWhere)
{
    const std::string good = ObjectToString(SampleList());
    struct Case {
        std::string text;
        std::string message;
    };
    // Faults in the Base64 layer are located by character of the text, later ones by byte of the
    // decoded data. Replacing one character keeps the length, so the offset is reported; dropping
    // the last one breaks the multiple of 4.
    const Case cases[] = {
        {good.substr(0, 10) + "*" + good.substr(11), "not Base64: '*' at offset 10 of the text"},
        {good.substr(0, good.size() - 1), "not Base64: " + std::to_string(good.size() - 1) + " characters, not a multiple of 4"},
        {"AQAA", "not a stored list of phrase records: no stream header at byte offset 0 of the decoded bytes"},
        {"AAEAAAD/////AQAAAAAAAAAMAgAAAAJX",
            "not a stored list of phrase records: a string of 2 bytes past the end at byte offset 22 of the decoded bytes"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(StringToObject(c.text, error).has_value()) << c.text;
        EXPECT_EQ(error, c.message);
    }
    std::string error;
    // The unaltered text still decodes, so the first two refusals come from the edits made to it.
    EXPECT_TRUE(StringToObject(good, error).has_value()) << error;
}

} // namespace
} // namespace wordvane::storage
