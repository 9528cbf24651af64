/*
 * Turns a JSON text into a tree of Json values by recursive descent. Parse is the way in; Value
 * chooses a parser by the first character, and Object and Array call back into it for their
 * contents. They share one cursor, pos_: a step starts on the first character of its token and
 * leaves the cursor just past the token on success. A failed step makes its callers fail in turn
 * up to Parse, which returns nullopt, so a half-filled tree does not reach the caller. The tests
 * then walk the tree by name, by index and by kind.
 */
#pragma once
// A strict JSON reader for checking the control answers: anything that is not valid JSON
// (RFC 8259) is refused, so the tests catch malformed answers, not only wrong values.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wordvane::testing {

// One node of the tree. kind tells which field holds the value, and the other fields keep their
// defaults. Reading the wrong field gives that default and no error: a string node holding "5" has
// number 0.
struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> items;
    // Members in their order; names are checked for duplicates.
    std::vector<std::pair<std::string, Json>> members;

    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // A linear search; a node that is not an object has no members and gives nullptr. The pointer
    // leads into members, so it lasts only while this node lives and its members stay unchanged.
    const Json* Find(std::string_view name) const
    {
        for (const auto& [key, value] : members)
            if (key == name)
                return &value;
        return nullptr;
    }
    // The member, or a null value when absent.
    const Json& operator[](std::string_view name) const
    {
        // One shared null node stands for every absent member, so a chain such as answer["a"]["b"]
        // ends in null instead of a null pointer. A member whose value is null looks the same
        // here; Has tells the two apart.
        static const Json kMissing;
        const Json* found = Find(name);
        return found ? *found : kMissing;
    }
    // Unlike the lookup by name, an index past the end throws std::out_of_range, and so does any
    // index on a node that is not an array.
    const Json& operator[](size_t index) const { return items.at(index); }
    bool IsNull() const { return kind == Kind::Null; }
    // Cuts the fraction off towards zero, so 2.9 gives 2; a node that is not a number gives 0.
    int Int() const { return static_cast<int>(number); }
};

class JsonReader {
public:
    static std::optional<Json> Parse(std::string_view text)
    {
        JsonReader reader(text);
        Json value;
        reader.SkipSpace();
        if (!reader.Value(value, 0))
            return std::nullopt;
        reader.SkipSpace();
        // One value must use up the whole text: in "1 2" the cursor stops at 2 while the size is
        // 3, so it is refused.
        if (reader.pos_ != text.size())
            return std::nullopt;
        return value;
    }

private:
    explicit JsonReader(std::string_view text)
        : text_(text)
    {
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The zero at the end matches none of the characters the parsers look for, so they can peek
    // without a bounds check of their own.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void SkipSpace()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++pos_;
    }
    bool Literal(std::string_view word)
    {
        // substr is cut at the end of the text, so a short rest such as "tr" compares unequal
        // instead of being read past. What follows the word is left to the caller: "truex" passes
        // here and is refused at the x.
        if (text_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }

    bool Value(Json& out, int depth)
    {
        // Bounds the recursion, and with it the stack. The outermost value has depth 0, so 201
        // nested arrays pass and the 202nd is refused.
        if (depth > 200)
            return false;
        switch (Peek()) {
        case '{':
            return Object(out, depth);
        case '[':
            return Array(out, depth);
        case '"':
            out.kind = Json::Kind::String;
            return String(out.string);
        case 't':
            out.kind = Json::Kind::Bool;
            out.boolean = true;
            return Literal("true");
        case 'f':
            // boolean is not set here: out is a fresh node, whose default is already false.
            out.kind = Json::Kind::Bool;
            return Literal("false");
        case 'n':
            out.kind = Json::Kind::Null;
            return Literal("null");
        default:
            // Whatever starts no other value is tried as a number, so a stray character or the end
            // of the text fails there for want of a digit.
            out.kind = Json::Kind::Number;
            return Number(out.number);
        }
    }

    bool Object(Json& out, int depth)
    {
        out.kind = Json::Kind::Object;
        ++pos_;
        SkipSpace();
        // The empty object is settled here because the loop demands a member. For the same reason
        // a comma before the closing brace is refused: the loop then finds '}' where a name must
        // start.
        if (Peek() == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            SkipSpace();
            std::string name;
            // The quote is checked first because String skips its opening character without
            // looking at it. Has sees the members stored so far, so the second "a" in
            // {"a":1,"a":2} ends the parse.
            if (Peek() != '"' || !String(name) || out.Has(name))
                return false;
            SkipSpace();
            if (Peek() != ':')
                return false;
            ++pos_;
            SkipSpace();
            Json value;
            if (!Value(value, depth + 1))
                return false;
            out.members.emplace_back(std::move(name), std::move(value));
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() != '}')
                return false;
            ++pos_;
            return true;
        }
    }

