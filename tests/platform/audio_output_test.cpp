/*
 * Checks what moves a clip on in each kind of audio output: a silent sink reads a time source, a
 * pulled output advances by the frames asked of it, and a device plays in real time through SDL's
 * dummy driver. Clips built by Tone and Constant go to a voice or into a sound pool, and IsPlaying
 * and IsAnyPlaying tell whether they still sound. The silent tests move their clock by hand and so
 * need no sleeping. The device tests do wait, and they need SDL_AUDIODRIVER set before the output
 * is opened.
 */
#include "platform/audio_output.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using wordvane::platform::AudioClip;
using wordvane::platform::AudioClipPtr;
using wordvane::platform::AudioOutput;
using wordvane::platform::LoadWavClip;
using wordvane::platform::SoundPool;

namespace {

// The host's manual clock, as the headless app keeps it.
struct ManualClock {
    double now = 100.0;
    AudioOutput::TimeSource Source()
    {
        // The lambda holds a pointer to this clock, so a change to `now` is seen at the next read,
        // and the clock must stay in place for as long as the source may be called.
        return [this] { return now; };
    }
};

AudioClipPtr Tone(double seconds, int rate = 8000, int channels = 1)
{
    auto clip = std::make_shared<AudioClip>();
    clip->channels = channels;
    clip->sampleRate = rate;
    // A frame is one sample per channel, so 1.0 s of stereo at 22050 Hz gives 22050 frames and
    // 44100 samples. The cast drops any fraction of a frame.
    auto frames = static_cast<size_t>(seconds * rate);
    clip->samples.resize(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < clip->samples.size(); ++i) {
        clip->samples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.1f);
    }
    return clip;
}

// Appends the low `bytes` bytes of `value`, lowest first, whatever the machine's own byte order:
// 22050 (0x5622) in 4 bytes becomes 22 56 00 00. `bytes` must not exceed 4, since shifting a
// 32-bit value by 32 is undefined.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

} // namespace

TEST(AudioOutput, SilentVoicePlaysForTheClipsDurationThenStops)
{
    ManualClock clock;
    auto output = AudioOutput::OpenSilent(clock.Source());
    EXPECT_FALSE(output->HasDevice());
    auto voice = output->CreateVoice();
    EXPECT_FALSE(voice->IsPlaying());

    voice->PlayOneShot(Tone(1.5), 0.6f);
    // Frames advance the clock by a fixed step; the voice sounds for exactly 1.5 s of it.
    int framesPlaying = 0;
    // The voice still sounds when asked at 0.0, 0.1 and so on up to 1.4 s, which makes 15 frames.
    // The limit of 200 turns a voice that doesn't end into a failed count instead of a hang.
    for (int frame = 0; frame < 200 && voice->IsPlaying(); ++frame) {
        ++framesPlaying;
        clock.now += 0.1;
    }
    EXPECT_EQ(framesPlaying, 15);
    EXPECT_FALSE(voice->IsPlaying());
}

TEST(AudioOutput, PauseKeepsTheRemainingTime)
{
    ManualClock clock;
    auto output = AudioOutput::OpenSilent(clock.Source());
    auto voice = output->CreateVoice();
    voice->PlayOneShot(Tone(1.0), 1.0f);
    clock.now += 0.4;
    voice->Pause();
    EXPECT_FALSE(voice->IsPlaying());
    // A long menu visit does not use up the clip.
    clock.now += 30.0;
    EXPECT_FALSE(voice->IsPlaying());
    voice->Resume();
    EXPECT_TRUE(voice->IsPlaying());
    // With the 0.4 s before the pause this makes 0.95 s of the 1.0 s clip; the 0.1 s after it
    // passes the end.
    clock.now += 0.55;
    EXPECT_TRUE(voice->IsPlaying());
    clock.now += 0.1;
    EXPECT_FALSE(voice->IsPlaying());
}

TEST(AudioOutput, StopEndsAtOnceAndZeroVolumeStillTakesItsTime)
{
    ManualClock clock;
    auto output = AudioOutput::OpenSilent(clock.Source());
    auto voice = output->CreateVoice();
    voice->PlayOneShot(Tone(2.0), 0.0f);
    clock.now += 1.0;
    EXPECT_TRUE(voice->IsPlaying());
    voice->Stop();
    EXPECT_FALSE(voice->IsPlaying());
    // Resuming after a stop brings nothing back.
    voice->Resume();
    EXPECT_FALSE(voice->IsPlaying());
    // Nothing to play is harmless.
    voice->PlayOneShot(nullptr, 1.0f);
    voice->PlayOneShot(std::make_shared<AudioClip>(), 1.0f);
    EXPECT_FALSE(voice->IsPlaying());
}

