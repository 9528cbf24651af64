#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/crypto.h"
#include "storage/object_encoding.h"

namespace wordvane::storage {
namespace {

using platform::DotNetList;
using platform::NrbfPhraseList;
using platform::NrbfPhraseRecord;

DotNetList<uint8_t> Stored(std::vector<uint8_t> slots, int32_t count, int32_t version)
{
    return DotNetList<uint8_t>::FromStored(std::move(slots), count, version);
}

// The list of the hand-worked record stream fixture.
NrbfPhraseList HandList()
{
    NrbfPhraseRecord first;
    first.questionIter = 7;
    first.answerIter = 9;
    std::vector<uint8_t> history(32, 0);
    for (int i = 0; i < 20; ++i) {
        history[static_cast<size_t>(i)] = static_cast<uint8_t>(2 * i + 1);
    }
    first.listen = Stored(history, 20, 25);

    NrbfPhraseRecord second;
    second.questionIter = 300;
    second.answerIter = 298;
    second.learn = Stored({1, 0, 5, 0}, 3, 3);
    second.state = 1;
    second.btime = 0x0ABCDEF0;

    NrbfPhraseList list;
    list.Add(first);
    list.Add(second);
    return list;
}

std::vector<uint8_t> Fixture(const std::string& name)
{
    std::ifstream in(std::string(WORDVANE_FIXTURES_DIR) + "/nrbf/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ExpectSameBytes(const DotNetList<uint8_t>& a, const DotNetList<uint8_t>& b)
{
    EXPECT_EQ(a.Count(), b.Count());
    EXPECT_EQ(a.Capacity(), b.Capacity());
    EXPECT_EQ(a.Version(), b.Version());
    EXPECT_EQ(a.Slots(), b.Slots());
}

void ExpectSameList(const NrbfPhraseList& a, const NrbfPhraseList& b)
{
    ASSERT_EQ(a.Count(), b.Count());
    EXPECT_EQ(a.Capacity(), b.Capacity());
    EXPECT_EQ(a.Version(), b.Version());
    for (int32_t i = 0; i < a.Count(); ++i) {
        EXPECT_EQ(a[i].questionIter, b[i].questionIter);
        EXPECT_EQ(a[i].answerIter, b[i].answerIter);
        ExpectSameBytes(a[i].learn, b[i].learn);
        ExpectSameBytes(a[i].listen, b[i].listen);
        EXPECT_EQ(a[i].state, b[i].state);
        EXPECT_EQ(a[i].btime, b[i].btime);
    }
}

TEST(ObjectEncoding, TextIsTheBase64OfTheHandCheckedBuffer)
{
    const std::vector<uint8_t> expected = Fixture("small_list_buffer.bin");
    ASSERT_EQ(expected.size(), 2048u);
    const std::string text = ObjectToString(HandList());
    EXPECT_EQ(text, platform::Base64Encode(std::span<const uint8_t>(expected)));
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.back(), '=');
}

TEST(ObjectEncoding, ListsRoundTripWithCountCapacityAndRecords)
{
    NrbfPhraseList partlyFilled = HandList();
    partlyFilled.Add(NrbfPhraseRecord {});
    partlyFilled.RemoveAt(2); // count 2 of capacity 4, counter moved on
    NrbfPhraseList thirty;
    for (int i = 0; i < 30; ++i) {
        thirty.Add(NrbfPhraseRecord {});
    }
    for (const NrbfPhraseList* list : {&partlyFilled, &thirty}) {
        const std::optional<NrbfPhraseList> back = StringToObject(ObjectToString(*list));
        ASSERT_TRUE(back.has_value());
        ExpectSameList(*back, *list);
        EXPECT_EQ(ObjectToString(*back), ObjectToString(*list)) << "an unchanged level writes the same text";
    }
}

TEST(ObjectEncoding, PaddingAfterTheMessageDoesNotMatter)
{
    const std::vector<uint8_t> message = Fixture("small_list.bin");
    const std::optional<NrbfPhraseList> plain
        = StringToObject(platform::Base64Encode(std::span<const uint8_t>(message)));
    ASSERT_TRUE(plain.has_value());
    ExpectSameList(*plain, HandList());
}

TEST(ObjectEncoding, GarbageReadsAsNoRecords)
{
    const std::string valid = ObjectToString(HandList());
    const std::vector<uint8_t> message = Fixture("small_list.bin");
    const std::vector<uint8_t> truncated(message.begin(), message.begin() + 600);
    const std::vector<uint8_t> zeros(256, 0);
    const std::string cases[] = {
        "",
        "not base64 at all!",
        valid.substr(0, valid.size() - 1),
        valid.substr(0, 100) + "*" + valid.substr(101),
        " " + valid,
        "AAAA",
        platform::Base64Encode(std::span<const uint8_t>(truncated)),
        platform::Base64Encode(std::span<const uint8_t>(zeros)),
        platform::Base64Encode(std::string_view("some other text entirely")),
    };
    for (const std::string& text : cases) {
        EXPECT_FALSE(StringToObject(text).has_value()) << text.substr(0, 40);
    }
}

} // namespace
} // namespace wordvane::storage
