// Base64 from the store and the network: decoding never misbehaves, and what decodes survives
// another encode and decode unchanged. (Unused low bits of the last character are tolerated, so the
// text itself need not come back character for character.)

#include "platform/crypto.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = wordvane::platform::Base64Decode(text);
    if (!decoded) {
        return 0;
    }
    auto again = wordvane::platform::Base64Decode(wordvane::platform::Base64Encode(*decoded));
    if (!again || *again != *decoded) {
        std::abort();
    }
    return 0;
}
