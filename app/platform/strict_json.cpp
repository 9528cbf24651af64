/*
 * Parses the text with the JSON library while a callback watches its events, then copies the
 * library's tree into JsonValue, so callers never touch the library's types. The callback keeps a
 * stack of name sets and throws Refused on a repeated name or too deep a nesting; ParseStrictJson
 * catches that, like the library's own exceptions, and turns it into the error text. Convert runs
 * only after the whole text has parsed, so its recursion stays within the depth already checked.
 */
#include "platform/strict_json.h"

#include <nlohmann/json.hpp>
#include <set>

namespace wordvane::platform {

namespace {

// Hand-edited files are flat; deeper nesting is a mistake, not data.
constexpr int kMaxDepth = 32;

// Thrown out of the parser callback to stop at once. It is no library exception, so its message
// reaches the caller without the "not JSON" prefix.
struct Refused {
    std::string message;
};

// Members keep the order of the document, so that a caller reports the first unknown name.
JsonValue Convert(const nlohmann::ordered_json& value)
{
    JsonValue out;
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::boolean:
        out.kind = JsonValue::Kind::Boolean;
        out.boolean = value.get<bool>();
        break;
    case nlohmann::ordered_json::value_t::number_integer:
        out.kind = JsonValue::Kind::Integer;
        out.integer = value.get<int64_t>();
        break;
    // The parser stores non-negative whole numbers as unsigned, so a plain 5 arrives here too.
    // 9223372036854775807 is still an Integer; one more becomes Real with integer 0, because the
    // cast would otherwise turn it negative.
    case nlohmann::ordered_json::value_t::number_unsigned: {
        const uint64_t number = value.get<uint64_t>();
        out.kind
            = number <= static_cast<uint64_t>(INT64_MAX) ? JsonValue::Kind::Integer : JsonValue::Kind::Real;
        out.integer = static_cast<int64_t>(number <= static_cast<uint64_t>(INT64_MAX) ? number : 0);
        break;
    }
    case nlohmann::ordered_json::value_t::number_float:
        out.kind = JsonValue::Kind::Real;
        break;
    case nlohmann::ordered_json::value_t::string:
        out.kind = JsonValue::Kind::String;
        out.text = value.get<std::string>();
        break;
    case nlohmann::ordered_json::value_t::array:
        out.kind = JsonValue::Kind::Array;
        for (const nlohmann::ordered_json& item : value) {
            out.items.push_back(Convert(item));
        }
        break;
    case nlohmann::ordered_json::value_t::object:
        out.kind = JsonValue::Kind::Object;
        for (auto member = value.begin(); member != value.end(); ++member) {
            out.members.emplace_back(member.key(), Convert(member.value()));
        }
        break;
    // A JSON null ends here and keeps the default kind, Null.
    default:
        break;
    }
    return out;
}

} // namespace

// The pointer leads into members, so it lasts only as long as this value is neither changed nor
// destroyed. A value that is not an object has no members and gives null.
const JsonValue* JsonValue::Member(std::string_view name) const
{
    for (const auto& [key, value] : members) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<JsonValue> ParseStrictJson(std::string_view text, std::string& error)
{
    // One set of names per open object; the parser reports every name before its value.
    std::vector<std::set<std::string>> open;
    const nlohmann::ordered_json::parser_callback_t check
        = [&open](int depth, nlohmann::ordered_json::parse_event_t event, nlohmann::ordered_json& parsed) {
              if (depth > kMaxDepth) {
                  throw Refused {"nested deeper than " + std::to_string(kMaxDepth) + " levels"};
              }
              switch (event) {
              case nlohmann::ordered_json::parse_event_t::object_start:
                  open.emplace_back();
                  break;
              case nlohmann::ordered_json::parse_event_t::object_end:
                  open.pop_back();
                  break;
              case nlohmann::ordered_json::parse_event_t::key: {
                  const std::string& name = parsed.get_ref<const std::string&>();
                  // insert reports false for a name already in the set. {"a":1,"b":{"a":2}}
                  // passes, since the inner object has its own set; {"a":1,"a":2} is refused at
                  // the second name.
                  if (!open.empty() && !open.back().insert(name).second) {
                      throw Refused {"the key \"" + name + "\" is given twice in one object"};
                  }
                  break;
              }
              default:
                  break;
              }
              // Returning false would silently drop the value from the tree.
              return true;
          };
    try {
        const nlohmann::ordered_json document
            = nlohmann::ordered_json::parse(text.begin(), text.end(), check);
        return Convert(document);
    } catch (const Refused& refused) {
        error = refused.message;
    } catch (const nlohmann::ordered_json::parse_error& fault) {
        // The library's message already says where; its numbered prefix means nothing to a reader.
        std::string message = fault.what();
        const size_t prefix = message.find("] ");
        error = "not JSON: " + (prefix == std::string::npos ? message : message.substr(prefix + 2));
    } catch (const nlohmann::ordered_json::exception& fault) {
        // Faults other than bad syntax, such as a number too large for a double.
        error = std::string("not JSON: ") + fault.what();
    }
    return std::nullopt;
}

} // namespace wordvane::platform
