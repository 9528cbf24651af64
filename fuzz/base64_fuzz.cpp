// Base64 from the store and the network: decoding never misbehaves, and what decodes re-encodes
// to the same text (the decoder accepts only the canonical form).

#include "platform/crypto.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = wordvane::platform::Base64Decode(text);
    if (decoded && wordvane::platform::Base64Encode(*decoded) != text) {
        std::abort();
    }
    return 0;
}
