/*
 * Builds the bytes of a pack in memory and, as a separate step, writes bytes to disk.
 * BuildPackFile gathers the phrase list and the voices as entries, has ZipEntries archive them,
 * and scrambles the finished archive in place; a failed archive ends it before any key is made.
 */
#include "pack_writer.h"

#include "platform/files.h"
#include "platform/pack_format.h"
#include "platform/zip_archive.h"

#include <memory>

namespace wordvane::course {
std::optional<std::vector<uint8_t>> ZipEntries(const std::vector<PackEntry>& entries)
{
    std::vector<platform::ZipWriteEntry> archiveEntries;
    archiveEntries.reserve(entries.size());
    for (const PackEntry& entry : entries) {
        archiveEntries.push_back({entry.name, entry.data, entry.compress});
    }
    return platform::ZipEntries(archiveEntries);
}

std::string PhraseListText(const std::vector<std::string>& phrases)
{
    std::string text;
    for (const std::string& phrase : phrases) {
        text += phrase;
        text += '\n';
    }
    return text;
}

std::optional<std::vector<uint8_t>> BuildPackFile(const platform::ProductSettings& settings, int packId,
    const std::vector<std::string>& phrases, const std::vector<std::string>& voices)
{
    std::vector<PackEntry> entries;
    std::string list = PhraseListText(phrases);
    entries.push_back({"phrases.txt", std::vector<uint8_t>(list.begin(), list.end()), true});
    for (size_t k = 0; k < voices.size(); ++k) {
        // An empty voice gets no entry, but the numbering keeps its gap: with voice 1 empty, three
        // voices give "0.ogg" and "2.ogg".
        if (voices[k].empty())
            continue;
        // Stored without compression, since Vorbis audio is already compressed and would hardly
        // shrink.
        entries.push_back(
            {std::to_string(k) + ".ogg", std::vector<uint8_t>(voices[k].begin(), voices[k].end()), false});
    }
    std::optional<std::vector<uint8_t>> archive = ZipEntries(entries);
    if (!archive)
        return std::nullopt;
    std::vector<uint8_t> key = platform::PackKey(settings, packId);
    platform::ScramblePackBytes(*archive, key, 0);
    return archive;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return platform::files::Write(path, std::span<const uint8_t>(bytes));
}

} // namespace wordvane::course
