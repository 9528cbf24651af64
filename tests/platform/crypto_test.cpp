/*
 * Checks the MD5 and Base64 helpers against fixed answers and against each other. The MD5 tests
 * compare known digests, then just the shape of the digest for other input. The Base64 tests pin
 * the exact encoded text, feed the encoder's output back through the decoder, and last give the
 * decoder malformed text, which must come back as an empty optional.
 */
#include "platform/crypto.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace wordvane::platform;

TEST(Crypto, Md5GivesTheKnownLowerCaseDigests)
{
    struct Case {
        std::string text;
        std::string digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        // Hashed as UTF-8 bytes: "é" is C3 A9.
        {"\xc3\xa9", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Md5Hex(c.text), c.digest) << c.text;
}

TEST(Crypto, Md5IsAlwaysThirtyTwoHexDigits)
{
    for (std::string text :
        {std::string("a"), std::string(1000, 'x'), std::string("\xd0\x9f\xd1\x80\xd0\xb8")}) {
        std::string digest = Md5Hex(text);
        ASSERT_EQ(digest.size(), 32u);
        EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << digest;
    }
}

TEST(Crypto, Base64EncodesWithPaddingAndNoLineBreaks)
{
    EXPECT_EQ(Base64Encode(std::string_view("")), "");
    EXPECT_EQ(Base64Encode(std::string_view("f")), "Zg==");
    EXPECT_EQ(Base64Encode(std::string_view("fo")), "Zm8=");
    EXPECT_EQ(Base64Encode(std::string_view("foo")), "Zm9v");
    // The 24 bits regroup into the sextets 62, 63, 62, 63, so this input reaches the two alphabet
    // characters that the URL-safe variant replaces.
    const std::vector<uint8_t> high = {0xfb, 0xff, 0xbf};
    EXPECT_EQ(Base64Encode(high), "+/+/");
    std::string longText = Base64Encode(std::string(300, 'a'));
    EXPECT_EQ(longText.size(), 400u);
    EXPECT_EQ(longText.find('\n'), std::string::npos);
}

TEST(Crypto, Base64RoundTripsEveryLength)
{
    std::vector<uint8_t> bytes;
    // Encoding comes before the push, so length 0 tests the empty vector, which must decode to an
    // empty value and not to a failure.
    for (int length = 0; length < 70; ++length) {
        auto decoded = Base64Decode(Base64Encode(bytes));
        ASSERT_TRUE(decoded.has_value()) << length;
        EXPECT_EQ(*decoded, bytes) << length;
        bytes.push_back(static_cast<uint8_t>(length * 37 + 11));
    }
}

TEST(Crypto, Base64DecoderRejectsInvalidText)
{
    for (const char* text : {"Zg=", "Zg", "Z===", "====", "Zm9v\n", "Zm 9", "Zm9v Zm9v", "Zg==Zg==", "Zm=v",
             "Zm9-", "Zm9_", "\xc3\xa9xx"}) {
        EXPECT_FALSE(Base64Decode(text).has_value()) << text;
    }
    // Valid padded text must still pass, or a decoder that refuses everything would satisfy the
    // loop above.
    auto decoded = Base64Decode("Zm8=");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), "fo");
}
