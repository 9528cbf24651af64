#pragma once
// Tiny level packs made on the spot: Ogg Vorbis voices from libvorbisenc, an archive from libzip,
// scrambled with the pack key and stored under the pack's file name. Free of the test framework,
// so the benchmarks build their packs the same way.

#include "platform/files.h"
#include "platform/pack_format.h"
#include "support/vorbis_tone.h"

#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace wordvane::online::testing {

// A quiet tone per channel, `frames` sample frames long.
inline std::vector<uint8_t> EncodeTone(int channels, long rate, long frames)
{
    return wordvane::test::EncodeTone(channels, rate, frames, {.amplitude = 0.2f, .step = 0.04f, .serial = 77});
}

struct PackEntry {
    std::string name;
    std::vector<uint8_t> bytes;
    // Stored without compression, so that the archive's bytes lie where the test expects them.
    bool stored = false;
};

inline std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The archive of the entries, in order; empty on failure. workFolder receives a scratch file.
inline std::vector<uint8_t> BuildArchive(const std::string& workFolder, const std::vector<PackEntry>& entries)
{
    const std::string path = workFolder + "/archive-under-construction.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return {};
    }
    for (const PackEntry& entry : entries) {
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return {};
        }
        zip_set_file_compression(
            archive, static_cast<zip_uint64_t>(index), entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }
    std::vector<uint8_t> bytes = platform::files::ReadBytes(path).value_or(std::vector<uint8_t> {});
    platform::files::Delete(path);
    return bytes;
}

// Stores the archive scrambled with key as the pack's file in dataPath.
inline bool StorePack(
    const std::string& dataPath, int packId, std::vector<uint8_t> archive, const std::vector<uint8_t>& key)
{
    platform::ScramblePackBytes(archive, key);
    return platform::files::Write(platform::PackFilePath(dataPath, packId), archive);
}

// The entries of a pack of `phrases` phrases with a short voice each.
inline std::vector<PackEntry> PhrasePackEntries(int phrases, long voiceFrames)
{
    std::vector<PackEntry> entries;
    std::string text;
    for (int i = 0; i < phrases; ++i) {
        text += "phrase " + std::to_string(i) + "\n";
    }
    entries.push_back({"phrases.txt", Bytes(text)});
    const std::vector<uint8_t> voice = EncodeTone(1, 22050, voiceFrames);
    for (int i = 0; i < phrases; ++i) {
        entries.push_back({std::to_string(i) + ".ogg", voice, true});
    }
    return entries;
}

} // namespace wordvane::online::testing
