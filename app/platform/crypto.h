#pragma once
// Digests and encodings the account token and the pack key are built from.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wordvane::platform {

// The MD5 digest of the text's bytes (UTF-8 as given) as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view text);
std::string Md5Hex(std::span<const uint8_t> bytes);

// Standard alphabet, "=" padding, no line breaks.
std::string Base64Encode(std::span<const uint8_t> bytes);
std::string Base64Encode(std::string_view text);

// Accepts only canonical text: a length that is a multiple of four, the standard alphabet, and at
// most two "=" at the very end. Whitespace and line breaks are invalid. Nothing for invalid input.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

} // namespace wordvane::platform
