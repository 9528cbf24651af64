/*
 * Feeds JSON text to ParseStrictJson and checks the tree or the error it yields. Valid input is
 * inspected through ordered members, lookup by name and the typed fields of the nodes; refused
 * input must give no value and an exact message. The caller owns the error string, which the
 * successful checks print if parsing fails.
 */
#include "platform/strict_json.h"

#include <gtest/gtest.h>
#include <string>

namespace wordvane::platform {
namespace {

TEST(StrictJson, ReadsStandardJsonInDocumentOrder)
{
    std::string error;
    const auto value = ParseStrictJson(
        R"({"b": [1, -2, 9223372036854775807, 9223372036854775808, 1.5], "a": "x\u00e9\n", "c": {"b": true}})",
        error);
    ASSERT_TRUE(value.has_value()) << error;
    ASSERT_EQ(value->members.size(), 3u);
    // b comes before a in the text, so a parser that sorted the names would swap the first two
    // members.
    EXPECT_EQ(value->members[0].first, "b");
    EXPECT_EQ(value->members[1].first, "a");
    const JsonValue* numbers = value->Member("b");
    ASSERT_NE(numbers, nullptr);
    ASSERT_EQ(numbers->items.size(), 5u);
    EXPECT_EQ(numbers->items[0].kind, JsonValue::Kind::Integer);
    EXPECT_EQ(numbers->items[1].integer, -2);
    EXPECT_EQ(numbers->items[2].integer, INT64_MAX);
    // 9223372036854775808 is one more than INT64_MAX, so it must turn Real instead of wrapping to
    // a negative integer.
    EXPECT_EQ(numbers->items[3].kind, JsonValue::Kind::Real) << "beyond 64 signed bits";
    EXPECT_EQ(numbers->items[4].kind, JsonValue::Kind::Real);
    EXPECT_EQ(value->Member("a")->text, "x\xc3\xa9\n");
    EXPECT_TRUE(value->Member("c")->Member("b")->boolean);
    EXPECT_EQ(value->Member("missing"), nullptr);
}

TEST(StrictJson, RefusesRepeatedNamesDeepNestingAndBrokenText)
{
    struct Case {
        std::string text;
        std::string error;
    };
    // Forty brackets pass the limit of 32. In the row with the trailing comma the closing brace is
    // the ninth character, hence column 9.
    const Case cases[] = {
        {R"({"a": 1, "a": 1})", "the key \"a\" is given twice in one object"},
        {R"({"a": {"b": 1, "c": [{"d": 1, "d": 2}]}})", "the key \"d\" is given twice in one object"},
        {std::string(40, '[') + std::string(40, ']'), "nested deeper than 32 levels"},
        {R"({"a": 1,})",
            "not JSON: parse error at line 1, column 9: syntax error while parsing object key - "
            "unexpected '}'; expected string literal"},
        {"",
            "not JSON: parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
            "input; expected '[', '{', or a literal"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseStrictJson(c.text, error).has_value()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // The same name in sibling objects is no repetition.
    std::string error;
    EXPECT_TRUE(ParseStrictJson(R"([{"a": 1}, {"a": 2}])", error).has_value()) << error;
}

} // namespace
} // namespace wordvane::platform
