// The info service's answer: any text gives version lines whose pack ids are all usable, within the
// bounds, or is refused as damaged.

#include "online/info_answer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view answer(reinterpret_cast<const char*>(data), size);
    const auto lines = wordvane::online::ParseInfoAnswer(answer);
    if (!lines) {
        return 0;
    }
    size_t ids = 0;
    for (const auto& line : *lines) {
        if (line.version < 0) {
            std::abort();
        }
        for (int id : line.packIds) {
            if (id < 0) {
                std::abort();
            }
        }
        ids += line.packIds.size();
    }
    if (lines->size() > wordvane::online::kInfoMaxLines || ids > wordvane::online::kInfoMaxPackIds) {
        std::abort();
    }
    return 0;
}
