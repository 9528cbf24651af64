// The info service's answer: any text gives version lines whose pack ids are all usable.

#include "online/info_answer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view answer(reinterpret_cast<const char*>(data), size);
    for (const auto& line : wordvane::online::ParseInfoAnswer(answer)) {
        for (int id : line.packIds) {
            if (id < 0) {
                std::abort();
            }
        }
    }
    return 0;
}
