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

// What a pack may hold, with room to spare over real content (a level of 30 phrases with their
// voices is about 250 KB; a level holds at most 1000 phrases). Anything larger is damaged.
// The download stops at this many bytes.
inline constexpr size_t kPackMaxFileBytes = 16u * 1024 * 1024;
// One entry unpacked (a voice of a few seconds is some 10 KB; the phrase list a few KB).
inline constexpr uint64_t kPackMaxEntryBytes = 4u * 1024 * 1024;
// All entries unpacked, and per byte of the archive: voices hardly shrink and text to a third.
inline constexpr uint64_t kPackMaxUnpackedBytes = 32u * 1024 * 1024;
inline constexpr uint64_t kPackMaxRatio = 10;
inline constexpr uint64_t kPackRatioFloorBytes = 1024 * 1024;
// The phrase list: at most one line per phrase a level holds, each of a few words.
inline constexpr size_t kPackMaxPhrases = 1000;
inline constexpr size_t kPackMaxPhraseBytes = 1024;
// Entries: the phrase list and two voices per phrase, and a few to spare. Every entry becomes a
// file that each lesson start lists, so tens of thousands of empty ones would stall the frame.
inline constexpr size_t kPackMaxEntries = 1 + 2 * kPackMaxPhrases + 15;

enum class PackReadStatus {
    Ok,
    // No pack file, or it could not be read or copied.
    Unreadable,
    // Not an archive, an entry that may not be extracted (outside the folder, colliding, larger
    // than the bounds above), more entries than a level holds, no phrase texts, or more or longer phrases
    // than a level holds.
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

// Whether a phrase list is one a level can hold: at most kPackMaxPhrases lines of at most
// kPackMaxPhraseBytes each (carriage returns not counted, a last line feed ending the last line).
bool IsUsablePhraseList(std::string_view text);

// Partial downloads left beside the packs by a run that ended mid-download ("<pack>.dat.tmp-...")
// are removed; returns how many.
int RemovePartialDownloads(const std::string& dataPath);

// The phrase a voice entry belongs to: the part of its name before the first "." when that is a
// decimal number. Nothing for the phrases entry, the temporary archive and every other name.
std::optional<int> PackEntryPhrase(std::string_view entryName);

} // namespace wordvane::online
