#pragma once
// The bytes a level's progress travels as between devices, and the service's list of item counters.

#include "platform/nrbf.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace wordvane::online {

struct LevelPayload {
    uint8_t levelState = 0;
    platform::NrbfPhraseList records;
};

// Nothing when a record cannot be written (a history longer than 255 entries).
std::optional<std::vector<uint8_t>> WriteLevelPayload(
    uint8_t levelState, const platform::NrbfPhraseList& records);

// Nothing for an empty payload, a record that runs past the end, or a state byte that stands for no
// level state (above 2) or record state (above 1).
std::optional<LevelPayload> ReadLevelPayload(std::span<const uint8_t> bytes);

// "id=counter&id=counter..." with empty pieces skipped; nothing when a piece is not two integers of
// 0 or more joined by one "=".
std::optional<std::vector<std::pair<int, int>>> ParseSyncItemList(std::string_view text);

// Digits only, fitting an int; nothing otherwise (no sign, no blanks).
std::optional<int> ParseCounter(std::string_view text);

} // namespace wordvane::online
