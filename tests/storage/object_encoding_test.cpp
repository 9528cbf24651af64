/*
 * Checks the text form of a phrase list against fixture files and by round trips. ObjectToString
 * writes the list into a padded buffer and encodes that as Base64, and StringToObject reverses it,
 * giving an empty optional for input it can't read. HandList supplies the list that the fixtures
 * hold.
 */
#include "platform/crypto.h"
#include "storage/object_encoding.h"
#include "support/phrase_list_fixture.h"

#include <gtest/gtest.h>

namespace wordvane::storage {
namespace {

using platform::NrbfPhraseList;
using platform::NrbfPhraseRecord;
using test::ExpectSameList;
using test::HandList;

TEST(ObjectEncoding, TextIsTheBase64OfTheHandCheckedBuffer)
{
    const std::vector<uint8_t> expected = test::ReadNrbfFixture("small_list_buffer.bin");
    ASSERT_EQ(expected.size(), 2048u);
    const std::string text = ObjectToString(HandList());
    EXPECT_EQ(text, platform::Base64Encode(std::span<const uint8_t>(expected)));
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // 2048 bytes are 682 groups of three and two bytes over, so the text must end in exactly one
    // "=".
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
        // Comparing the texts as well catches differences that ExpectSameList might not look at.
        EXPECT_EQ(ObjectToString(*back), ObjectToString(*list)) << "an unchanged level writes the same text";
    }
}

TEST(ObjectEncoding, PaddingAfterTheMessageDoesNotMatter)
{
    // This fixture is the message without the filling up to 2048 bytes, so reading must not depend
    // on the buffer's size.
    const std::vector<uint8_t> message = test::ReadNrbfFixture("small_list.bin");
    const std::optional<NrbfPhraseList> plain
        = StringToObject(platform::Base64Encode(std::span<const uint8_t>(message)));
    ASSERT_TRUE(plain.has_value());
    ExpectSameList(*plain, HandList());
}

TEST(ObjectEncoding, GarbageReadsAsNoRecords)
{
    const std::string valid = ObjectToString(HandList());
    const std::vector<uint8_t> message = test::ReadNrbfFixture("small_list.bin");
    const std::vector<uint8_t> truncated(message.begin(), message.begin() + 600);
    const std::vector<uint8_t> zeros(256, 0);
    // The cases fail at different stages. A lost last character, a "*" or a leading space breaks
    // the Base64 itself. "AAAA" is valid Base64 for three zero bytes, but those bytes are no
    // message, and neither is one cut off after 600 bytes.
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
