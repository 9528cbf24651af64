#pragma once
// The stored text of the favourites list: "<iter>=<entry>,<entry>..." where an entry is the level in
// three digits followed by one character per phrase (index + 65).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace wordvane::learning {

std::string FavouritesText(int32_t iter, const std::vector<std::vector<int>>& favLevels);

// Fills the lists (one per active level, already sized) from a stored text. A text without exactly one
// "=" after a decimal counter leaves them empty; an entry that is too short or names no active level is
// skipped, and so is a character that cannot stand for a phrase. Every added phrase gets the pair (0, 0).
void FavouritesRead(std::string_view text, std::vector<std::vector<int>>& favLevels,
    std::vector<std::vector<platform::Vec2>>& favStates);

} // namespace wordvane::learning
