/*
 * Tables of inputs and expected results for Unicode text helpers: case mapping, equality without
 * case, collation, word characters, slicing and the parsing of locale names. Case mapping and
 * equality take no locale, while a Collator is built for one and then used for comparing and
 * sorting. Slicing counts characters, not bytes, and an undecodable byte counts as one replacement
 * character.
 */
#include "platform/device_language.h"
#include "platform/text_utils.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace wordvane::platform;
using namespace wordvane::platform::text;

namespace {

TEST(TextUtils, LowerCaseFollowsTheInvariantRules)
{
    struct Case {
        const char* input;
        const char* lower;
    };
    // The result can be longer than the input: the two bytes of İ become three, an i plus the mark
    // U+0307.
    const Case cases[] = {
        {"HELLO World", "hello world"},
        // Dotted capital I keeps its dot as a combining mark; plain I is not Turkish dotless.
        {"İ", "i\xCC\x87"},
        {"I", "i"},
        {"ß", "ß"},
        {"ẞ", "ß"},
        {"ПРИВЕТ, Ёж", "привет, ёж"},
        {"ÉÀÇÑÜ Øre", "éàçñü øre"},
        // Final sigma is chosen by context.
        {"ΟΔΟΣ", "οδος"},
        {"", ""},
        {"123 -'!", "123 -'!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToLowerInvariant(c.input), c.lower) << c.input;
    // Upper-casing uses full mappings, so one letter may become two.
    EXPECT_EQ(ToUpperInvariant("straße"), "STRASSE");
    EXPECT_EQ(ToUpperInvariant("i"), "I");
}

TEST(TextUtils, CaseInsensitiveEqualityIgnoresCaseOnly)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Hello", "hello", true},
        {"Hello", "Hello!", false},
        {"hello world", "helloworld", false},
        {"STRASSE", "strasse", true},
        // The sharp s is its own letter to the invariant order, not a spelling of "ss".
        {"STRASSE", "straße", false},
        {"ẞ", "ß", true},
        {"ЁЖ", "ёж", true},
        {"ёж", "еж", false},
        {"É", "é", true},
        {"e", "é", false},
        // Precomposed and combining accents are the same text.
        {"e\xCC\x81", "é", true},
        {"İ", "i\xCC\x87", true},
        {"İ", "i", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EqualsIgnoreCaseInvariant(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(TextUtils, CollationDependsOnTheLocale)
{
    auto german = Collator::ForLocale("de");
    auto swedish = Collator::ForLocale("sv_SE");
    auto russian = Collator::ForLocale("ru-RU");
    auto root = Collator::ForLocale("");
    // Swedish puts ä after z as a letter of its own; German sorts it with a.
    EXPECT_LT(german->Compare("ä", "b"), 0);
    EXPECT_GT(swedish->Compare("ä", "z"), 0);
    EXPECT_LT(russian->Compare("е", "ё"), 0);
    EXPECT_LT(russian->Compare("ё", "ж"), 0);
    EXPECT_EQ(root->Compare("abc", "abc"), 0);

    std::vector<std::string> pieces = {"l", "B", "é", "a", "e", "z"};
    // Byte order would give B first and é last; the root collation goes by letter before accent
    // and case.
    std::sort(pieces.begin(), pieces.end(), [&](const auto& x, const auto& y) { return root->Less(x, y); });
    EXPECT_EQ(pieces, (std::vector<std::string> {"a", "B", "e", "é", "l", "z"}));
    EXPECT_NE(Collator::ForLocale("xx-not-a-locale"), nullptr);
}

TEST(TextUtils, WordCharactersAreLettersMarksDigitsAndConnectors)
{
    for (const char* accepted : {"ä", "5", "_", "a", "Z", "я", "ß", "中", "\xCC\x81" /* combining acute */,
             "٣" /* Arabic-Indic three */, "‿" /* undertie */}) {
        EXPECT_TRUE(IsWordCharacter(std::string_view(accepted))) << accepted;
    }
    // The string must be exactly one character, so the empty string, "ab" and "a " fail; ½ is a
    // number but no decimal digit.
    for (const char* refused : {" ", "!", "-", ".", "@", "\t", "€", "½", "", "ab", "a "}) {
        EXPECT_FALSE(IsWordCharacter(std::string_view(refused))) << refused;
    }
}

TEST(TextUtils, CharactersOfUtf8Text)
{
    std::string text = "añ中😀b";
    // Eleven bytes hold these five characters: 1 + 2 + 3 + 4 + 1.
    EXPECT_EQ(CharacterCount(text), 5u);
    EXPECT_EQ(Substring(text, 1, 3), "ñ中😀");
    EXPECT_EQ(Substring(text, 3), "😀b");
    EXPECT_EQ(Substring(text, 9), "");
    EXPECT_EQ(Substring(text, 0, 0), "");
    // A count reaching past the end takes the rest, however large it is.
    EXPECT_EQ(Substring(text, 3, 100), "😀b");
    // Here 3 + (npos - 1) wraps round to 1, so an end computed as start plus count would land
    // before the start.
    EXPECT_EQ(Substring(text, 3, std::string_view::npos - 1), "😀b");
    EXPECT_EQ(Characters("hé!"), (std::vector<std::string> {"h", "é", "!"}));
    // The literal is split because b is a hex digit and would join the \xFF escape.
    EXPECT_EQ(ToCodePoints("a\xFF"
                           "b"),
        (std::u32string {U'a', U'\uFFFD', U'b'}));
    EXPECT_EQ(Substring("a\xFF"
                        "b",
                  1, 1),
        "\xEF\xBF\xBD");
    EXPECT_EQ(FromCodePoint(U'ё'), "ё");
    EXPECT_TRUE(IsWhiteSpace(U'\u00A0'));
    EXPECT_FALSE(IsWhiteSpace(U'x'));
}

TEST(DeviceLanguage, LocaleNamesGiveLanguageAndLocale)
{
    struct Case {
        const char* name;
        const char* language;
        const char* locale;
    };
    // The part from a dot or an at sign on is dropped, a hyphen becomes an underscore, and C and
    // POSIX name no language.
    const Case cases[] = {
        {"pt_BR.UTF-8", "pt", "pt_BR"},
        {"ru-RU", "ru", "ru_RU"},
        {"fr", "fr", "fr"},
        {"de_DE@euro", "de", "de_DE"},
        {"C", "", ""},
        {"POSIX", "", ""},
        {"C.UTF-8", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        DeviceLanguage parsed = ParseLocaleName(c.name);
        EXPECT_EQ(parsed.language, c.language) << c.name;
        EXPECT_EQ(parsed.locale, c.locale) << c.name;
    }
    EXPECT_EQ(DetectDeviceLanguage("es").language, "es");
    // The result varies with the machine, so the test asks just for some language.
    EXPECT_FALSE(DetectDeviceLanguage().language.empty());
}

} // namespace
