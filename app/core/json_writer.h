#pragma once
// A small streaming JSON writer for one-line answers: commas and nesting are tracked, strings are
// escaped, numbers are always valid JSON.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wordvane {

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // Inside an object: the next value's name.
    JsonWriter& Key(std::string_view name);

    JsonWriter& String(std::string_view text);
    JsonWriter& Int(int64_t value);
    // Not-a-number and infinities have no JSON form; they are written as null.
    JsonWriter& Double(double value);
    // The shortest text that reads back as the same float.
    JsonWriter& Float(float value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    const std::string& text() const { return out_; }

    // The text as a quoted JSON string. Control characters are escaped; valid UTF-8 passes through
    // as it is and each byte of an invalid sequence becomes U+FFFD, so the answer stays valid.
    static std::string Quote(std::string_view text);
    // Well-formed UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
    static bool IsValidUtf8(std::string_view text);

private:
    void BeforeValue();
    // Shortest round-trip text for a double or a float; non-finite values become null.
    template <typename Number>
    JsonWriter& Shortest(Number value);
    std::string out_;
    // Per open container: whether something was written in it yet.
    std::vector<bool> hasItems_;
    bool afterKey_ = false;
};

} // namespace wordvane
