#pragma once
// The bytes a level's progress travels as between devices, and the service's list of item counters.

#include "platform/sync_item.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace wordvane::online {

// The level payload's layout and its checks are shared with the account service.
using platform::LevelPayload;
using platform::ReadLevelPayload;
using platform::WriteLevelPayload;

// "id=counter&id=counter..." with empty pieces skipped; nothing when a piece is not two integers of
// 0 or more joined by one "=".
std::optional<std::vector<std::pair<int, int>>> ParseSyncItemList(std::string_view text);

// Digits only, fitting an int; nothing otherwise (no sign, no blanks).
std::optional<int> ParseCounter(std::string_view text);

} // namespace wordvane::online
