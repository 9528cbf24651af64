/*
 * Builds one JSON text by appending to a string, each call returning the writer so that calls
 * chain. Values, keys and opening brackets first pass through BeforeValue, which decides on the
 * comma from a stack with one flag per open container and from a mark left by Key. Calls must come
 * in document order and each Begin needs its matching End, since nothing here checks the nesting.
 * Quote and IsValidUtf8 share one UTF-8 decoder and need no writer.
 */
#include "core/json_writer.h"

#include <charconv>
#include <cmath>

namespace wordvane {

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when the bytes there are not one
// (overlong forms, surrogates and code points above U+10FFFF count as invalid).
size_t ValidSequenceLength(std::string_view text, size_t i)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, so a sequence cut off by the end of the text is never read past it.
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 starts with 0x03 and ends as 0xE9.
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

bool JsonWriter::IsValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        size_t length = ValidSequenceLength(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string JsonWriter::Quote(std::string_view text)
{
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t length = ValidSequenceLength(text, i);
            if (length == 0) {
                out += "\\ufffd";
                // Only one byte is skipped, so decoding resumes at the next: E2 82 followed by "A"
                // gives two replacements and then the A.
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0x0F]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        ++i;
    }
    out.push_back('"');
    return out;
}

void JsonWriter::BeforeValue()
{
    // Key has already written the comma for the pair, so its value must add none.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasItems_.empty()) {
        if (hasItems_.back()) {
            out_.push_back(',');
        }
        hasItems_.back() = true;
    }
}

JsonWriter& JsonWriter::BeginObject()
{
    BeforeValue();
    out_.push_back('{');
    // Pushed after BeforeValue, which has to mark the parent's flag and not the new container's.
    hasItems_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    // Needs an open container, as pop_back on an empty vector is undefined.
    hasItems_.pop_back();
    out_.push_back('}');
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    BeforeValue();
    out_.push_back('[');
    hasItems_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    hasItems_.pop_back();
    out_.push_back(']');
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name)
{
    BeforeValue();
    out_ += Quote(name);
    out_.push_back(':');
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text)
{
    BeforeValue();
    out_ += Quote(text);
    return *this;
}

JsonWriter& JsonWriter::Int(int64_t value)
{
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

template <typename Number>
JsonWriter& JsonWriter::Shortest(Number value)
{
    if (!std::isfinite(value)) {
        // Null calls BeforeValue itself; calling it here first would write a second comma inside
        // an array.
        return Null();
    }
    BeforeValue();
    char buffer[32];
    // The type matters: 0.1f gives 0.1 as a float, but would give 0.10000000149011612 once widened
    // to double. The longest double takes 24 characters, so the buffer suffices; no terminator is
    // written, hence the append up to result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::Double(double value)
{
    return Shortest(value);
}

JsonWriter& JsonWriter::Float(float value)
{
    return Shortest(value);
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    out_ += "null";
    return *this;
}

} // namespace wordvane
