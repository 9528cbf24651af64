#pragma once
// Assembles a level pack: the phrase list and the voices in a ZIP archive, scrambled with the
// pack key.

#include "platform/product_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wordvane::course {

struct PackEntry {
    std::string name;
    std::vector<uint8_t> data;
    bool compress = true;
};

// An archive holding the entries in the given order (the platform's ZIP writer); nothing on failure.
std::optional<std::vector<uint8_t>> ZipEntries(const std::vector<PackEntry>& entries);

// "phrases.txt": one phrase per line, every line ended by a line feed.
std::string PhraseListText(const std::vector<std::string>& phrases);

// The scrambled pack file of a level: "phrases.txt" and "<k>.ogg" for each voice k.
std::optional<std::vector<uint8_t>> BuildPackFile(const platform::ProductSettings& settings, int packId,
    const std::vector<std::string>& phrases, const std::vector<std::string>& voices);

// Writes bytes to path through a temporary file beside it, so a reader never sees half a pack.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace wordvane::course