    bool Array(Json& out, int depth)
    {
        out.kind = Json::Kind::Array;
        ++pos_;
        SkipSpace();
        // As with objects, only this early exit accepts an empty list; in "[1,]" the loop hands
        // ']' to Value, which finds no number there.
        if (Peek() == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            SkipSpace();
            Json value;
            if (!Value(value, depth + 1))
                return false;
            out.items.push_back(std::move(value));
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() != ']')
                return false;
            ++pos_;
            return true;
        }
    }

    bool Number(double& out)
    {
        size_t start = pos_;
        // Moves past a run of digits and tells whether there was at least one, which refuses "-",
        // "1." and "1e".
        auto digits = [&] {
            size_t from = pos_;
            while (!AtEnd() && Peek() >= '0' && Peek() <= '9')
                ++pos_;
            return pos_ > from;
        };
        if (Peek() == '-')
            ++pos_;
        // A leading zero stands alone. For "012" the number ends after the 0, and the caller then
        // meets a 1 where it expects a comma, a bracket or the end.
        if (Peek() == '0') {
            ++pos_;
        } else if (!digits()) {
            return false;
        }
        if (Peek() == '.') {
            ++pos_;
            if (!digits())
                return false;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-')
                ++pos_;
            if (!digits())
                return false;
        }
        // Only the span checked above is converted, so other forms that stod takes, such as
        // hexadecimal or "nan", cannot get in.
        out = std::stod(std::string(text_.substr(start, pos_ - start)));
        return true;
    }

    // Writes a code point as UTF-8, six bits to each byte after the first: 0x20AC becomes E2 82
    // AC. The caller has already ruled out surrogates, and a joined pair reaches 0x10FFFF at most.
    static void Append(std::string& out, uint32_t code)
    {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    bool Hex4(uint32_t& out)
    {
        // Checked once for all four digits, so the loop can read without looking for the end. The
        // cursor must already be past the u.
        if (pos_ + 4 > text_.size())
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[pos_++];
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Raw bytes must be well-formed UTF-8 and no control character may appear unescaped.
    bool String(std::string& out)
    {
        // Skips the opening quote, which the caller has seen. The text is appended to out, so out
        // must come in empty.
        ++pos_;
        while (!AtEnd()) {
            unsigned char c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                ++pos_;
                if (AtEnd())
                    return false;
                char e = text_[pos_++];
                switch (e) {
                case '"':
                case '\\':
                case '/':
                    out.push_back(e);
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'u': {
                    uint32_t code = 0;
                    if (!Hex4(code))
                        return false;
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        uint32_t low = 0;
                        if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                            return false;
                        // Joins a surrogate pair: D83D and DE00 give 0x10000 + (0x3D << 10) +
                        // 0x200 = 0x1F600. A high half without a low one after it, or a low half
                        // alone, is refused.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        return false;
                    }
                    Append(out, code);
                    break;
                }
                default:
                    return false;
                }
                continue;
            }
            // The high bits of the first byte give the length of the sequence; 0 marks a byte that
            // cannot start one, such as 0x80 or 0xFF.
            size_t length = c < 0x80 ? 1
                : (c & 0xE0) == 0xC0 ? 2
                : (c & 0xF0) == 0xE0 ? 3
                : (c & 0xF8) == 0xF0 ? 4
                                     : 0;
            if (length == 0 || pos_ + length > text_.size())
                return false;
            uint32_t code = length == 1 ? c
                : length == 2           ? (c & 0x1Fu)
                : length == 3           ? (c & 0x0Fu)
                                        : (c & 0x07u);
            for (size_t k = 1; k < length; ++k) {
                unsigned char next = static_cast<unsigned char>(text_[pos_ + k]);
                if ((next & 0xC0) != 0x80)
                    return false;
                code = (code << 6) | (next & 0x3Fu);
            }
            // The smallest code that needs each length, indexed by length. It refuses overlong
            // forms: C0 AF decodes to 0x2F, which is below the 0x80 that two bytes require.
            static const uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
            if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            out.append(text_.substr(pos_, length));
            pos_ += length;
        }
        // The text ended before the closing quote.
        return false;
    }

    // A view, not a copy: the caller's text must outlive the parse. The finished tree holds its
    // own strings and does not depend on it.
    std::string_view text_;
    size_t pos_ = 0;
};

} // namespace wordvane::testing
