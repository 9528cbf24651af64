/*
 * Composes the key texts of the settings store and interprets text read from it. Progress names
 * carry no profile: FavouritesName(2) gives "2_fav", and ProfileKey(1, "2_fav") makes it
 * "1_2_fav". The functions keep no state, and changing a format here would leave values stored
 * under the old keys unreachable.
 */
#include "storage/settings_keys.h"

#include <algorithm>

namespace wordvane::storage {

std::string ProfileKey(int user, std::string_view name)
{
    std::string key = std::to_string(user);
    key += '_';
    key += name;
    return key;
}

std::string LevelRecordsName(int lang, int level)
{
    return std::to_string(lang) + "_level_" + std::to_string(level);
}

std::string LevelIterName(int lang, int level)
{
    return LevelRecordsName(lang, level) + "_iter";
}

std::string LevelStateName(int lang, int level)
{
    return LevelRecordsName(lang, level) + "_state";
}

std::string FavouritesName(int lang)
{
    return std::to_string(lang) + "_fav";
}

// Level 3 of language 2 gives 302. Ids stay distinct only while lang is from 0 to 99.
int LevelPackId(int level, int lang)
{
    return level * 100 + lang;
}

std::string LevelPackMarkerKey(int packId)
{
    return "level_" + std::to_string(packId);
}

std::string TranslationKey(int packId, int nativeLang)
{
    return LevelPackMarkerKey(packId) + "_" + std::to_string(nativeLang);
}

bool IsAccountToken(std::string_view text)
{
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

std::optional<int32_t> ParseDecimalInt(std::string_view text)
{
    auto isBlank
        = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        // Just one sign is removed, so "+-5" fails at the digit test.
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // One more than INT32_MAX may pass here because -2147483648 is valid; the final range test
        // refuses the same digits without a minus. Leaving early also keeps value from overflowing
        // on long digit runs.
        if (value > int64_t {INT32_MAX} + 1) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT32_MAX || value < INT32_MIN) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

} // namespace wordvane::storage