TEST(AudioOutput, PoolPausesResumesAndStopsAllOfItsSoundsOnly)
{
    ManualClock clock;
    auto output = AudioOutput::OpenSilent(clock.Source());
    auto pool = output->CreateSoundPool(5);
    auto voice = output->CreateVoice();
    int shortSound = pool->Load(Tone(0.3));
    int longSound = pool->Load(Tone(1.0, 22050, 2));
    ASSERT_NE(shortSound, SoundPool::kInvalidId);
    ASSERT_NE(longSound, shortSound);
    EXPECT_EQ(pool->Load(nullptr), SoundPool::kInvalidId);
    // Load did not hand out 999, so Play must refuse it with the same invalid id that Load gives
    // for a null clip.
    EXPECT_EQ(pool->Play(999, 1.0f), SoundPool::kInvalidId);

    voice->PlayOneShot(Tone(20.0), 1.0f);
    EXPECT_NE(pool->Play(shortSound, 0.4f), SoundPool::kInvalidId);
    EXPECT_NE(pool->Play(longSound, 0.4f), SoundPool::kInvalidId);
    // At the pause the short sound has 0.1 s left and the long one 0.8 s. The voice is not part of
    // the pool, so its 20 s run on through the pause and StopAll.
    clock.now += 0.2;
    pool->PauseAll();
    EXPECT_FALSE(pool->IsAnyPlaying());
    EXPECT_TRUE(voice->IsPlaying());
    clock.now += 10.0;
    pool->ResumeAll();
    EXPECT_TRUE(pool->IsAnyPlaying());
    clock.now += 0.5; // the short one has ended, the long one has 0.3 s left
    EXPECT_TRUE(pool->IsAnyPlaying());
    pool->StopAll();
    EXPECT_FALSE(pool->IsAnyPlaying());
    EXPECT_TRUE(voice->IsPlaying());

    pool->Play(longSound, 1.0f);
    // Unloading ends the stream that is still playing the sound and retires its id, so the later
    // Play is refused.
    pool->Unload(longSound);
    EXPECT_FALSE(pool->IsAnyPlaying());
    EXPECT_EQ(pool->Play(longSound, 1.0f), SoundPool::kInvalidId);
}

TEST(AudioOutput, PoolKeepsAtMostItsStreamCount)
{
    ManualClock clock;
    auto output = AudioOutput::OpenSilent(clock.Source());
    auto pool = output->CreateSoundPool(2);
    int longSound = pool->Load(Tone(1.0));
    int shortSound = pool->Load(Tone(0.2));
    pool->Play(longSound, 1.0f);
    pool->Play(shortSound, 1.0f);
    pool->Play(shortSound, 1.0f); // pushes out the long one, the oldest
    // Both short sounds are over after 0.3 s. Had the long one kept its stream, it would still
    // have 0.7 s to go and the pool would report it as playing.
    clock.now += 0.3;
    EXPECT_FALSE(pool->IsAnyPlaying());
}

