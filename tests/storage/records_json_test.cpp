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
    record.listen.Add(255);
    record.listen.RemoveAt(0);
    list.Add(record);
    record.state = 1;
    list.Add(record);
    list.Add(platform::NrbfPhraseRecord {});
    list.RemoveAt(2);
    return list;
}

TEST(RecordsJson, JsonRoundTripGivesTheSameStoredText)
{
    const platform::NrbfPhraseList list = SampleList();
    std::string error;
    const auto back = RecordsFromJson(RecordsToJson(list), error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(ObjectToString(*back), ObjectToString(list));
    EXPECT_EQ(back->Capacity(), 4);
    EXPECT_EQ((*back)[0].listen.Capacity(), 4);
    EXPECT_EQ((*back)[0].listen.Count(), 0);
}

TEST(RecordsJson, LeftOutShapesAreThoseOfAddedItems)
{
    std::string error;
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
    };
    for (const char* json : cases) {
        std::string error;
        EXPECT_FALSE(RecordsFromJson(json, error).has_value()) << json;
        EXPECT_FALSE(error.empty()) << json;
    }
}

} // namespace
} // namespace wordvane::storage
