// The service's item list.

#include "online/sync_payload.h"

#include <limits>

namespace wordvane::online {

std::optional<int> ParseCounter(std::string_view text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // Tested after each digit, so value stays far below the long long limit however long the
        // text is. 2147483647 passes and 2147483648 is refused.
        if (value > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<int>(value);
}

std::optional<std::vector<std::pair<int, int>>> ParseSyncItemList(std::string_view text)
{
    std::vector<std::pair<int, int>> items;
    size_t start = 0;
    // Empty text gives an empty list, not a failure, which SyncLevels needs for an account that
    // holds nothing. The loop ends because start moves past the last separator or the end each
    // time.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) {
            continue;
        }
        const size_t equals = piece.find('=');
        if (equals == std::string_view::npos || piece.find('=', equals + 1) != std::string_view::npos) {
            return std::nullopt;
        }
        const std::optional<int> id = ParseCounter(piece.substr(0, equals));
        const std::optional<int> counter = ParseCounter(piece.substr(equals + 1));
        if (!id || !counter) {
            // One bad piece rejects the whole list, so the sides are never compared on part of it.
            return std::nullopt;
        }
        items.emplace_back(*id, *counter);
    }
    return items;
}

} // namespace wordvane::online