TEST(AudioOutput, ReadsPcmAndFloatWavFiles)
{
    // In the temporary folder the user chose (TMPDIR), not always /tmp.
    std::string folderPath = (std::filesystem::temp_directory_path() / "wordvane_wav_XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs the string's own writable
    // buffer. The pointer taken next stays valid because folderPath is not changed again.
    ASSERT_NE(mkdtemp(folderPath.data()), nullptr);
    const char* folder = folderPath.c_str();
    struct Case {
        uint16_t format; // 1 PCM, 3 float
        uint16_t bits;
        uint16_t channels;
        uint32_t rate;
        uint32_t frames;
    };
    const Case cases[] = {{1, 16, 1, 22050, 2205}, {1, 16, 2, 44100, 1000}, {3, 32, 1, 16000, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        std::vector<uint8_t> body;
        for (uint32_t i = 0; i < c.frames * c.channels; ++i) {
            // Alternating by sample puts 0.5 in the left channel and -0.25 in the right for
            // stereo, and in turn along the frames for mono. Either way the first two samples read
            // back are 0.5 and -0.25.
            float value = (i % 2 == 0) ? 0.5f : -0.25f;
            if (c.format == 1) {
                // 0.5 becomes 16383 and -0.25 becomes -8191, both cut towards zero, which is why
                // the values read back are compared with a tolerance of 0.001. The casts through
                // int16_t and uint16_t keep the sign in the two bytes written.
                PutLe(body, static_cast<uint16_t>(static_cast<int16_t>(value * 32767)), 2);
            } else {
                uint32_t bits = 0;
                // Copies the float's bit pattern; a cast would convert the number instead. 0.5f is
                // 0x3F000000 and goes out as 00 00 00 3F.
                std::memcpy(&bits, &value, 4);
                PutLe(body, bits, 4);
            }
        }
        // Bytes per frame: 2 for 16-bit mono, 4 for 16-bit stereo and for 32-bit float mono.
        // Multiplied by the rate it also gives the bytes per second written below.
        uint16_t blockAlign = static_cast<uint16_t>(c.channels * c.bits / 8);
        std::vector<uint8_t> wav = {'R', 'I', 'F', 'F'};
        // The RIFF size leaves out its own 8 leading bytes, so the 44-byte header counts as 36.
        // The first case has 4410 bytes of samples and stores 4446.
        PutLe(wav, static_cast<uint32_t>(36 + body.size()), 4);
        for (char ch : std::string("WAVEfmt ")) {
            wav.push_back(static_cast<uint8_t>(ch));
        }
        PutLe(wav, 16, 4);
        PutLe(wav, c.format, 2);
        PutLe(wav, c.channels, 2);
        PutLe(wav, c.rate, 4);
        PutLe(wav, c.rate * blockAlign, 4);
        PutLe(wav, blockAlign, 2);
        PutLe(wav, c.bits, 2);
        for (char ch : std::string("data")) {
            wav.push_back(static_cast<uint8_t>(ch));
        }
        PutLe(wav, static_cast<uint32_t>(body.size()), 4);
        wav.insert(wav.end(), body.begin(), body.end());

        std::string path = std::string(folder) + "/sound.wav";
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(wav.data(), 1, wav.size(), file);
        // Closing flushes the buffered bytes, so it has to come before LoadWavClip opens the same
        // path.
        std::fclose(file);

        AudioClipPtr clip = LoadWavClip(path);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->channels, c.channels);
        EXPECT_EQ(clip->sampleRate, static_cast<int>(c.rate));
        EXPECT_EQ(clip->Frames(), static_cast<int64_t>(c.frames));
        EXPECT_NEAR(clip->samples[0], 0.5f, 0.001f);
        EXPECT_NEAR(clip->samples[1], -0.25f, 0.001f);
        std::remove(path.c_str());
    }
    EXPECT_EQ(LoadWavClip(std::string(folder) + "/missing.wav"), nullptr);
    std::string junk = std::string(folder) + "/junk.wav";
    FILE* file = std::fopen(junk.c_str(), "wb");
    std::fputs("not a wave file at all", file);
    std::fclose(file);
    EXPECT_EQ(LoadWavClip(junk), nullptr);
    std::remove(junk.c_str());
    // rmdir removes only an empty folder, so the sound and junk files have to be deleted first.
    rmdir(folder);
}

// SDL's dummy driver consumes samples in real time without a sound card, so the device path runs
// for real: the mixer's callback moves the clip on until it ends.
TEST(AudioOutput, DeviceOutputPlaysAClipToItsEnd)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto output = AudioOutput::Open();
    ASSERT_TRUE(output->HasDevice());
    auto voice = output->CreateVoice();
    voice->PlayOneShot(Tone(0.2, 22050, 2), 0.5f);
    EXPECT_TRUE(voice->IsPlaying());
    auto start = std::chrono::steady_clock::now();
    // The clip lasts 0.2 s; the 5 s limit lets a stalled device fail the check below instead of
    // hanging the test.
    while (voice->IsPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(voice->IsPlaying());
    unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioOutput, MissingDeviceFallsBackToTheSilentSink)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ManualClock clock;
    auto output = AudioOutput::Open(clock.Source());
    // The variable matters while Open chooses its driver. It is cleared before the first ASSERT,
    // which could leave the test early and pass the bad name on to later tests.
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(output->HasDevice());
    auto voice = output->CreateVoice();
    voice->PlayOneShot(Tone(0.5), 1.0f);
    clock.now += 0.4;
    EXPECT_TRUE(voice->IsPlaying());
    clock.now += 0.2;
    EXPECT_FALSE(voice->IsPlaying());
}

