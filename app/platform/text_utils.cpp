#include "platform/text_utils.h"

#include <algorithm>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace wordvane::platform::text {
namespace {

icu::UnicodeString FromUtf8(std::string_view utf8)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string ToUtf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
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
        U8_NEXT(bytes, offset, length, codePoint);
        if (codePoint < 0)
            codePoint = 0xFFFD;
        if (!visit(static_cast<char32_t>(codePoint), static_cast<size_t>(start), static_cast<size_t>(offset)))
            return;
    }
}

std::unique_ptr<icu::Collator> MakeIcuCollator(
    const icu::Locale& locale, icu::Collator::ECollationStrength strength)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            collator.reset();
    }
    if (collator) {
        collator->setStrength(strength);
        // Precomposed and decomposed accents are the same text.
        status = U_ZERO_ERROR;
        collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    }
    return collator;
}

int IcuCompare(const icu::Collator* collator, std::string_view a, std::string_view b)
{
    if (!collator)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result
        = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status))
        return a.compare(b);
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

class IcuCollator final : public Collator {
public:
    explicit IcuCollator(std::unique_ptr<icu::Collator> collator)
        : collator_(std::move(collator))
    {
    }
    int Compare(std::string_view a, std::string_view b) const override
    {
        return IcuCompare(collator_.get(), a, b);
    }

private:
    std::unique_ptr<icu::Collator> collator_;
};

} // namespace

std::string ToLowerInvariant(std::string_view utf8)
{
    return ToUtf8(FromUtf8(utf8).toLower(icu::Locale::getRoot()));
}

std::string ToUpperInvariant(std::string_view utf8)
{
    return ToUtf8(FromUtf8(utf8).toUpper(icu::Locale::getRoot()));
}

bool EqualsIgnoreCaseInvariant(std::string_view a, std::string_view b)
{
    // Secondary strength: case (a tertiary difference) is ignored, accents are not.
    static const std::unique_ptr<icu::Collator> collator
        = MakeIcuCollator(icu::Locale::getRoot(), icu::Collator::SECONDARY);
    return IcuCompare(collator.get(), a, b) == 0;
}

std::string IgnoreCaseKeyInvariant(std::string_view utf8)
{
    static const std::unique_ptr<icu::Collator> collator
        = MakeIcuCollator(icu::Locale::getRoot(), icu::Collator::SECONDARY);
    if (!collator)
        return std::string(utf8);
    const icu::UnicodeString text = FromUtf8(utf8);
    std::string key(static_cast<size_t>(text.length()) * 4 + 16, '\0');
    int32_t needed = collator->getSortKey(
        text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (needed > static_cast<int32_t>(key.size())) {
        key.assign(static_cast<size_t>(needed), '\0');
        needed = collator->getSortKey(
            text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    }
    key.resize(static_cast<size_t>(std::max(needed, 0)));
    return key;
}

std::string WithoutMarks(std::string_view utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* compose = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::string(utf8);
    const icu::UnicodeString split = decompose->normalize(FromUtf8(utf8), status);
    if (U_FAILURE(status))
        return std::string(utf8);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < split.length();) {
        const UChar32 c = split.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            bare.append(c);
        i += U16_LENGTH(c);
    }
    const icu::UnicodeString composed = compose->normalize(bare, status);
    return U_FAILURE(status) ? std::string(utf8) : ToUtf8(composed);
}

std::unique_ptr<Collator> Collator::ForLocale(std::string_view localeId)
{
    std::string id(localeId);
    for (char& c : id) {
        if (c == '-')
            c = '_';
    }
    icu::Locale locale = id.empty() ? icu::Locale::getRoot() : icu::Locale(id.c_str());
    if (locale.isBogus())
        locale = icu::Locale::getRoot();
    return std::make_unique<IcuCollator>(MakeIcuCollator(locale, icu::Collator::TERTIARY));
}

bool IsWordCharacter(char32_t codePoint)
{
    constexpr uint32_t kWordMask = U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK;
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & kWordMask) != 0;
}

bool IsWordCharacter(std::string_view utf8)
{
    std::u32string codePoints = ToCodePoints(utf8);
    return codePoints.size() == 1 && IsWordCharacter(codePoints[0]);
}

size_t CharacterCount(std::string_view utf8)
{
    size_t count = 0;
    ForEachCodePoint(utf8, [&](char32_t, size_t, size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string Substring(std::string_view utf8, size_t start, size_t count)
{
    std::string result;
    size_t index = 0;
    ForEachCodePoint(utf8, [&](char32_t codePoint, size_t from, size_t to) {
        if (index >= start && (count == std::string_view::npos || index - start < count)) {
            // A malformed sequence comes out as U+FFFD, as everywhere else here.
            std::string_view piece = utf8.substr(from, to - from);
            result += codePoint == 0xFFFD && piece != "\xEF\xBF\xBD" ? FromCodePoint(0xFFFD)
                                                                     : std::string(piece);
        }
        ++index;
        // Compared as a distance from start, so that a huge count cannot wrap around.
        return count == std::string_view::npos || index < start || index - start < count;
    });
    return result;
}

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

bool IsWhiteSpace(char32_t codePoint)
{
    return u_isUWhiteSpace(static_cast<UChar32>(codePoint));
}

} // namespace wordvane::platform::text
