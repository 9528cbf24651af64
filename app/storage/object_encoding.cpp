#include "storage/object_encoding.h"

#include "core/controller.h"
#include "platform/crypto.h"

namespace wordvane::storage {

std::string ObjectToString(const platform::NrbfPhraseList& item)
{
    const std::vector<uint8_t> buffer = platform::NrbfWritePhraseListBuffer(item);
    return platform::Base64Encode(std::span<const uint8_t>(buffer));
}

std::optional<platform::NrbfPhraseList> StringToObject(std::string_view text)
{
    const std::optional<std::vector<uint8_t>> bytes = platform::Base64Decode(text);
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    return platform::NrbfReadPhraseList(bytes->data(), bytes->size());
}

} // namespace wordvane::storage

namespace wordvane {

std::string main::ObjectToString(const platform::NrbfPhraseList& item)
{
    return storage::ObjectToString(item);
}

std::optional<platform::NrbfPhraseList> main::StringToObject(const std::string& text)
{
    return storage::StringToObject(text);
}

} // namespace wordvane
