// The stored level records: whatever a damaged store holds must decode to a list or to nothing,
// and what decodes must encode and decode again to the same list.

#include "platform/nrbf.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::optional<wordvane::platform::NrbfPhraseList> list = wordvane::platform::NrbfReadPhraseList(data, size);
    if (!list) {
        return 0;
    }
    std::vector<uint8_t> written = wordvane::platform::NrbfWritePhraseList(*list);
    std::optional<wordvane::platform::NrbfPhraseList> again
        = wordvane::platform::NrbfReadPhraseList(written.data(), written.size());
    if (!again || wordvane::platform::NrbfWritePhraseList(*again) != written) {
        std::abort();
    }
    return 0;
}
