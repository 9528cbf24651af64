/*
 * Turns the favourites into one line of text and back. Counter 42 with phrases 0 and 2 of level 3
 * becomes "42=003AC", and reading that appends 0 and 2 to level 3. The counter is only checked for
 * being a number here, not returned.
 */
#include "learning/favourites_text.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "storage/settings_keys.h"

namespace wordvane::learning {

std::string FavouritesText(int32_t iter, const std::vector<std::vector<int>>& favLevels)
{
    std::string text = std::to_string(iter);
    text += '=';
    bool first = true;
    for (size_t level = 0; level < favLevels.size(); ++level) {
        // Levels without favourites are not written, so an empty list is just the counter and "=".
        if (favLevels[level].empty()) {
            continue;
        }
        if (!first) {
            text += ',';
        }
        first = false;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(level));
        text += digits;
        for (int index : favLevels[level]) {
            // One byte holds indices up to 190. From index 0 on, the byte is at least 65 and
            // cannot be mistaken for "," or "=".
            text += static_cast<char>(index + 65);
        }
    }
    return text;
}

namespace {

// Empty pieces are kept, so "42=" still splits into the two halves the reader asks for.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

} // namespace

void FavouritesRead(std::string_view text, std::vector<std::vector<int>>& favLevels,
    std::vector<std::vector<platform::Vec2>>& favStates)
{
    const std::vector<std::string_view> halves = Split(text, '=');
    if (halves.size() != 2 || !storage::ParseDecimalInt(halves[0])) {
        return;
    }
    // The smaller size bounds the level, because each phrase is appended to both lists.
    const int levelCount = static_cast<int>(std::min(favLevels.size(), favStates.size()));
    for (std::string_view entry : Split(halves[1], ',')) {
        if (entry.size() <= 3) {
            continue;
        }
        const std::optional<int32_t> level = storage::ParseDecimalInt(entry.substr(0, 3));
        if (!level || *level < 0 || *level >= levelCount) {
            continue;
        }
        for (char c : entry.substr(3)) {
            // Only characters from "A" on stand for a phrase; anything below would name a negative index.
            const int index = static_cast<unsigned char>(c) - 65;
            if (index < 0) {
                continue;
            }
            favLevels[static_cast<size_t>(*level)].push_back(index);
            favStates[static_cast<size_t>(*level)].push_back({0.0f, 0.0f});
        }
    }
}

} // namespace wordvane::learning
