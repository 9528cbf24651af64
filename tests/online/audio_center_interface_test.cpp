/*
 * Tests the static sound and device functions that work through the one existing bridge object.
 * The fixture writes a short sound file into a temporary folder and opens a silent audio output
 * whose time is the variable now_, so a test moves playback on by adding seconds and never waits.
 * The static functions reach the bridge that MakeBridge returned; it has to be held in a variable
 * for as long as the sounds are needed, because its destruction unregisters it.
 */
#include "online/audio_center_interface.h"
#include "platform/audio_output.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using wordvane::AudioCenterInterface;
using wordvane::platform::AudioOutput;

namespace {

// Appends the lowest bytes of the value, least significant first, as RIFF files need them whatever
// the machine's byte order. With two bytes, 8000 (0x1F40) becomes 0x40, 0x1F.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// A mono 16-bit PCM file of the given length.
void WriteWav(const std::string& path, uint32_t rate, uint32_t frames)
{
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after its own field: 36 bytes of remaining header plus two
    // bytes per frame. For 4000 frames that is 8036 in a file of 8044 bytes.
    PutLe(wav, 36 + frames * 2, 4);
    for (char c : std::string("WAVEfmt ")) {
        wav.push_back(static_cast<uint8_t>(c));
    }
    // The format block in its fixed order: its length, 1 for PCM, one channel, the rate, bytes per
    // second, bytes per frame and bits per sample. Another sample width would change the last
    // three fields and the sizes computed from frames * 2.
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);
    PutLe(wav, 1, 2);
    PutLe(wav, rate, 4);
    PutLe(wav, rate * 2, 4);
    PutLe(wav, 2, 2);
    PutLe(wav, 16, 2);
    for (char c : std::string("data")) {
        wav.push_back(static_cast<uint8_t>(c));
    }
    PutLe(wav, frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        // A sawtooth from 0 to 19000 that stays within the range of signed 16-bit samples.
        PutLe(wav, (i % 20) * 1000, 2);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), file);
    std::fclose(file);
}

class AudioCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In the temporary folder the user chose (TMPDIR), not always /tmp.
        std::string folderPath = (std::filesystem::temp_directory_path() / "wordvane_bridge_XXXXXX").string();
        // mkdtemp replaces the six X in place and creates the folder, so it needs the string's
        // writable buffer, and the name may be used only afterwards.
        ASSERT_NE(mkdtemp(folderPath.data()), nullptr);
        const char* folder = folderPath.c_str();
        root_ = folder;
        ASSERT_EQ(mkdir((root_ + "/Sounds").c_str(), 0755), 0);
        WriteWav(root_ + "/Sounds/questionok.wav", 8000, 4000); // half a second
        // The callback reads now_ from the fixture each time, so a change in a test takes effect
        // at the next query.
        audio_ = AudioOutput::OpenSilent([this] { return now_; });
    }

    void TearDown() override
    {
        // rmdir removes only empty folders, so the order goes from the file outwards to the root.
        std::remove((root_ + "/Sounds/questionok.wav").c_str());
        rmdir((root_ + "/Sounds").c_str());
        rmdir(root_.c_str());
    }

    // The bridge gets a plain pointer to the output, which the fixture still owns. Without an
    // argument the callback is empty and the bridge has no window to minimise.
    std::unique_ptr<AudioCenterInterface> MakeBridge(std::function<void()> minimise = {})
    {
        AudioCenterInterface::Options options;
        options.resourcesRoot = root_;
        options.audio = audio_.get();
        options.minimiseWindow = std::move(minimise);
        return AudioCenterInterface::Create(std::move(options));
    }

    std::string root_;
    double now_ = 0;
    std::unique_ptr<AudioOutput> audio_;
};

} // namespace

