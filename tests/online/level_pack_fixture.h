#pragma once
// Tiny level packs made on the spot: Ogg Vorbis voices from libvorbisenc, an archive from libzip,
// scrambled with the pack key and stored under the pack's file name. Free of the test framework,
// so the benchmarks build their packs the same way.

#include "platform/files.h"
#include "platform/pack_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>
#include <vorbis/vorbisenc.h>
#include <zip.h>

namespace wordvane::online::testing {

// A quiet tone per channel, `frames` sample frames long.
inline std::vector<uint8_t> EncodeTone(int channels, long rate, long frames)
{
    std::vector<uint8_t> out;
    auto append = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.3f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 77);

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) {
        append(page);
    }

    long written = 0;
    bool ended = false;
    while (!ended) {
        const long count = std::min(1024L, frames - written);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (long i = 0; i < count; ++i) {
                for (int c = 0; c < channels; ++c) {
                    buffer[c][i] = 0.2f
                        * std::sin(static_cast<float>(written + i) * 0.04f * static_cast<float>(c + 1));
                }
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            written += count;
        } else {
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append(page);
                    ended = ended || ogg_page_eos(&page) != 0;
                }
            }
        }
        if (count <= 0 && !ended) {
            while (ogg_stream_flush(&stream, &page) != 0) {
                append(page);
            }
            ended = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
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
