#include "storage/object_encoding.h"

#include "storage/base64.h"

namespace wordvane::storage {

std::string ObjectToString(const platform::NrbfPhraseList& item)
{
    const std::vector<uint8_t> buffer = platform::NrbfWritePhraseListBuffer(item);
    return Base64Encode(buffer.data(), buffer.size());
}

std::optional<platform::NrbfPhraseList> StringToObject(std::string_view text)
{
    const std::optional<std::vector<uint8_t>> bytes = Base64Decode(text);
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    return platform::NrbfReadPhraseList(bytes->data(), bytes->size());
}

} // namespace wordvane::storage