TEST_F(AudioCenterTest, LoadsAndPlaysAnInterfaceSoundForItsLength)
{
    auto bridge = MakeBridge();
    ASSERT_NE(bridge, nullptr);
    int id = AudioCenterInterface::loadSound("questionok");
    ASSERT_NE(id, AudioCenterInterface::kInvalidSoundId);

    AudioCenterInterface::playSound(id, 0.4f);
    EXPECT_TRUE(AudioCenterInterface::AnySoundPlaying());
    // Paused time must not count. The sound lasts 0.5 s: 0.3 s before the pause and 0.15 s after
    // it make 0.45 s, still playing; another 0.1 s makes 0.55 s, finished. The 5 s in between
    // would have ended it long before.
    now_ += 0.3;
    AudioCenterInterface::pauseAll();
    EXPECT_FALSE(AudioCenterInterface::AnySoundPlaying());
    now_ += 5.0;
    AudioCenterInterface::resumeAll();
    now_ += 0.15;
    EXPECT_TRUE(AudioCenterInterface::AnySoundPlaying());
    now_ += 0.1;
    EXPECT_FALSE(AudioCenterInterface::AnySoundPlaying());

    AudioCenterInterface::playSound(id);
    AudioCenterInterface::stopAll();
    EXPECT_FALSE(AudioCenterInterface::AnySoundPlaying());

    AudioCenterInterface::unloadSound(id);
    AudioCenterInterface::playSound(id, 1.0f);
    EXPECT_FALSE(AudioCenterInterface::AnySoundPlaying());
}

TEST_F(AudioCenterTest, MissingSoundGivesAnInvalidIdAndStaysSilent)
{
    auto bridge = MakeBridge();
    int id = AudioCenterInterface::loadSound("levelok");
    EXPECT_EQ(id, AudioCenterInterface::kInvalidSoundId);
    AudioCenterInterface::playSound(id, 1.0f);
    EXPECT_FALSE(AudioCenterInterface::AnySoundPlaying());
}

TEST_F(AudioCenterTest, OnlyOneBridgeExistsAtATime)
{
    auto first = MakeBridge();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AudioCenterInterface::Instance(), first.get());
    // A failed second creation gives null and must leave the first bridge registered, which the
    // next line checks.
    EXPECT_EQ(MakeBridge(), nullptr);
    EXPECT_EQ(AudioCenterInterface::Instance(), first.get());
    first.reset();
    EXPECT_EQ(AudioCenterInterface::Instance(), nullptr);
    // Without a bridge every operation is harmless.
    EXPECT_EQ(AudioCenterInterface::loadSound("questionok"), AudioCenterInterface::kInvalidSoundId);
    AudioCenterInterface::playSound(1, 1.0f);
    AudioCenterInterface::stopAll();
    EXPECT_FALSE(AudioCenterInterface::TaskToBack());
    auto again = MakeBridge();
    EXPECT_NE(again, nullptr);
}

TEST_F(AudioCenterTest, DeviceServicesOfTheDesktop)
{
    int minimised = 0;
    {
        auto bridge = MakeBridge([&minimised] { ++minimised; });
        EXPECT_TRUE(AudioCenterInterface::TaskToBack());
        EXPECT_EQ(minimised, 1);
        EXPECT_EQ(AudioCenterInterface::GetAutorotateSettings(), 1);
        EXPECT_EQ(AudioCenterInterface::GetAppID(), "com.FernquillGames.WordvaneMulti");
    }
    // The inner block has destroyed the first bridge by now. Otherwise Create would return null
    // here, as only one may exist.
    AudioCenterInterface::Options options;
    options.appId = "org.example.Other";
    auto bridge = AudioCenterInterface::Create(options);
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(AudioCenterInterface::GetAppID(), "org.example.Other");
    // No window callback: nothing to minimise, and the app goes on.
    EXPECT_FALSE(AudioCenterInterface::TaskToBack());
    // With neither a resources folder nor an audio output from the host, sounds are simply absent.
    EXPECT_EQ(AudioCenterInterface::loadSound("questionok"), AudioCenterInterface::kInvalidSoundId);
}
