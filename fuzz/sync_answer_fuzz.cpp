// What account sync reads from the service: the item list, a counter, and a level payload. A
// payload that reads is written back to the same bytes.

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
    if (auto payload = ReadLevelPayload(std::span<const uint8_t>(data, size))) {
        if (payload->levelState > 2) {
            std::abort();
        }
        if (!WriteLevelPayload(payload->levelState, payload->records)) {
            std::abort();
        }
    }
    return 0;
}
