// The dictionary service's answer and the cache text made from it: one cache line per phrase,
// whatever the answer holds.

#include "online/translation.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view answer(reinterpret_cast<const char*>(data), size);
    std::vector<wordvane::translation::Pair> pairs = wordvane::translation::ParseAnswer(answer);
    for (const auto& pair : pairs) {
        if (pair.translation.empty() || pair.translation.find('=') != std::string::npos) {
            std::abort();
        }
    }
    const std::vector<std::string> phrases {"hello", "good morning", "", "Thank you"};
    std::string cache = wordvane::translation::CacheText(phrases, pairs);
    size_t lines = 0;
    for (size_t at = cache.find("\r\n"); at != std::string::npos; at = cache.find("\r\n", at + 2)) {
        ++lines;
    }
    if (lines < phrases.size()) {
        std::abort();
    }
    return 0;
}
