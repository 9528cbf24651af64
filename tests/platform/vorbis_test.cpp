/*
 * Tests the Vorbis decoder on sine waves that the test encoder produces in memory. Intact streams
 * must come back with their channels, rate, frame count and loudness, while noise, truncated data
 * and altered bytes must give a fitting status. Input/output errors are kept for files that cannot
 * be read, so decoding from memory must not report one.
 */
#include "platform/vorbis.h"
#include "support/vorbis_encode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using wordvane::platform::DecodeVorbis;
using wordvane::platform::DecodeVorbisFile;
using wordvane::platform::VorbisStatus;
using wordvane::test::EncodeSine;

TEST(Vorbis, DecodesStereoAndMonoToEveryFrame)
{
    struct Case {
        int channels;
        long rate;
        long frames;
    };
    // Lengths such as 11032 and 100 need not fill whole codec blocks, so the decoder must stop at
    // the stream's recorded end and not return padding.
    const Case cases[] = {{2, 44100, 44100}, {1, 22050, 11025 + 7}, {1, 16000, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        std::vector<uint8_t> ogg = EncodeSine(c.channels, c.rate, c.frames);
        auto result = DecodeVorbis(ogg.data(), ogg.size());
        ASSERT_EQ(result.status, VorbisStatus::Ok);
        EXPECT_EQ(result.audio.channels, c.channels);
        EXPECT_EQ(result.audio.sampleRate, c.rate);
        EXPECT_EQ(result.audio.frames, c.frames);
        // A frame holds one sample per channel: 44100 stereo frames make 88200 floats, and the
        // peak below covers both channels.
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
    // The fixed seed gives the same noise on every run, so a failing round can be repeated.
    std::mt19937 random(99);
    for (int round = 0; round < 50; ++round) {
        // Between 1 and 20000 bytes; the empty input is checked separately after the loop.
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
    // The first Ogg page, with the identification header, takes 58 bytes, so 40 end inside it.
    // Which failure is reported is left open.
    EXPECT_NE(cut.status, VorbisStatus::Ok);
    EXPECT_NE(cut.status, VorbisStatus::InputOutputError);
    // Flipped bytes in the audio pages: whatever the outcome, it is not an input/output error and the
    // frame count never exceeds the original.
    std::mt19937 random(5);
    for (int round = 0; round < 30; ++round) {
        std::vector<uint8_t> damaged = ogg;
        for (int i = 0; i < 8; ++i) {
            // The index stays in the second half, away from the headers at the start. The XOR
            // value runs from 1 to 255, never 0, so each step really changes its byte.
            damaged[damaged.size() / 2 + random() % (damaged.size() / 2)]
                ^= static_cast<uint8_t>(1 + random() % 255);
        }
        auto result = DecodeVorbis(damaged.data(), damaged.size());
        EXPECT_NE(result.status, VorbisStatus::InputOutputError);
        if (result.status == VorbisStatus::Ok) {
            // The bound leaves 2048 frames of slack, so up to 10048 pass.
            EXPECT_LE(result.audio.frames, 8000 + 2048);
        }
    }
}

TEST(Vorbis, FileThatCannotBeReadIsAnInputOutputError)
{
    EXPECT_EQ(DecodeVorbisFile("/nonexistent/folder/voice.ogg").status, VorbisStatus::InputOutputError);

    // In the temporary folder the user chose (TMPDIR), not always /tmp.
    std::string folderPath = (std::filesystem::temp_directory_path() / "wordvane_vorbis_XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer.
    // The folder pointer below points into that same string, which must not change afterwards.
    ASSERT_NE(mkdtemp(folderPath.data()), nullptr);
    const char* folder = folderPath.c_str();
    std::string path = std::string(folder) + "/12.ogg";
    std::vector<uint8_t> ogg = EncodeSine(1, 11025, 5000);
    {
        // The inner scope closes the stream, flushing the data to disk before the decoder opens
        // the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
    }
    auto result = DecodeVorbisFile(path);
    EXPECT_EQ(result.status, VorbisStatus::Ok);
    EXPECT_EQ(result.audio.frames, 5000);
    // The file goes first, because rmdir removes only empty folders.
    std::remove(path.c_str());
    rmdir(folder);
}
