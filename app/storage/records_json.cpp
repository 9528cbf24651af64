#include "storage/records_json.h"

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace wordvane::storage {

// --- Writing ---

namespace {

void WriteBytes(std::string& out, const platform::DotNetList<uint8_t>& list)
{
    out += "{\"items\": [";
    for (int32_t i = 0; i < list.Count(); ++i) {
        out += (i > 0 ? ", " : "") + std::to_string(list[i]);
    }
    out += "], \"capacity\": " + std::to_string(list.Capacity())
        + ", \"version\": " + std::to_string(list.Version()) + "}";
}

} // namespace

std::string RecordsToJson(const platform::NrbfPhraseList& list)
{
    std::string out = "{\n  \"capacity\": " + std::to_string(list.Capacity())
        + ",\n  \"version\": " + std::to_string(list.Version()) + ",\n  \"records\": [";
    for (int32_t i = 0; i < list.Count(); ++i) {
        const platform::NrbfPhraseRecord& record = list[i];
        out += i > 0 ? ",\n" : "\n";
        out += "    {\"questionIter\": " + std::to_string(record.questionIter) + ", \"answerIter\": "
            + std::to_string(record.answerIter) + ", \"state\": " + std::to_string(record.state)
            + ", \"btime\": " + std::to_string(record.btime) + ",\n     \"learn\": ";
        WriteBytes(out, record.learn);
        out += ",\n     \"listen\": ";
        WriteBytes(out, record.listen);
        out += "}";
    }
    out += list.Count() > 0 ? "\n  ]\n}\n" : "]\n}\n";
    return out;
}

// --- Reading ---

namespace {

struct Json {
    enum class Kind { Number, String, Array, Object, Other } kind = Kind::Other;
    int64_t number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;
};

class Parser {
public:
    explicit Parser(std::string_view text)
        : text_(text)
    {
    }

    std::optional<Json> Document()
    {
        std::optional<Json> value = Value(0);
        Blank();
        if (value && pos_ != text_.size()) {
            return Fail("unexpected text after the document");
        }
        return value;
    }
    std::string error;

private:
    std::optional<Json> Fail(const std::string& message)
    {
        if (error.empty()) {
            error = message + " at offset " + std::to_string(pos_);
        }
        return std::nullopt;
    }
    void Blank()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
    }
    bool Take(char c)
    {
        Blank();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    std::optional<Json> Value(int depth)
    {
        if (depth > 8) {
            return Fail("nesting too deep");
        }
        Blank();
        if (pos_ >= text_.size()) {
            return Fail("unexpected end");
        }
        const char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            Json object;
            object.kind = Json::Kind::Object;
            if (Take('}')) {
                return object;
            }
            do {
                Blank();
                std::optional<Json> key = String();
                if (!key || !Take(':')) {
                    return Fail("expected a member name and ':'");
                }
                std::optional<Json> member = Value(depth + 1);
                if (!member) {
                    return std::nullopt;
                }
                object.members[key->text] = std::move(*member);
            } while (Take(','));
            if (!Take('}')) {
                return Fail("expected '}'");
            }
            return object;
        }
        if (c == '[') {
            ++pos_;
            Json array;
            array.kind = Json::Kind::Array;
            if (Take(']')) {
                return array;
            }
            do {
                std::optional<Json> item = Value(depth + 1);
                if (!item) {
                    return std::nullopt;
                }
                array.items.push_back(std::move(*item));
            } while (Take(','));
            if (!Take(']')) {
                return Fail("expected ']'");
            }
            return array;
        }
        if (c == '"') {
            return String();
        }
        return Number();
    }
    std::optional<Json> String()
    {
        if (pos_ >= text_.size() || text_[pos_] != '"') {
            return Fail("expected a string");
        }
        ++pos_;
        Json value;
        value.kind = Json::Kind::String;
        while (pos_ < text_.size() && text_[pos_] != '"') {
            if (text_[pos_] == '\\') {
                return Fail("escapes are not used in record files");
            }
            value.text += text_[pos_++];
        }
        if (pos_ >= text_.size()) {
            return Fail("unterminated string");
        }
        ++pos_;
        return value;
    }
    std::optional<Json> Number()
    {
        const size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-') {
            ++pos_;
        }
        int64_t value = 0;
        size_t digits = 0;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            value = value * 10 + (text_[pos_++] - '0');
            if (++digits > 10) {
                return Fail("number too long");
            }
        }
        if (digits == 0) {
            return Fail("expected a value");
        }
        Json number;
        number.kind = Json::Kind::Number;
        number.number = text_[start] == '-' ? -value : value;
        return number;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// Capacity of a list built by adding count items one by one.
int32_t GrownCapacity(int32_t count)
{
    int32_t capacity = 0;
    while (capacity < count) {
        capacity = capacity == 0 ? 4 : capacity * 2;
    }
    return capacity;
}

bool Int(const Json& object, const char* name, int64_t low, int64_t high, int64_t def, int64_t& out,
    std::string& error)
{
    const auto found = object.members.find(name);
    if (found == object.members.end()) {
        out = def;
        return true;
    }
    if (found->second.kind != Json::Kind::Number || found->second.number < low
        || found->second.number > high) {
        error = std::string("\"") + name + "\" must be a number from " + std::to_string(low) + " to "
            + std::to_string(high);
        return false;
    }
    out = found->second.number;
    return true;
}

template <class T>
bool Shape(const Json& object, int32_t count, int32_t& capacity, int32_t& version, std::string& error)
{
    int64_t cap = 0;
    int64_t ver = 0;
    if (!Int(object, "capacity", count, 1 << 24, GrownCapacity(count), cap, error)
        || !Int(object, "version", INT32_MIN, INT32_MAX, count, ver, error)) {
        return false;
    }
    capacity = static_cast<int32_t>(cap);
    version = static_cast<int32_t>(ver);
    return true;
}

std::optional<platform::DotNetList<uint8_t>> Bytes(const Json& record, const char* name, std::string& error)
{
    const auto found = record.members.find(name);
    if (found == record.members.end()) {
        return platform::DotNetList<uint8_t> {};
    }
    const Json& object = found->second;
    const auto items = object.members.find("items");
    if (object.kind != Json::Kind::Object || items == object.members.end()
        || items->second.kind != Json::Kind::Array) {
        error = std::string("\"") + name + "\" needs an \"items\" array";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    for (const Json& item : items->second.items) {
        if (item.kind != Json::Kind::Number || item.number < 0 || item.number > 255) {
            error = std::string("\"") + name + "\" items must be bytes from 0 to 255";
            return std::nullopt;
        }
        bytes.push_back(static_cast<uint8_t>(item.number));
    }
    const int32_t count = static_cast<int32_t>(bytes.size());
    int32_t capacity = 0;
    int32_t version = 0;
    if (!Shape<uint8_t>(object, count, capacity, version, error)) {
        return std::nullopt;
    }
    bytes.resize(static_cast<size_t>(capacity), 0);
    return platform::DotNetList<uint8_t>::FromStored(std::move(bytes), count, version);
}

} // namespace

std::optional<platform::NrbfPhraseList> RecordsFromJson(std::string_view json, std::string& error)
{
    Parser parser(json);
    const std::optional<Json> document = parser.Document();
    if (!document) {
        error = parser.error;
        return std::nullopt;
    }
    const auto records = document->members.find("records");
    if (document->kind != Json::Kind::Object || records == document->members.end()
        || records->second.kind != Json::Kind::Array) {
        error = "the document needs a \"records\" array";
        return std::nullopt;
    }
    std::vector<platform::NrbfPhraseRecord> slots;
    for (const Json& item : records->second.items) {
        if (item.kind != Json::Kind::Object) {
            error = "every record must be an object";
            return std::nullopt;
        }
        platform::NrbfPhraseRecord record;
        int64_t value = 0;
        if (!Int(item, "questionIter", INT32_MIN, INT32_MAX, 0, value, error)) {
            return std::nullopt;
        }
        record.questionIter = static_cast<int32_t>(value);
        if (!Int(item, "answerIter", INT32_MIN, INT32_MAX, 0, value, error)) {
            return std::nullopt;
        }
        record.answerIter = static_cast<int32_t>(value);
        if (!Int(item, "state", 0, 255, 0, value, error)) {
            return std::nullopt;
        }
        record.state = static_cast<uint8_t>(value);
        if (!Int(item, "btime", INT32_MIN, INT32_MAX, 0, value, error)) {
            return std::nullopt;
        }
        record.btime = static_cast<int32_t>(value);
        std::optional<platform::DotNetList<uint8_t>> learn = Bytes(item, "learn", error);
        std::optional<platform::DotNetList<uint8_t>> listen
            = learn ? Bytes(item, "listen", error) : std::nullopt;
        if (!learn || !listen) {
            return std::nullopt;
        }
        record.learn = std::move(*learn);
        record.listen = std::move(*listen);
        slots.push_back(std::move(record));
    }
    const int32_t count = static_cast<int32_t>(slots.size());
    int32_t capacity = 0;
    int32_t version = 0;
    if (!Shape<platform::NrbfPhraseRecord>(*document, count, capacity, version, error)) {
        return std::nullopt;
    }
    slots.resize(static_cast<size_t>(capacity));
    return platform::NrbfPhraseList::FromStored(std::move(slots), count, version);
}

} // namespace wordvane::storage
