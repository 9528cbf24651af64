#pragma once
// Reading a stored level pack: unscrambled through the temporary cache folder into its entries,
// and the phrase each voice entry belongs to.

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

} // namespace wordvane::online
