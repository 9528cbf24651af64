#include "online/level_pack.h"

#include "online/audio_center_interface.h"
#include "platform/files.h"
#include "platform/pack_format.h"
#include "platform/product_settings.h"
#include "platform/zip_archive.h"

#include <algorithm>

namespace wordvane::online {

std::vector<uint8_t> LevelPackKey(int packId)
{
    platform::ProductSettings settings;
    settings.applicationId = AudioCenterInterface::GetAppID();
    return platform::PackKey(settings, packId);
}

LevelPackFiles ReadLevelPack(const PackReadRequest& request)
{
    LevelPackFiles pack;
    pack.folder = request.cachePath;
    if (!pack.folder.empty() && pack.folder.back() != '/') {
        pack.folder.push_back('/');
    }

    // Step 1: nothing of an earlier pack may stay beside this one's entries.
    if (!platform::files::CreateFolders(pack.folder)) {
        pack.status = PackReadStatus::CacheFailed;
        return pack;
    }
    platform::files::DeleteAllIn(pack.folder);

    // Steps 2 to 4: the unscrambled archive, written chunk by chunk.
    const std::string source = platform::PackFilePath(request.dataPath, request.packId);
    const std::string archivePath = pack.folder + std::string(kPackTemporaryArchive);
    if (!platform::files::Exists(source) || platform::files::IsFolder(source)) {
        pack.status = PackReadStatus::Unreadable;
        return pack;
    }
    if (!platform::ScramblePackFile(source, archivePath, request.key)) {
        pack.status
            = platform::files::Exists(archivePath) ? PackReadStatus::CacheFailed : PackReadStatus::Unreadable;
        return pack;
    }

    // Step 5: an entry named like the temporary archive, or one that would land outside the folder,
    // makes the whole archive damaged before anything is written.
    // The entry count is bounded at the open already: reading the directory takes time by it.
    std::unique_ptr<platform::ZipArchive> archive
        = platform::ZipArchive::OpenFile(archivePath, kPackMaxEntries);
    if (!archive) {
        pack.status = PackReadStatus::Damaged;
        return pack;
    }
    platform::ZipLimits limits;
    limits.maxEntryBytes = kPackMaxEntryBytes;
    limits.maxTotalBytes = kPackMaxUnpackedBytes;
    limits.maxRatio = kPackMaxRatio;
    limits.ratioFloorBytes = kPackRatioFloorBytes;
    limits.maxEntries = kPackMaxEntries;
    const platform::ZipOutcome extracted = archive->ExtractAll(pack.folder, limits);
    archive.reset();
    if (extracted != platform::ZipOutcome::Ok) {
        pack.status = extracted == platform::ZipOutcome::Damaged ? PackReadStatus::Damaged
                                                                 : PackReadStatus::CacheFailed;
        return pack;
    }

    // Step 6: what the voice player is handed. Without the phrase texts a lesson could never finish
    // loading, so such a pack counts as damaged.
    pack.names = platform::files::List(pack.folder);
    if (!std::binary_search(pack.names.begin(), pack.names.end(), std::string(kPackPhrasesEntry))) {
        pack.status = PackReadStatus::Damaged;
        return pack;
    }
    std::optional<std::string> phrases
        = platform::files::ReadText(pack.folder + std::string(kPackPhrasesEntry));
    if (!phrases) {
        pack.status = PackReadStatus::CacheFailed;
        return pack;
    }
    // Every reader of the phrases (splitting, layout, the translation request) takes time by their
    // size, so a list no level could hold makes the pack damaged.
    if (!IsUsablePhraseList(*phrases)) {
        platform::files::DeleteAllIn(pack.folder);
        pack.names.clear();
        pack.status = PackReadStatus::Damaged;
        return pack;
    }
    pack.phrasesText = std::move(*phrases);
    pack.status = PackReadStatus::Ok;
    return pack;
}

bool IsUsablePhraseList(std::string_view text)
{
    size_t lines = 0;
    size_t length = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            length = 0;
        } else if (c != '\r' && ++length > kPackMaxPhraseBytes) {
            return false;
        }
    }
    if (!text.empty() && text.back() != '\n') {
        ++lines;
    }
    return lines <= kPackMaxPhrases;
}

int RemovePartialDownloads(const std::string& dataPath)
{
    const std::string folder = platform::files::WithTrailingSlash(dataPath);
    int removed = 0;
    for (const std::string& name : platform::files::List(folder)) {
        const size_t marker = name.find(".tmp-");
        if (marker == std::string::npos || !platform::PackIdFromFileName(name.substr(0, marker))) {
            continue;
        }
        if (platform::files::Delete(folder + name)) {
            ++removed;
        }
    }
    return removed;
}

std::optional<int> PackEntryPhrase(std::string_view entryName)
{
    const std::string_view stem = entryName.substr(0, entryName.find('.'));
    if (stem.empty() || stem.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : stem) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace wordvane::online
