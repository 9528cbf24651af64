#pragma once
// The items account sync moves between devices and the account service: the level payload's
// byte layout and the one check that decides whether an item is one an app could have written.
// The app applies it to every downloaded item and the service to every upload, so an item one
// side would refuse never reaches the other.

#include "platform/nrbf.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace wordvane::platform {

// The largest counter or time an item may carry: far beyond any real count of questions, and far
// enough below the 32-bit limit that a lesson's questions added to it cannot wrap. The profile's
// question counter must stop at or below it, or that profile's uploads would be refused.
inline constexpr int32_t kSyncMaxCounter = 2'000'000'000;
// A phrase location is level × 1000 + index, so a level holds at most this many phrases.
inline constexpr size_t kSyncMaxLevelRecords = 1000;
// Each answer history keeps at most this many bytes.
inline constexpr size_t kSyncMaxHistory = 20;
// The largest level payload is one state byte and kSyncMaxLevelRecords records of 13 fixed bytes
// and two full histories (about 55 KB); a favourites list is far smaller. Anything above this
// bound, unpacked, is damaged.
inline constexpr size_t kSyncMaxPayloadBytes = 256 * 1024;
// The packed form of a payload within the bound above, with room for the archive's overhead.
inline constexpr size_t kSyncMaxPackedBytes = 512 * 1024;
// A text answer of the account service: the item list of an account that learns every language.
inline constexpr size_t kSyncMaxAnswerBytes = 1024 * 1024;

struct LevelPayload {
    uint8_t levelState = 0;
    NrbfPhraseList records;
};

// Nothing when a record cannot be written (a history longer than 255 entries).
std::optional<std::vector<uint8_t>> WriteLevelPayload(uint8_t levelState, const NrbfPhraseList& records);

// Nothing for an empty payload, a record that runs past the end, a state byte that stands for no
// level state (above 2) or record state (above 1), a counter or time outside 0 to
// kSyncMaxCounter, a history longer than kSyncMaxHistory, or more than kSyncMaxLevelRecords records.
std::optional<LevelPayload> ReadLevelPayload(std::span<const uint8_t> bytes);

// Whether an item id names a favourites list rather than a level: (id / 100) mod 1000 is 991.
bool IsFavouritesItem(int64_t itemId);

// The content of a packed payload (its first archive entry), nothing when it is no archive or its
// content is larger than kSyncMaxPayloadBytes; the bound holds before anything is inflated.
std::optional<std::vector<uint8_t>> UnpackSyncPayload(std::span<const uint8_t> packed);

// The counter an item's unpacked bytes carry, when they are an item an app could have written: a
// level payload that reads (above) and holds at least one record gives its largest question or
// answer counter; a favourites text that is ASCII with exactly one "=" after a decimal counter of
// 0 to kSyncMaxCounter gives that counter. Nothing for anything else.
std::optional<int32_t> SyncItemCounter(int64_t itemId, std::span<const uint8_t> content);

// The check of a packed item as it travels: the id a non-negative 32-bit number, the packed size
// within kSyncMaxPackedBytes, and content that gives a counter (above). Every downloaded item passes
// it before it is used.
bool IsValidSyncItem(int64_t itemId, std::span<const uint8_t> packed);

// The same for an upload, whose counter is also the one the account lists for the item from then
// on: it is the counter the content carries, as an app declares what it stored. One above it would
// make every other device fetch the item again on every sync and refuse it as not newer than what
// it already holds; one below it would let the next save of the same content pass as newer.
bool IsValidSyncUpload(int64_t itemId, int64_t counter, std::span<const uint8_t> packed);

} // namespace wordvane::platform
