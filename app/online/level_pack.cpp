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
        pack.status = platform::files::Exists(archivePath) ? PackReadStatus::CacheFailed : PackReadStatus::Unreadable;
        return pack;
    }

    // Step 5: an entry named like the temporary archive, or one that would land outside the folder,
    // makes the whole archive damaged before anything is written.
    std::unique_ptr<platform::ZipArchive> archive = platform::ZipArchive::OpenFile(archivePath);
    if (!archive) {
        pack.status = PackReadStatus::Damaged;
        return pack;
    }
    const platform::ZipOutcome extracted = archive->ExtractAll(pack.folder);
    archive.reset();
    if (extracted != platform::ZipOutcome::Ok) {
        pack.status = extracted == platform::ZipOutcome::Damaged ? PackReadStatus::Damaged : PackReadStatus::CacheFailed;
        return pack;
    }

    // Step 6: what the voice player is handed. Without the phrase texts a lesson could never finish
    // loading, so such a pack counts as damaged.
    pack.names = platform::files::List(pack.folder);
    if (!std::binary_search(pack.names.begin(), pack.names.end(), std::string(kPackPhrasesEntry))) {
        pack.status = PackReadStatus::Damaged;
        return pack;
    }
    std::optional<std::string> phrases = platform::files::ReadText(pack.folder + std::string(kPackPhrasesEntry));
    if (!phrases) {
        pack.status = PackReadStatus::CacheFailed;
        return pack;
    }
    pack.phrasesText = std::move(*phrases);
    pack.status = PackReadStatus::Ok;
    return pack;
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

std::vector<std::string> PackPhraseLines(std::string_view phrasesText)
{
    std::vector<std::string> lines(1);
    for (char c : phrasesText) {
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(c);
        }
    }
    return lines;
}

std::vector<PackVoice> DecodePackVoices(const LevelPackFiles& pack, const std::vector<int>& phrases)
{
    std::vector<PackVoice> voices(phrases.size());
    for (const std::string& name : pack.names) {
        if (name == kPackPhrasesEntry || name == kPackTemporaryArchive) {
            continue;
        }
        const std::optional<int> phrase = PackEntryPhrase(name);
        if (!phrase) {
            continue;
        }
        const auto at = std::find(phrases.begin(), phrases.end(), *phrase);
        if (at == phrases.end()) {
            continue;
        }
        const size_t slot = static_cast<size_t>(at - phrases.begin());
        platform::VorbisDecodeResult decoded = platform::DecodeVorbisFile(pack.folder + name);
        switch (decoded.status) {
        case platform::VorbisStatus::Ok:
            voices[slot].status = VoiceStatus::Ok;
            voices[slot].audio = std::move(decoded.audio);
            break;
        case platform::VorbisStatus::InputOutputError: voices[slot] = PackVoice {}; break;
        case platform::VorbisStatus::NotVorbis:
        case platform::VorbisStatus::Damaged: voices[slot].status = VoiceStatus::Damaged; break;
        }
    }
    return voices;
}

std::vector<LevelRun> GroupLevelRuns(const std::vector<int>& locations)
{
    std::vector<LevelRun> runs;
    for (size_t i = 0; i < locations.size(); ++i) {
        const int level = locations[i] / 1000;
        if (i == 0 || level != locations[i - 1] / 1000) {
            runs.push_back(LevelRun {level, {}});
        }
        runs.back().phrases.push_back(locations[i] % 1000);
    }
    return runs;
}

int LevelRunsProgressTotal(const std::vector<LevelRun>& runs)
{
    int total = 0;
    for (const LevelRun& run : runs) {
        total += static_cast<int>(run.phrases.size()) + 1;
    }
    return total;
}

} // namespace wordvane::online
