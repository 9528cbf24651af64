#pragma once
// Reading a stored level pack: unscrambled through the temporary cache folder into its entries,
// the phrase each voice entry belongs to, and the voices a lesson asks for decoded into samples.

#include "platform/vorbis.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wordvane::online {

inline constexpr std::string_view kPackPhrasesEntry = "phrases.txt";
// The unscrambled archive inside the cache folder; no pack entry may bear this name.
inline constexpr std::string_view kPackTemporaryArchive = "zip";

enum class PackReadStatus {
    Ok,
    // No pack file, or it could not be read or copied.
    Unreadable,
    // Not an archive, an entry that may not be extracted (outside the folder, colliding), or no
    // phrase texts.
    Damaged,
    // The cache folder could not be written.
    CacheFailed,
};

struct PackReadRequest {
    int packId = 0;
    // Both end in "/".
    std::string dataPath;
    std::string cachePath;
    std::vector<uint8_t> key;
};

struct LevelPackFiles {
    PackReadStatus status = PackReadStatus::Unreadable;
    // The cache folder the entries lie in, ending in "/".
    std::string folder;
    // Every file directly in it, sorted, the temporary archive included.
    std::vector<std::string> names;
    // The content of the phrases entry.
    std::string phrasesText;
};

// The pack key the app and the content server share: the product's key constant, the application
// id the device bridge reports, and the pack's file name stem.
std::vector<uint8_t> LevelPackKey(int packId);

// Empties the cache folder, unscrambles the pack into its temporary archive chunk by chunk,
// extracts the archive there and lists the files. Anything but Ok means the pack cannot be used.
LevelPackFiles ReadLevelPack(const PackReadRequest& request);

// The phrase a voice entry belongs to: the part of its name before the first "." when that is a
// decimal number. Nothing for the phrases entry, the temporary archive and every other name.
std::optional<int> PackEntryPhrase(std::string_view entryName);

// The lines of a phrases text, carriage returns dropped.
std::vector<std::string> PackPhraseLines(std::string_view phrasesText);

enum class VoiceStatus {
    Ok,
    // The lesson's phrase has no voice entry, or its file could not be read: it stays silent.
    Silent,
    // The entry is not a decodable Ogg Vorbis stream: the whole pack is damaged.
    Damaged,
};

struct PackVoice {
    VoiceStatus status = VoiceStatus::Silent;
    platform::DecodedAudio audio;
};

// Decodes the voices of the given phrases (in that order, one result each), leaving every other
// voice entry of the pack alone. Of two entries of one phrase the later listed wins, as it does in
// the voice player.
std::vector<PackVoice> DecodePackVoices(const LevelPackFiles& pack, const std::vector<int>& phrases);

// A lesson's phrase locations (level × 1000 + phrase) grouped into runs of consecutive locations
// of the same level, as the voice player reads them: one pack per run.
struct LevelRun {
    int level = 0;
    std::vector<int> phrases;
};
std::vector<LevelRun> GroupLevelRuns(const std::vector<int>& locations);
// The voice player's progress goal: per run its phrases and its phrase text.
int LevelRunsProgressTotal(const std::vector<LevelRun>& runs);

} // namespace wordvane::online
