#include "platform/vorbis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>
#include <vorbis/vorbisenc.h>

using wordvane::platform::DecodeVorbis;
using wordvane::platform::DecodeVorbisFile;
using wordvane::platform::VorbisStatus;

namespace {

// Encodes `frames` frames of a quiet sine per channel into an Ogg Vorbis stream.
std::vector<uint8_t> EncodeSine(int channels, long rate, long frames)
{
    std::vector<uint8_t> out;
    auto append = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };

    vorbis_info info;
    vorbis_info_init(&info);
    EXPECT_EQ(vorbis_encode_init_vbr(&info, channels, rate, 0.3f), 0);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) {
        append(page);
    }

    const long chunk = 1024;
    long written = 0;
    bool done = false;
    while (!done) {
        long count = std::min(chunk, frames - written);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (long i = 0; i < count; ++i) {
                for (int c = 0; c < channels; ++c) {
                    buffer[c][i] = 0.25f
                        * std::sin(static_cast<float>(written + i) * 0.05f * static_cast<float>(c + 1));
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
                    if (ogg_page_eos(&page)) {
                        done = true;
                    }
                }
            }
        }
        if (count <= 0 && !done) {
            while (ogg_stream_flush(&stream, &page) != 0) {
                append(page);
            }
            done = true;
        }
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace

TEST(Vorbis, DecodesStereoAndMonoToEveryFrame)
{
    struct Case {
        int channels;
        long rate;
        long frames;
    };
    const Case cases[] = {{2, 44100, 44100}, {1, 22050, 11025 + 7}, {1, 16000, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        std::vector<uint8_t> ogg = EncodeSine(c.channels, c.rate, c.frames);
        auto result = DecodeVorbis(ogg.data(), ogg.size());
        ASSERT_EQ(result.status, VorbisStatus::Ok);
        EXPECT_EQ(result.audio.channels, c.channels);
        EXPECT_EQ(result.audio.sampleRate, c.rate);
        EXPECT_EQ(result.audio.frames, c.frames);
        EXPECT_EQ(result.audio.samples.size(), static_cast<size_t>(c.frames * c.channels));
        // The decoded signal is the quiet sine, not silence or noise.
        float peak = 0;
        for (float s : result.audio.samples) {
            peak = std::max(peak, std::fabs(s));
        }
        EXPECT_GT(peak, 0.1f);
        EXPECT_LT(peak, 0.5f);
    }
}

TEST(Vorbis, RandomBytesAndEmptyInputAreNotVorbis)
{
    std::mt19937 random(99);
    for (int round = 0; round < 50; ++round) {
        std::vector<uint8_t> noise(1 + random() % 20000);
        for (uint8_t& b : noise) {
            b = static_cast<uint8_t>(random());
        }
        EXPECT_EQ(DecodeVorbis(noise.data(), noise.size()).status, VorbisStatus::NotVorbis) << round;
    }
    EXPECT_EQ(DecodeVorbis(nullptr, 0).status, VorbisStatus::NotVorbis);
}

TEST(Vorbis, DamagedStreamNeverDecodesAsSomethingElse)
{
    std::vector<uint8_t> ogg = EncodeSine(2, 8000, 8000);
    // Cut inside the headers: no longer a usable stream.
    auto cut = DecodeVorbis(ogg.data(), 40);
    EXPECT_NE(cut.status, VorbisStatus::Ok);
    EXPECT_NE(cut.status, VorbisStatus::InputOutputError);
    // Flipped bytes in the audio pages: whatever the outcome, it is not an input/output error and the
    // frame count never exceeds the original.
    std::mt19937 random(5);
    for (int round = 0; round < 30; ++round) {
        std::vector<uint8_t> damaged = ogg;
        for (int i = 0; i < 8; ++i) {
            damaged[damaged.size() / 2 + random() % (damaged.size() / 2)]
                ^= static_cast<uint8_t>(1 + random() % 255);
        }
        auto result = DecodeVorbis(damaged.data(), damaged.size());
        EXPECT_NE(result.status, VorbisStatus::InputOutputError);
        if (result.status == VorbisStatus::Ok) {
            EXPECT_LE(result.audio.frames, 8000 + 2048);
        }
    }
}

TEST(Vorbis, FileThatCannotBeReadIsAnInputOutputError)
{
    EXPECT_EQ(DecodeVorbisFile("/nonexistent/folder/voice.ogg").status, VorbisStatus::InputOutputError);

    char folder[] = "/tmp/wordvane_vorbis_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/12.ogg";
    std::vector<uint8_t> ogg = EncodeSine(1, 11025, 5000);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
    }
    auto result = DecodeVorbisFile(path);
    EXPECT_EQ(result.status, VorbisStatus::Ok);
    EXPECT_EQ(result.audio.frames, 5000);
    std::remove(path.c_str());
    rmdir(folder);
}