namespace {

// Repeats one frame, with a value per channel, so the size of `frame` sets the channel count.
// Constant samples make the expected mix the same at every position, whatever the resampling does
// between samples.
AudioClipPtr Constant(int rate, int frames, std::vector<float> frame)
{
    auto clip = std::make_shared<AudioClip>();
    clip->channels = static_cast<int>(frame.size());
    clip->sampleRate = rate;
    for (int i = 0; i < frames; ++i) {
        clip->samples.insert(clip->samples.end(), frame.begin(), frame.end());
    }
    return clip;
}

} // namespace

TEST(AudioOutput, MixResamplesMapsChannelsAndAppliesVolume)
{
    auto output = AudioOutput::OpenPulled(16000, 2);
    auto voice = output->CreateVoice();
    auto pool = output->CreateSoundPool(5);
    // 800 frames at 8 kHz last 1600 output frames at 16 kHz.
    voice->PlayOneShot(Constant(8000, 800, {0.5f}), 0.5f);
    int stereo = pool->Load(Constant(16000, 400, {0.4f, -0.4f}));
    pool->Play(stereo, 1.0f);

    // The 9.0 filling would show in the sums if Pull added to the buffer or left it untouched.
    // Mono 0.5 at volume 0.5 reaches both sides as 0.25, and the stereo clip adds 0.4 on the left
    // and -0.4 on the right. These 400 frames use up the pool's clip and a quarter of the voice's
    // 1600.
    std::vector<float> out(2 * 2000, 9.0f);
    output->Pull(out.data(), 400);
    EXPECT_FLOAT_EQ(out[0], 0.25f + 0.4f);
    EXPECT_FLOAT_EQ(out[1], 0.25f - 0.4f);
    EXPECT_FALSE(pool->IsAnyPlaying());
    EXPECT_TRUE(voice->IsPlaying());

    // Paused, the voice gives silence and keeps its place.
    voice->Pause();
    output->Pull(out.data(), 1000);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1999], 0.0f);
    voice->Resume();
    // With the 400 frames pulled before the pause this makes 1599 of 1600, so the voice still has
    // one frame. The next pull of two frames gets that one, then silence from out[2] on.
    output->Pull(out.data(), 1199);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 1198 + 1], 0.25f);
    EXPECT_TRUE(voice->IsPlaying());
    output->Pull(out.data(), 2);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    EXPECT_FALSE(voice->IsPlaying());
}

TEST(AudioOutput, LoudOverlapsAreClipped)
{
    auto output = AudioOutput::OpenPulled(8000, 1);
    auto voice = output->CreateVoice();
    voice->PlayOneShot(Constant(8000, 10, {0.9f}), 1.0f);
    // The second one-shot sounds along with the first instead of replacing it: 0.9 + 0.9 = 1.8 is
    // held at 1.0, where a single clip would give 0.9.
    voice->PlayOneShot(Constant(8000, 10, {0.9f}), 1.0f);
    std::vector<float> out(4);
    output->Pull(out.data(), 4);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_TRUE(voice->IsPlaying());
}

TEST(AudioOutput, StoppingAndReleasingNeverReadTheClock)
{
    // The app's host (and its clock) may already be gone when the voices and pools are released.
    bool clockGone = false;
    int readsAfterGone = 0;
    double now = 100.0;
    auto output = AudioOutput::OpenSilent([&] {
        // Counts reads made while the flag is set, so the setup may read the clock freely and a
        // read during stop, unload or release shows up.
        readsAfterGone += clockGone ? 1 : 0;
        return now;
    });
    auto pool = output->CreateSoundPool(3);
    auto voice = output->CreateVoice();
    int sound = pool->Load(Tone(1.0));
    pool->Play(sound, 1.0f);
    voice->PlayOneShot(Tone(1.0), 1.0f);
    now += 0.4;
    clockGone = true;
    pool->Unload(sound);
    pool->StopAll();
    voice->Stop();
    pool.reset();
    voice.reset();
    EXPECT_EQ(readsAfterGone, 0);

    // Time that passed before a stop still counts for the sounds that go on.
    clockGone = false;
    auto other = output->CreateVoice();
    auto third = output->CreateVoice();
    other->PlayOneShot(Tone(1.0), 1.0f);
    third->PlayOneShot(Tone(1.0), 1.0f);
    now += 0.6;
    // Stopping one voice must not lose the 0.6 s already passed for the other. With the 0.45 s
    // that follow, `other` reaches 1.05 s and has ended; without the first part it would still be
    // playing.
    third->Stop();
    now += 0.45;
    EXPECT_FALSE(other->IsPlaying());
}

