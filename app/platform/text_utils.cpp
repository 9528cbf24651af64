/*
 * Gives the program its Unicode text operations on UTF-8 strings: case mapping, comparison by
 * language, removal of accents, and access by character. Case mapping and normalization convert to
 * UTF-16, call ICU and convert back, while the character functions walk the UTF-8 directly with
 * ForEachCodePoint. ICU's library functions are called through the one table that Icu fills on
 * first use. A character here is a code point, and malformed input is generally turned into U+FFFD
 * instead of being reported.
 */
#include "platform/text_utils.h"
#include "platform/library_binder.h"

#include <algorithm>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>
#include <unicode/uvernum.h>

namespace wordvane::platform::text {
namespace {

// ICU's functions carry its version in their names (the headers rename them).
#define WORDVANE_ICU_NAME_TEXT(name) #name
// The second macro is needed so that the header's renaming is expanded before the name becomes a
// string. Applying # directly would give the plain name, without the version suffix.
#define WORDVANE_ICU_NAME(name) WORDVANE_ICU_NAME_TEXT(name)

// ICU, loaded with the first text operation that needs it rather than with the program: the first
// frame needs none, and its libraries are among the largest a start would otherwise load.
struct IcuApi {
    // decltype takes only the type from the header, so these fields do not make the program link
    // against ICU.
    decltype(&u_strFromUTF8WithSub) strFromUTF8WithSub = nullptr;
    decltype(&u_strToUTF8WithSub) strToUTF8WithSub = nullptr;
    decltype(&u_strToLower) strToLower = nullptr;
    decltype(&u_strToUpper) strToUpper = nullptr;
    decltype(&u_charType) charType = nullptr;
    decltype(&u_isUWhiteSpace) isUWhiteSpace = nullptr;
    decltype(&ucol_open) open = nullptr;
    decltype(&ucol_close) close = nullptr;
    decltype(&ucol_setStrength) setStrength = nullptr;
    decltype(&ucol_setAttribute) setAttribute = nullptr;
    decltype(&ucol_strcollUTF8) strcollUTF8 = nullptr;
    decltype(&ucol_getSortKey) getSortKey = nullptr;
    decltype(&unorm2_getNFDInstance) nfdInstance = nullptr;
    decltype(&unorm2_getNFCInstance) nfcInstance = nullptr;
    decltype(&unorm2_normalize) normalize = nullptr;
};

// The static local is filled once, even when several threads arrive together, and stays unchanged
// afterwards.
const IcuApi& Icu()
{
    static const IcuApi loaded = [] {
        IcuApi api;
        // The collation library brings the common one, whose functions its handle finds too.
        LibraryBinder bind("libicui18n.so." U_ICU_VERSION_SHORT);
        bind(api.strFromUTF8WithSub, WORDVANE_ICU_NAME(u_strFromUTF8WithSub));
        bind(api.strToUTF8WithSub, WORDVANE_ICU_NAME(u_strToUTF8WithSub));
        bind(api.strToLower, WORDVANE_ICU_NAME(u_strToLower));
        bind(api.strToUpper, WORDVANE_ICU_NAME(u_strToUpper));
        bind(api.charType, WORDVANE_ICU_NAME(u_charType));
        bind(api.isUWhiteSpace, WORDVANE_ICU_NAME(u_isUWhiteSpace));
        bind(api.open, WORDVANE_ICU_NAME(ucol_open));
        bind(api.close, WORDVANE_ICU_NAME(ucol_close));
        bind(api.setStrength, WORDVANE_ICU_NAME(ucol_setStrength));
        bind(api.setAttribute, WORDVANE_ICU_NAME(ucol_setAttribute));
        bind(api.strcollUTF8, WORDVANE_ICU_NAME(ucol_strcollUTF8));
        bind(api.getSortKey, WORDVANE_ICU_NAME(ucol_getSortKey));
        bind(api.nfdInstance, WORDVANE_ICU_NAME(unorm2_getNFDInstance));
        bind(api.nfcInstance, WORDVANE_ICU_NAME(unorm2_getNFCInstance));
        bind(api.normalize, WORDVANE_ICU_NAME(unorm2_normalize));
        // No text operation can fail, so a missing library ends the program as it would have at start
        // when linked.
        if (!bind.found()) {
            std::fprintf(stderr, "wordvane: ICU could not be loaded: %s\n", dlerror());
            std::abort();
        }
        return api;
    }();
    return loaded;
}

// Malformed sequences come in as U+FFFD.
std::u16string FromUtf8(std::string_view utf8)
{
    // UTF-16 never needs more units than the UTF-8 has bytes: one to three bytes become one unit,
    // and four become two. The extra unit leaves room for the terminator.
    std::u16string text(utf8.size() + 1, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        Icu().strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, utf8.data(),
            static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
        // On overflow ICU reports the length it needs, which sizes the second attempt. The status
        // must start afresh each time, because ICU functions do nothing when handed a failed one.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            text.assign(static_cast<size_t>(length) + 1, u'\0');
            continue;
        }
        text.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
        return text;
    }
    return {};
}

std::string ToUtf8(const std::u16string& text)
{
    // Three bytes per unit is the worst case, since a surrogate pair takes four bytes for its two
    // units. That is why no second attempt is needed here.
    std::string result(text.size() * 3 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    Icu().strToUTF8WithSub(result.data(), static_cast<int32_t>(result.size()), &length, text.data(),
        static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    result.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
    return result;
}

// Lower or upper case in the root locale, which maps the same in every language.
template <typename Map> std::u16string MapCase(const std::u16string& text, Map map)
{
    // Mapping can lengthen a text. "ßß" in upper case needs four units where this buffer has
    // three, so the first attempt overflows and the second gets five.
    std::u16string result(text.size() + 1, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = map(result.data(), static_cast<int32_t>(result.size()), text.data(),
            static_cast<int32_t>(text.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            result.assign(static_cast<size_t>(length) + 1, u'\0');
            continue;
        }
        result.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
        return result;
    }
    return {};
}

// Calls visit(codePoint, byteStart, byteEnd) for each character until it returns false.
template <typename Visit> void ForEachCodePoint(std::string_view utf8, Visit visit)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    int32_t length = static_cast<int32_t>(utf8.size());
    int32_t offset = 0;
    while (offset < length) {
        int32_t start = offset;
        UChar32 codePoint = 0;
        // Moves offset past the sequence it read, malformed or not, so the loop always advances. A
        // malformed sequence gives a negative value.
        U8_NEXT(bytes, offset, length, codePoint);
        if (codePoint < 0)
            codePoint = 0xFFFD;
        if (!visit(static_cast<char32_t>(codePoint), static_cast<size_t>(start), static_cast<size_t>(offset)))
            return;
    }
}

// unique_ptr does not call this for a null pointer, so a collator that failed to open needs no
// special care.
struct CollatorCloser {
    void operator()(UCollator* collator) const { Icu().close(collator); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

// The locale's collator, the root one when ICU has none for it.
CollatorPtr MakeIcuCollator(const char* localeId, UCollationStrength strength)
{
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr collator(Icu().open(localeId, &status));
    if (U_FAILURE(status) || !collator) {
        // The failed status has to be cleared, or the second open would return without trying. If
        // the root collator fails too, the result is null and IcuCompare falls back to byte order.
        status = U_ZERO_ERROR;
        collator.reset(Icu().open("", &status));
        if (U_FAILURE(status))
            collator.reset();
    }
    if (collator) {
        Icu().setStrength(collator.get(), strength);
        // Precomposed and decomposed accents are the same text.
        status = U_ZERO_ERROR;
        Icu().setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    }
    return collator;
}

// Only the sign of the result has meaning, because the byte comparison used without a collator, or
// after an ICU failure, may return other numbers than -1 and 1.
int IcuCompare(const UCollator* collator, std::string_view a, std::string_view b)
{
    if (!collator)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = Icu().strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
        static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status))
        return a.compare(b);
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

// Owns its collator, which may be null; Compare still gives a consistent order then, by bytes.
class IcuCollator final : public Collator {
public:
    explicit IcuCollator(CollatorPtr collator)
        : collator_(std::move(collator))
    {
    }
    int Compare(std::string_view a, std::string_view b) const override
    {
        return IcuCompare(collator_.get(), a, b);
    }

private:
    CollatorPtr collator_;
};

} // namespace

// The text is mapped as a whole, not character by character, so a Greek capital sigma at the end
// of a word becomes the final form.
std::string ToLowerInvariant(std::string_view utf8)
{
    return ToUtf8(MapCase(FromUtf8(utf8), Icu().strToLower));
}

// The result can have more characters than the input: "straße" becomes "STRASSE".
std::string ToUpperInvariant(std::string_view utf8)
{
    return ToUtf8(MapCase(FromUtf8(utf8), Icu().strToUpper));
}

// "Resume" equals "RESUME" but not "résumé". Without a collator the comparison is by bytes, and
// then case counts.
bool EqualsIgnoreCaseInvariant(std::string_view a, std::string_view b)
{
    // Secondary strength: case (a tertiary difference) is ignored, accents are not.
    static const CollatorPtr collator = MakeIcuCollator("", UCOL_SECONDARY);
    return IcuCompare(collator.get(), a, b) == 0;
}

// Texts that EqualsIgnoreCaseInvariant finds equal get the same key, so keys can stand in for the
// texts in a lookup. The key is ICU's binary sort key, not readable text. Without a collator the
// text itself is the key, which matches the byte comparison used there.
std::string IgnoreCaseKeyInvariant(std::string_view utf8)
{
    static const CollatorPtr collator = MakeIcuCollator("", UCOL_SECONDARY);
    if (!collator)
        return std::string(utf8);
    const std::u16string text = FromUtf8(utf8);
    std::string key(text.size() * 4 + 16, '\0');
    int32_t needed = Icu().getSortKey(collator.get(), text.data(), static_cast<int32_t>(text.size()),
        reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    // ucol_getSortKey reports no overflow status; it returns the size it needs, and a larger one
    // than the buffer means the key is incomplete and must be made again.
    if (needed > static_cast<int32_t>(key.size())) {
        key.assign(static_cast<size_t>(needed), '\0');
        needed = Icu().getSortKey(collator.get(), text.data(), static_cast<int32_t>(text.size()),
            reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    }
    // A result of 0 means ICU made no key, which leaves an empty string.
    key.resize(static_cast<size_t>(std::max(needed, 0)));
    return key;
}

namespace {

// The text in the given normal form, or nothing when ICU refuses it.
std::optional<std::u16string> Normalized(const UNormalizer2* form, const std::u16string& text)
{
    // Decomposing lengthens a text, as é becomes e and U+0301, so the first buffer is generous. A
    // result that still does not fit takes the second attempt.
    std::u16string result(text.size() * 3 + 1, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = Icu().normalize(form, text.data(), static_cast<int32_t>(text.size()),
            result.data(), static_cast<int32_t>(result.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            result.assign(static_cast<size_t>(length) + 1, u'\0');
            continue;
        }
        // Has to come after the overflow test, because overflow also counts as a failure.
        if (U_FAILURE(status))
            return std::nullopt;
        result.resize(static_cast<size_t>(length));
        return result;
    }
    return std::nullopt;
}

} // namespace

// "é" is split into e and U+0301, the mark is dropped and "e" remains. If ICU fails at a step, the
// input is returned as it was.
std::string WithoutMarks(std::string_view utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* decompose = Icu().nfdInstance(&status);
    // Both calls share one status: after a failure the second does nothing and leaves it set, so
    // one test covers both.
    const UNormalizer2* compose = Icu().nfcInstance(&status);
    if (U_FAILURE(status))
        return std::string(utf8);
    const std::optional<std::u16string> split = Normalized(decompose, FromUtf8(utf8));
    if (!split)
        return std::string(utf8);
    std::u16string bare;
    for (int32_t i = 0; i < static_cast<int32_t>(split->size());) {
        UChar32 c = 0;
        U16_NEXT(split->data(), i, static_cast<int32_t>(split->size()), c);
        // Only non-spacing marks go. Spacing marks, which some Indic vowel signs are, stay in the
        // text.
        if (Icu().charType(c) == U_NON_SPACING_MARK)
            continue;
        // Characters above U+FFFF must go back as two units: U+1F600 becomes D83D DE00.
        if (U_IS_BMP(c)) {
            bare.push_back(static_cast<char16_t>(c));
        } else {
            bare.push_back(static_cast<char16_t>(U16_LEAD(c)));
            bare.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    // Puts back together what decomposing split apart without it being a mark, such as Hangul
    // syllables.
    const std::optional<std::u16string> composed = Normalized(compose, bare);
    return composed ? ToUtf8(*composed) : std::string(utf8);
}

// ICU separates the parts of a locale id with underscores, so "pt-BR" is opened as "pt_BR".
// Tertiary strength lets both accents and case decide the order.
std::unique_ptr<Collator> Collator::ForLocale(std::string_view localeId)
{
    std::string id(localeId);
    for (char& c : id) {
        if (c == '-')
            c = '_';
    }
    return std::make_unique<IcuCollator>(MakeIcuCollator(id.c_str(), UCOL_TERTIARY));
}

// Letters, marks, decimal digits and connector punctuation count: "7" and "_" do, "-" and "½" do
// not. Marks are included so that a decomposed accent does not split a word.
bool IsWordCharacter(char32_t codePoint)
{
    constexpr uint32_t kWordMask = U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK;
    return (U_MASK(Icu().charType(static_cast<UChar32>(codePoint))) & kWordMask) != 0;
}

// False for an empty string and for more than one code point, so an é written as e and U+0301
// fails although it looks like one letter.
bool IsWordCharacter(std::string_view utf8)
{
    std::u32string codePoints = ToCodePoints(utf8);
    return codePoints.size() == 1 && IsWordCharacter(codePoints[0]);
}

// Counts code points, not bytes or visible letters: a precomposed é is 1, a decomposed one 2.
size_t CharacterCount(std::string_view utf8)
{
    size_t count = 0;
    ForEachCodePoint(utf8, [&](char32_t, size_t, size_t) {
        ++count;
        return true;
    });
    return count;
}

// start and count are in characters, and npos as count means up to the end. From "héllo", start 1
// and count 3 give "éll": indexes 1 to 3 are copied, then index 4 is at distance 3 and the walk
// stops before "o". A start past the end gives an empty string.
std::string Substring(std::string_view utf8, size_t start, size_t count)
{
    std::string result;
    size_t index = 0;
    ForEachCodePoint(utf8, [&](char32_t codePoint, size_t from, size_t to) {
        if (index >= start && (count == std::string_view::npos || index - start < count)) {
            // A malformed sequence comes out as U+FFFD, as everywhere else here.
            std::string_view piece = utf8.substr(from, to - from);
            // U+FFFD can also stand in the text itself, so the bytes are compared to tell it from
            // a malformed sequence.
            result += codePoint == 0xFFFD && piece != "\xEF\xBF\xBD" ? FromCodePoint(0xFFFD)
                                                                     : std::string(piece);
        }
        ++index;
        // Compared as a distance from start, so that a huge count cannot wrap around.
        return count == std::string_view::npos || index < start || index - start < count;
    });
    return result;
}

// Each piece is encoded anew, so the pieces are valid UTF-8 even when the input is not.
std::vector<std::string> Characters(std::string_view utf8)
{
    std::vector<std::string> characters;
    ForEachCodePoint(utf8, [&](char32_t codePoint, size_t, size_t) {
        characters.push_back(FromCodePoint(codePoint));
        return true;
    });
    return characters;
}

std::u32string ToCodePoints(std::string_view utf8)
{
    std::u32string codePoints;
    ForEachCodePoint(utf8, [&](char32_t codePoint, size_t, size_t) {
        codePoints.push_back(codePoint);
        return true;
    });
    return codePoints;
}

std::string FromCodePoint(char32_t codePoint)
{
    // Surrogates and values above U+10FFFF have no UTF-8 form, so they are replaced before
    // encoding. 0xE9 passes and becomes C3 A9.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = 0xFFFD;
    uint8_t buffer[4];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, 4, static_cast<UChar32>(codePoint), error);
    if (error)
        return "\xEF\xBF\xBD";
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

// Follows the Unicode White_Space property, which includes the no-break space U+00A0 but not the
// zero-width space U+200B.
bool IsWhiteSpace(char32_t codePoint)
{
    return Icu().isUWhiteSpace(static_cast<UChar32>(codePoint));
}

} // namespace wordvane::platform::text
