/*
 * Turns bytes into Base64 text and back, three bytes to four letters at a time through a 24-bit
 * value. Both directions rest on one alphabet: encoding indexes it, and decoding uses a reverse
 * table computed from it at compile time, so the two cannot drift apart. No state is kept between
 * calls, and a refused text yields no partial bytes.
 */
#include "storage/base64.h"

#include <array>

namespace wordvane::storage {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes outside the alphabet, "=" included, stay -1. The index is cast to unsigned because a plain
// char may be negative.
constexpr std::array<int8_t, 256> MakeReverse()
{
    std::array<int8_t, 256> reverse {};
    for (auto& entry : reverse) {
        entry = -1;
    }
    for (size_t i = 0; i < kAlphabet.size(); ++i) {
        reverse[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    }
    return reverse;
}

constexpr std::array<int8_t, 256> kReverse = MakeReverse();

} // namespace

std::string Base64Encode(const uint8_t* bytes, size_t size)
{
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // "Man" becomes the digits 19, 22, 5 and 46, which is "TWFu".
        const uint32_t v = (uint32_t {bytes[i]} << 16) | (uint32_t {bytes[i + 1]} << 8) | bytes[i + 2];
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += kAlphabet[(v >> 6) & 63];
        text += kAlphabet[v & 63];
    }
    const size_t rest = size - i;
    // A single "M" gives "TQ==": its last two bits are filled up with zeros.
    if (rest == 1) {
        const uint32_t v = uint32_t {bytes[i]} << 16;
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += "==";
    } else if (rest == 2) {
        const uint32_t v = (uint32_t {bytes[i]} << 16) | (uint32_t {bytes[i + 1]} << 8);
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += kAlphabet[(v >> 6) & 63];
        text += '=';
    }
    return text;
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text)
{
    // An empty text passes and decodes to an empty vector, not to nothing.
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        uint32_t v = 0;
        for (size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            if (c == '=') {
                // Padding only in the last two places of the last group.
                if (!last || j < 2) {
                    return std::nullopt;
                }
                ++padding;
                // Padding still shifts, so the real digits end up where the byte shifts below
                // expect them.
                v <<= 6;
                continue;
            }
            // A letter after padding, as in "TQ=A", is refused.
            if (padding > 0) {
                return std::nullopt;
            }
            const int8_t digit = kReverse[static_cast<uint8_t>(c)];
            if (digit < 0) {
                return std::nullopt;
            }
            v = (v << 6) | static_cast<uint32_t>(digit);
        }
        bytes.push_back(static_cast<uint8_t>(v >> 16));
        if (padding < 2) {
            bytes.push_back(static_cast<uint8_t>(v >> 8));
        }
        if (padding < 1) {
            bytes.push_back(static_cast<uint8_t>(v));
        }
    }
    return bytes;
}

} // namespace wordvane::storage
