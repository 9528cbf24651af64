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

    // Defaulted after the class: the members' pair needs JsonValue complete, and clang with
    // libstdc++ instantiates the vectors' destructors early if these are left implicit.
    JsonValue();
    JsonValue(const JsonValue&);
    JsonValue(JsonValue&&) noexcept;
    JsonValue& operator=(const JsonValue&);
    JsonValue& operator=(JsonValue&&) noexcept;
    ~JsonValue();

    const JsonValue* Member(std::string_view name) const;
};

inline JsonValue::JsonValue() = default;
inline JsonValue::JsonValue(const JsonValue&) = default;
inline JsonValue::JsonValue(JsonValue&&) noexcept = default;
inline JsonValue& JsonValue::operator=(const JsonValue&) = default;
inline JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
inline JsonValue::~JsonValue() = default;

// Nothing, with a message in error naming the fault and where it is, for anything else.
std::optional<JsonValue> ParseStrictJson(std::string_view text, std::string& error);

} // namespace wordvane::platform
