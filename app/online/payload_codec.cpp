// Packed payloads and the account token.

#include "online/payload_codec.h"

#include "core/controller.h"
#include "platform/crypto.h"
#include "platform/sync_item.h"
#include "platform/zip_archive.h"

namespace wordvane {

std::optional<std::vector<uint8_t>> main::Zip(const std::vector<uint8_t>& data)
{
    return platform::ZipSingleEntry(online::kPackedPayloadEntry, data);
}

std::optional<std::vector<uint8_t>> main::Unzip(const std::vector<uint8_t>& data)
{
    // Every payload the app unpacks is a sync item; nothing larger is one an app wrote.
    return platform::UnpackSyncPayload(data);
}

std::string main::Md5(const std::string& text)
{
    return platform::Md5Hex(text);
}

} // namespace wordvane
