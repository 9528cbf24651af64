#pragma once
// Text operations whose results depend on Unicode rules: case mapping and comparison under the
// invariant (root) locale, collation under a given locale, characters of UTF-8 text.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wordvane::platform::text {

// Lower case under the invariant rules (full mappings: "İ" becomes "i" followed by U+0307).
std::string ToLowerInvariant(std::string_view utf8);
std::string ToUpperInvariant(std::string_view utf8);

// Equality ignoring case under the invariant locale's collation: "Ёж" equals "ЁЖ" and "ẞ" equals
// "ß", but accents still count ("e" differs from "é", "ß" from "ss"), and so do punctuation and
// spaces. Precomposed and combining accents are equal.
bool EqualsIgnoreCaseInvariant(std::string_view a, std::string_view b);
// A key that two texts share exactly when EqualsIgnoreCaseInvariant holds for them, so that many
// texts can be matched by lookup instead of by comparing every pair.
std::string IgnoreCaseKeyInvariant(std::string_view utf8);
// The text with its accents, tildes and other combining marks taken off the letters they sit on:
// "ñ" gives "n", "Ü" gives "U"; letters of their own ("ß", "ø") stay.
std::string WithoutMarks(std::string_view utf8);

// Ordering of texts as people of one locale expect it.
class Collator {
public:
    // A locale id such as "de", "sv_SE" or "ru-RU"; an unknown or empty id gives the root order.
    // Never null.
    static std::unique_ptr<Collator> ForLocale(std::string_view localeId);
    virtual ~Collator() = default;
    // Negative, zero or positive as a sorts before, with or after b.
    virtual int Compare(std::string_view a, std::string_view b) const = 0;
    bool Less(std::string_view a, std::string_view b) const { return Compare(a, b) < 0; }
};

// Word characters: letters, combining marks, decimal digits and connector punctuation of any script.
bool IsWordCharacter(char32_t codePoint);
// True when the text is exactly one code point and that is a word character.
bool IsWordCharacter(std::string_view utf8);

// Characters here are Unicode code points; malformed UTF-8 counts one U+FFFD per bad sequence.
size_t CharacterCount(std::string_view utf8);
// Up to count characters from character index start (npos: to the end).
std::string Substring(std::string_view utf8, size_t start, size_t count = std::string_view::npos);
// The text split into its characters, each as UTF-8.
std::vector<std::string> Characters(std::string_view utf8);
std::u32string ToCodePoints(std::string_view utf8);
std::string FromCodePoint(char32_t codePoint);
bool IsWhiteSpace(char32_t codePoint);

} // namespace wordvane::platform::text