namespace {

// SDL's dummy driver stands in for a sound card: its device runs a thread at a real device's pace.
struct DummyAudioDriver {
    // A copy, because the pointer from getenv may no longer be valid once setenv changes the
    // variable. `had` tells a variable that was unset from one that was set but empty, so that the
    // destructor restores either state.
    std::string before;
    bool had = false;
    DummyAudioDriver()
    {
        if (const char* value = std::getenv("SDL_AUDIODRIVER")) {
            had = true;
            before = value;
        }
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~DummyAudioDriver()
    {
        if (had) {
            setenv("SDL_AUDIODRIVER", before.c_str(), 1);
        } else {
            unsetenv("SDL_AUDIODRIVER");
        }
    }
};

// Waits (generously: the machine may be busy) until `done`; returns whether it came.
template <typename Done> bool WaitFor(Done done, double seconds = 20)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tried before the deadline is looked at, so it is tested at least once. It
    // is called about every 20 ms and must be cheap and free of side effects.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

// A short silence span, so that the device closes and opens within a fraction of a second.
constexpr std::chrono::milliseconds kShortSilence {200};

TEST(AudioOutput, DeviceClosesWhileSilentAndOpensAgainForTheNextClip)
{
    // Declared before the output, so it is destroyed after it, and the variable is restored once
    // the output is gone.
    DummyAudioDriver driver;
    auto output = AudioOutput::Open({}, kShortSilence);
    ASSERT_TRUE(output->HasDevice()) << "SDL's dummy audio driver did not open";
    EXPECT_TRUE(output->DeviceOpen());
    ASSERT_TRUE(WaitFor([&] { return !output->DeviceOpen(); })) << "a silent device stayed open";
    // Closed for silence is not "no device": the app keeps its sound on.
    EXPECT_TRUE(output->HasDevice());

    auto voice = output->CreateVoice();
    voice->PlayOneShot(Tone(0.3), 1.0f);
    // The voice counts as playing from the moment of the call, without waiting for the device to
    // open.
    EXPECT_TRUE(voice->IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return output->DeviceOpen(); })) << "a clip to play did not open the device";
    // The clip moves on only by what the device plays, so its end shows that the device played it.
    EXPECT_TRUE(WaitFor([&] { return !voice->IsPlaying(); }));
    EXPECT_TRUE(WaitFor([&] { return !output->DeviceOpen(); })) << "the device stayed open after the clip";
}

TEST(AudioOutput, DeviceStaysOpenWhileAClipSoundsAndClosesWhenItIsPaused)
{
    DummyAudioDriver driver;
    auto output = AudioOutput::Open({}, kShortSilence);
    ASSERT_TRUE(output->HasDevice()) << "SDL's dummy audio driver did not open";
    auto voice = output->CreateVoice();
    // Far longer than the 600 ms watched below, so the clip can't end by itself and let the device
    // close for silence.
    voice->PlayOneShot(Tone(60), 1.0f);
    ASSERT_TRUE(WaitFor([&] { return output->DeviceOpen(); }));
    // Several times the silence after which a device is closed.
    auto until = std::chrono::steady_clock::now() + 3 * kShortSilence;
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(output->DeviceOpen()) << "the device closed under a sounding clip";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A paused clip needs no device; resuming it opens the device again.
    voice->Pause();
    ASSERT_TRUE(WaitFor([&] { return !output->DeviceOpen(); }));
    voice->Resume();
    EXPECT_TRUE(voice->IsPlaying());
    EXPECT_TRUE(WaitFor([&] { return output->DeviceOpen(); }));
    voice->Stop();
}
