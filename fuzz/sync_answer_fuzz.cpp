// What account sync reads from the service: the item list, a counter, a level payload and a
// packed item. A payload that reads holds only what an app writes, and is written back.

#include "online/sync_payload.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace wordvane::online;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto items = ParseSyncItemList(text)) {
        for (const auto& [id, counter] : *items) {
            if (id < 0 || counter < 0) {
                std::abort();
            }
        }
    }
    (void)ParseCounter(text);
    const std::span<const uint8_t> bytes(data, size);
    for (int64_t item : {200, 99100}) {
        const auto counter = wordvane::platform::SyncItemCounter(item, bytes);
        if (counter && (*counter < 0 || *counter > wordvane::platform::kSyncMaxCounter)) {
            std::abort();
        }
        (void)wordvane::platform::IsValidSyncItem(item, bytes);
    }
    if (auto payload = ReadLevelPayload(bytes)) {
        if (payload->levelState > 2
            || static_cast<size_t>(payload->records.Count()) > wordvane::platform::kSyncMaxLevelRecords) {
            std::abort();
        }
        for (const auto& record : payload->records) {
            if (record.questionIter < 0 || record.answerIter < 0 || record.btime < 0
                || static_cast<size_t>(record.learn.Count()) > wordvane::platform::kSyncMaxHistory) {
                std::abort();
            }
        }
        if (!WriteLevelPayload(payload->levelState, payload->records)) {
            std::abort();
        }
    }
    return 0;
}
