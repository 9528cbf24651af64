#pragma once
// Base64 with the standard alphabet and "=" padding, no line breaks. Decoding is strict, so a
// damaged stored text is recognised as such instead of decoding to arbitrary bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wordvane::storage {

std::string Base64Encode(const uint8_t* bytes, size_t size);
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

} // namespace wordvane::storage
