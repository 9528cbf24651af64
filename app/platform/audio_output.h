#pragma once
// Audio output: clips of float samples mixed by our own mixer onto the SDL audio device, or onto a
// silent sink that keeps the same timing when there is no device (headless runs, tests, no sound card).

#include "platform/vorbis.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wordvane::platform {

// Samples fully in memory, interleaved by channel.
struct AudioClip {
    std::string name;
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples;

    int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
    double DurationSeconds() const
    {
        return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0;
    }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

AudioClipPtr MakeAudioClip(std::string name, DecodedAudio audio);

// Reads a WAV file (PCM of any width SDL reads, or float) into a clip; nothing when it cannot be read.
AudioClipPtr LoadWavClip(const std::string& path);

namespace detail {
class Mixer;
}

class VoiceOutput;
class SoundPool;

class AudioOutput {
public:
    // Seconds on the host's clock; the silent sink measures playing time on it. Without one, a
    // steady real-time clock is used.
    using TimeSource = std::function<double()>;

    // After this long without a sounding clip an open device is closed.
    static constexpr std::chrono::milliseconds kSilenceBeforeClose {2000};

    // Opens the default audio device. When there is none, falls back to the silent sink and says so
    // once on stderr; never fails.
    static std::unique_ptr<AudioOutput> Open(
        TimeSource clock = {}, std::chrono::milliseconds silenceBeforeClose = kSilenceBeforeClose);
    static std::unique_ptr<AudioOutput> OpenSilent(TimeSource clock = {});
    // An output whose mix the host pulls itself (`Pull`), e.g. to write it to a file or check it;
    // clips move on by the frames pulled.
    static std::unique_ptr<AudioOutput> OpenPulled(int sampleRate, int channels);

    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool HasDevice() const;
    // Whether the device is open now: it is closed after a short silence and opened again when a
    // clip is to sound, so an idle app wakes for no audio buffers.
    bool DeviceOpen() const;
    // For an output from OpenPulled: mixes the next `frames` frames (interleaved) into out.
    void Pull(float* out, int frames);

    std::unique_ptr<VoiceOutput> CreateVoice();
    std::unique_ptr<SoundPool> CreateSoundPool(int maxStreams);

private:
    explicit AudioOutput(std::shared_ptr<detail::Mixer> mixer);
    std::shared_ptr<detail::Mixer> mixer_;
};

// One output for the voices: plays clips once, overlapping if started while one sounds.
class VoiceOutput {
public:
    explicit VoiceOutput(std::shared_ptr<detail::Mixer> mixer);
    ~VoiceOutput();
    VoiceOutput(const VoiceOutput&) = delete;
    VoiceOutput& operator=(const VoiceOutput&) = delete;

    // volume 0 to 1; a volume of 0 still plays, silently, for the clip's duration.
    void PlayOneShot(AudioClipPtr clip, float volume);
    void Pause();
    void Resume();
    void Stop();
    // True while a clip sounds; false while paused.
    bool IsPlaying() const;

private:
    std::shared_ptr<detail::Mixer> mixer_;
    uint32_t group_;
};

// The interface sounds: loaded once, played by id, at most `maxStreams` at a time (the oldest stops).
class SoundPool {
public:
    SoundPool(std::shared_ptr<detail::Mixer> mixer, int maxStreams);
    ~SoundPool();
    SoundPool(const SoundPool&) = delete;
    SoundPool& operator=(const SoundPool&) = delete;

    static constexpr int kInvalidId = 0;

    // A sound id (1, 2, ...), or kInvalidId for a null clip.
    int Load(AudioClipPtr clip);
    void Unload(int soundId);
    // A stream id, or kInvalidId when the sound is not loaded.
    int Play(int soundId, float volume);
    void PauseAll();
    void ResumeAll();
    void StopAll();
    bool IsAnyPlaying() const;

private:
    std::shared_ptr<detail::Mixer> mixer_;
    uint32_t group_;
    int maxStreams_;
    int nextSoundId_ = 1;
    std::vector<std::pair<int, AudioClipPtr>> sounds_;
};

} // namespace wordvane::platform
