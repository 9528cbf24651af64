/*
 * Converts a phrase list to JSON text and rebuilds one from such text. Writing walks the list once
 * and appends to a single string, with the backing capacity and change counter beside the items so
 * that both survive a round trip. Reading goes from the parsed document through Record for each
 * entry to Bytes for its two byte lists, and Shape settles capacity and version at both levels.
 * The first failure puts its message in error and travels up as an empty optional, so a partly
 * read list is never returned.
 */
#include "storage/records_json.h"

#include "platform/strict_json.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace wordvane::storage {

// --- Writing ---

namespace {

// Writes only the Count() items in use. Spare slots appear solely through the capacity number, and
// Bytes fills them with zeros on the way back.
void WriteBytes(std::string& out, const platform::DotNetList<uint8_t>& list)
{
    out += "{\"items\": [";
    for (int32_t i = 0; i < list.Count(); ++i) {
        // std::to_string has no uint8_t overload, so the byte is promoted and comes out as a
        // number, 65 rather than "A".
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
        // Each record brings its own leading line break, which is why an empty list closes with a
        // bare "]" in the last step.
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

using platform::JsonValue;

// Capacity of a list built by adding count items one by one.
int32_t GrownCapacity(int32_t count)
{
    int32_t capacity = 0;
    while (capacity < count) {
        capacity = capacity == 0 ? 4 : capacity * 2;
    }
    return capacity;
}

// Every member must be one this format defines: a misspelt name would otherwise be ignored.
bool OnlyKnownKeys(const JsonValue& object, std::initializer_list<std::string_view> known,
    const std::string& where, std::string& error)
{
    for (const auto& member : object.members) {
        bool found = false;
        for (std::string_view name : known) {
            found = found || member.first == name;
        }
        if (!found) {
            error = "unknown key \"" + member.first + "\" in " + where;
            return false;
        }
    }
    return true;
}

// Reads an optional integer member. An absent one yields def as passed, without the range test; a
// present one must be a JSON integer within low and high, both inclusive. The callers rely on
// those bounds when they narrow the 64-bit result.
bool Int(const JsonValue& object, const char* name, int64_t low, int64_t high, int64_t def, int64_t& out,
    const std::string& where, std::string& error)
{
    const JsonValue* found = object.Member(name);
    if (found == nullptr) {
        out = def;
        return true;
    }
    if (found->kind != JsonValue::Kind::Integer || found->integer < low || found->integer > high) {
        error = std::string("\"") + name + "\" in " + where + " must be a whole number from "
            + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    out = found->integer;
    return true;
}

// Capacity and counter of a list of count items; a capacity the record reader would refuse is refused.
bool Shape(const JsonValue& object, int32_t count, int32_t& capacity, int32_t& version,
    const std::string& where, std::string& error)
{
    if (count > platform::kNrbfMaxCapacity) {
        error = where + " holds " + std::to_string(count) + " items, more than "
            + std::to_string(platform::kNrbfMaxCapacity);
        return false;
    }
    int64_t cap = 0;
    int64_t ver = 0;
    // The item count is the lower bound for capacity, since the backing array must hold every
    // item. Five items without either member get capacity 8 and version 5, one change per added
    // item; an explicit capacity of 4 is refused.
    if (!Int(object, "capacity", count, platform::kNrbfMaxCapacity, GrownCapacity(count), cap, where, error)
        || !Int(object, "version", INT32_MIN, INT32_MAX, count, ver, where, error)) {
        return false;
    }
    capacity = static_cast<int32_t>(cap);
    version = static_cast<int32_t>(ver);
    return true;
}

// A missing member reads as an empty list, but a member that is present must be an object with an
// "items" array.
std::optional<platform::DotNetList<uint8_t>> Bytes(
    const JsonValue& record, const char* name, const std::string& recordName, std::string& error)
{
    const JsonValue* object = record.Member(name);
    if (object == nullptr) {
        return platform::DotNetList<uint8_t> {};
    }
    const std::string where = std::string("\"") + name + "\" of " + recordName;
    // A value that is not an object is treated like an object without "items", so both get the
    // same message.
    const JsonValue* items = object->kind == JsonValue::Kind::Object ? object->Member("items") : nullptr;
    if (items == nullptr || items->kind != JsonValue::Kind::Array) {
        error = where + " needs an \"items\" array";
        return std::nullopt;
    }
    if (!OnlyKnownKeys(*object, {"items", "capacity", "version"}, where, error)) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    for (const JsonValue& item : items->items) {
        if (item.kind != JsonValue::Kind::Integer || item.integer < 0 || item.integer > 255) {
            error = where + ": items must be bytes from 0 to 255";
            return std::nullopt;
        }
        bytes.push_back(static_cast<uint8_t>(item.integer));
        // Stopping one item past the maximum bounds the memory used and keeps the count within
        // int32_t. The count in Shape's message is then the maximum plus one, not the full length
        // of the array.
        if (bytes.size() > static_cast<size_t>(platform::kNrbfMaxCapacity)) {
            break; // Shape refuses it with the count
        }
    }
    const int32_t count = static_cast<int32_t>(bytes.size());
    int32_t capacity = 0;
    int32_t version = 0;
    if (!Shape(*object, count, capacity, version, where, error)) {
        return std::nullopt;
    }
    // FromStored is handed the whole backing array, so the vector is padded to capacity: 5 bytes
    // with capacity 8 gain three zeros. Capacity is at least count here, so nothing is cut off.
    bytes.resize(static_cast<size_t>(capacity), 0);
    return platform::DotNetList<uint8_t>::FromStored(std::move(bytes), count, version);
}

// Builds one record; scalars that are left out become 0. The index in messages counts from 0,
// matching the position in the array.
std::optional<platform::NrbfPhraseRecord> Record(const JsonValue& item, size_t index, std::string& error)
{
    const std::string where = "record " + std::to_string(index);
    if (item.kind != JsonValue::Kind::Object) {
        error = where + " must be an object";
        return std::nullopt;
    }
    if (!OnlyKnownKeys(
            item, {"questionIter", "answerIter", "state", "btime", "learn", "listen"}, where, error)) {
        return std::nullopt;
    }
    platform::NrbfPhraseRecord record;
    int64_t questionIter = 0;
    int64_t answerIter = 0;
    int64_t state = 0;
    int64_t btime = 0;
    // The chain stops at the first bad member, so error names that one. Each range equals that of
    // the target field, state being a single byte, so the casts below lose nothing.
    if (!Int(item, "questionIter", INT32_MIN, INT32_MAX, 0, questionIter, where, error)
        || !Int(item, "answerIter", INT32_MIN, INT32_MAX, 0, answerIter, where, error)
        || !Int(item, "state", 0, 255, 0, state, where, error)
        || !Int(item, "btime", INT32_MIN, INT32_MAX, 0, btime, where, error)) {
        return std::nullopt;
    }
    record.questionIter = static_cast<int32_t>(questionIter);
    record.answerIter = static_cast<int32_t>(answerIter);
    record.state = static_cast<uint8_t>(state);
    record.btime = static_cast<int32_t>(btime);
    std::optional<platform::DotNetList<uint8_t>> learn = Bytes(item, "learn", where, error);
    // "listen" is read only after "learn" succeeded; otherwise a second failure would overwrite
    // the first message.
    std::optional<platform::DotNetList<uint8_t>> listen
        = learn ? Bytes(item, "listen", where, error) : std::nullopt;
    if (!learn || !listen) {
        return std::nullopt;
    }
    record.learn = std::move(*learn);
    record.listen = std::move(*listen);
    return record;
}

} // namespace

std::optional<platform::NrbfPhraseList> RecordsFromJson(std::string_view json, std::string& error)
{
    const std::optional<JsonValue> document = platform::ParseStrictJson(json, error);
    if (!document) {
        return std::nullopt;
    }
    // This test runs before the key check, so a misspelt "records" is reported as the missing
    // array and not as an unknown key.
    const JsonValue* records
        = document->kind == JsonValue::Kind::Object ? document->Member("records") : nullptr;
    if (records == nullptr || records->kind != JsonValue::Kind::Array) {
        error = "the document needs a \"records\" array";
        return std::nullopt;
    }
    if (!OnlyKnownKeys(*document, {"capacity", "version", "records"}, "the document", error)) {
        return std::nullopt;
    }
    // Checked before any record is converted, so an oversized document fails early and the count
    // below fits int32_t.
    if (records->items.size() > static_cast<size_t>(platform::kNrbfMaxCapacity)) {
        error = "the document holds " + std::to_string(records->items.size()) + " records, more than "
            + std::to_string(platform::kNrbfMaxCapacity);
        return std::nullopt;
    }
    std::vector<platform::NrbfPhraseRecord> slots;
    for (size_t i = 0; i < records->items.size(); ++i) {
        std::optional<platform::NrbfPhraseRecord> record = Record(records->items[i], i, error);
        if (!record) {
            return std::nullopt;
        }
        slots.push_back(std::move(*record));
    }
    const int32_t count = static_cast<int32_t>(slots.size());
    int32_t capacity = 0;
    int32_t version = 0;
    if (!Shape(*document, count, capacity, version, "the document", error)) {
        return std::nullopt;
    }
    // Default records fill the spare slots up to capacity, while count still tells how many are in
    // use.
    slots.resize(static_cast<size_t>(capacity));
    return platform::NrbfPhraseList::FromStored(std::move(slots), count, version);
}

} // namespace wordvane::storage
