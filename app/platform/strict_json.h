#pragma once
// A strict JSON reader for the files people edit by hand: standard JSON only, and an object that
// names a member twice is refused, so a typo cannot silently replace an earlier value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wordvane::platform {

struct JsonValue {
    enum class Kind : uint8_t { Null, Boolean, Integer, Real, String, Array, Object };
    Kind kind = Kind::Null;
    // Integer: any whole number that fits 64 signed bits; larger ones and fractions are Real.
    int64_t integer = 0;
    bool boolean = false;
    std::string text;
    std::vector<JsonValue> items;
    // In document order; every name once.
    std::vector<std::pair<std::string, JsonValue>> members;

    const JsonValue* Member(std::string_view name) const;
};

// Nothing, with a message in error naming the fault and where it is, for anything else.
std::optional<JsonValue> ParseStrictJson(std::string_view text, std::string& error);

} // namespace wordvane::platform
