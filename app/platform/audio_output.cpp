#include "platform/audio_output.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <thread>

namespace wordvane::platform {

namespace detail {

constexpr int kAllowedChanges = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE;

// Every playing clip of every output, mixed in one place. With a device, the device's callback moves
// the clips on; without one, they move on by the time the clock says has passed.
class Mixer {
public:
    explicit Mixer(AudioOutput::TimeSource clock)
        : clock_(std::move(clock))
    {
        if (!clock_) {
            clock_ = [] {
                using namespace std::chrono;
                return duration<double>(steady_clock::now().time_since_epoch()).count();
            };
        }
        lastTime_ = clock_();
    }

    ~Mixer()
    {
        if (!keeper_.joinable()) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        keeperWake_.notify_one();
        keeper_.join();
        // Closing waits for a running callback, so nothing touches this object afterwards.
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Called once, before the device is unpaused, so the callback only ever sees a complete setup.
    // `want` is what the device was opened with, to open it again after a silence.
    void AttachDevice(SDL_AudioDeviceID device, const SDL_AudioSpec& want, int rate, int channels,
        std::chrono::milliseconds silenceBeforeClose)
    {
        hasDevice_ = true;
        silenceBeforeClose_ = silenceBeforeClose;
        device_ = device;
        want_ = want;
        want_.userdata = this;
        deviceRate_ = rate;
        deviceChannels_ = channels;
        keeper_ = std::thread([this] { KeepDevice(); });
    }

    // Whether the device is open and playing now (it is closed while nothing sounds).
    bool DeviceOpen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return device_ != 0;
    }

    // The host takes the mix itself instead of a device; the clips then move on by what it takes.
    void AttachPull(int rate, int channels)
    {
        pulled_ = true;
        deviceRate_ = rate;
        deviceChannels_ = channels;
    }

    void Pull(float* out, int frames)
    {
        std::fill(out, out + static_cast<size_t>(frames) * static_cast<size_t>(deviceChannels_), 0.0f);
        if (!pulled_) {
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        MixLocked(out, frames);
    }

    bool HasDevice() const { return hasDevice_; }

    static void Callback(void* self, Uint8* stream, int length)
    {
        auto* mixer = static_cast<Mixer*>(self);
        auto* out = reinterpret_cast<float*>(stream);
        int samples = length / static_cast<int>(sizeof(float));
        std::fill(out, out + samples, 0.0f);
        std::lock_guard<std::mutex> lock(mixer->mutex_);
        if (mixer->device_ == 0) {
            return; // the device is being closed
        }
        mixer->MixLocked(out, samples / std::max(1, mixer->deviceChannels_));
    }

    uint32_t NewGroup()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return nextGroup_++;
    }

    int Start(uint32_t group, AudioClipPtr clip, float volume, int maxInGroup)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        AdvanceLocked();
        if (maxInGroup > 0) {
            int inGroup = static_cast<int>(std::count_if(instances_.begin(), instances_.end(),
                [group](const Instance& i) { return i.group == group; }));
            if (inGroup >= maxInGroup) {
                // Instances are kept in start order: the first of the group is its oldest.
                auto oldest = std::find_if(instances_.begin(), instances_.end(),
                    [group](const Instance& i) { return i.group == group; });
                instances_.erase(oldest);
            }
        }
        int stream = nextStream_++;
        if (nextStream_ <= 0) {
            nextStream_ = 1;
        }
        // A clip without a rate would never end; one without frames ends at once.
        if (clip->Frames() > 0 && clip->sampleRate > 0) {
            instances_.push_back(
                Instance {group, stream, std::move(clip), 0.0, std::clamp(volume, 0.0f, 1.0f), false});
            WakeDeviceLocked();
        }
        return stream;
    }

    void SetPaused(uint32_t group, bool paused)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        AdvanceLocked();
        for (Instance& instance : instances_) {
            if (instance.group == group) {
                instance.paused = paused;
            }
        }
        if (!paused) {
            WakeDeviceLocked();
        }
    }

    // Stopping leaves the clock alone: removing sounds needs no time, the others catch up at the next
    // call, and voices and pools are released when the host that owns the clock may be gone.
    void Stop(uint32_t group)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(instances_, [group](const Instance& i) { return i.group == group; });
    }

    void StopClip(uint32_t group, const AudioClip* clip)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(instances_,
            [group, clip](const Instance& i) { return i.group == group && i.clip.get() == clip; });
    }

    bool IsPlaying(uint32_t group)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        AdvanceLocked();
        return std::any_of(instances_.begin(), instances_.end(),
            [group](const Instance& i) { return i.group == group && !i.paused; });
    }

private:
    struct Instance {
        uint32_t group;
        int stream;
        AudioClipPtr clip;
        double position; // in the clip's frames
        float volume;
        bool paused;
    };

    // The silent sink: every clip that is not paused moves on by the clock's elapsed time.
    void AdvanceLocked()
    {
        if (hasDevice_ || pulled_) {
            return;
        }
        double now = clock_();
        double elapsed = std::max(0.0, now - lastTime_);
        lastTime_ = now;
        if (elapsed == 0.0) {
            return;
        }
        for (Instance& instance : instances_) {
            if (!instance.paused) {
                instance.position += elapsed * instance.clip->sampleRate;
            }
        }
        // The clock moves in fixed float steps; without the tolerance their sum may stop a hair short.
        std::erase_if(instances_,
            [](const Instance& i) { return i.position + 1e-3 >= static_cast<double>(i.clip->Frames()); });
    }

    void MixLocked(float* out, int frames)
    {
        for (Instance& instance : instances_) {
            if (instance.paused) {
                continue;
            }
            const AudioClip& clip = *instance.clip;
            const int64_t clipFrames = clip.Frames();
            const double step = static_cast<double>(clip.sampleRate) / deviceRate_;
            for (int frame = 0; frame < frames && instance.position < static_cast<double>(clipFrames);
                 ++frame) {
                auto index = static_cast<int64_t>(instance.position);
                double fraction = instance.position - static_cast<double>(index);
                int64_t next = std::min(index + 1, clipFrames - 1);
                for (int channel = 0; channel < deviceChannels_; ++channel) {
                    // Mono clips feed every speaker; wider clips map channel by channel.
                    int source = clip.channels == 1 ? 0 : channel % clip.channels;
                    float a = clip.samples[static_cast<size_t>(index * clip.channels + source)];
                    float b = clip.samples[static_cast<size_t>(next * clip.channels + source)];
                    out[frame * deviceChannels_ + channel]
                        += instance.volume * static_cast<float>(a + (b - a) * fraction);
                }
                instance.position += step;
            }
        }
        std::erase_if(instances_,
            [](const Instance& i) { return i.position >= static_cast<double>(i.clip->Frames()); });
        for (int i = 0; i < frames * deviceChannels_; ++i) {
            out[i] = std::clamp(out[i], -1.0f, 1.0f);
        }
    }

    bool SoundingLocked() const
    {
        return std::any_of(instances_.begin(), instances_.end(), [](const Instance& i) { return !i.paused; });
    }

    // A clip that is to sound needs the device open: the keeper opens it (off the frame's thread, as
    // opening may take a while), and the clip starts from its beginning once the device runs.
    void WakeDeviceLocked()
    {
        soundedSinceLook_ = true;
        if (hasDevice_ && device_ == 0) {
            keeperWake_.notify_one();
        }
    }

    // An open device runs its own thread, which wakes for every buffer and plays silence even while
    // paused; so a device that has had nothing to play for a while is closed, and opened again when a
    // clip is to sound. While it is closed nothing wakes here.
    void KeepDevice()
    {
        constexpr int kSilentLooks = 4;
        const auto kLook = std::max(silenceBeforeClose_ / kSilentLooks, std::chrono::milliseconds(1));
        int silentLooks = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (device_ != 0) {
                // A short clip may have come and gone between two looks.
                silentLooks = SoundingLocked() || soundedSinceLook_ ? 0 : silentLooks + 1;
                soundedSinceLook_ = false;
                if (silentLooks < kSilentLooks) {
                    keeperWake_.wait_for(lock, kLook, [this] { return quit_; });
                    continue;
                }
                silentLooks = 0;
                // From here the callback mixes nothing: a clip started meanwhile waits for the next device.
                SDL_AudioDeviceID closing = device_;
                device_ = 0;
                // Not under the lock: closing waits for the device's thread, whose callback takes it.
                lock.unlock();
                SDL_CloseAudioDevice(closing);
                lock.lock();
                continue;
            }
            if (!SoundingLocked()) {
                keeperWake_.wait(lock, [this] { return quit_ || SoundingLocked(); });
                continue;
            }
            lock.unlock();
            SDL_AudioSpec have {};
            SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want_, &have, kAllowedChanges);
            if (device != 0 && (have.format != AUDIO_F32SYS || have.channels == 0 || have.freq <= 0)) {
                SDL_CloseAudioDevice(device);
                device = 0;
            }
            const std::string why = device == 0 ? SDL_GetError() : "";
            lock.lock();
            if (device == 0) {
                // The device went away: the clips move on by the clock, as without one.
                hasDevice_ = false;
                lastTime_ = clock_();
                std::fprintf(stderr, "wordvane: the audio device could not be opened again (%s); sound stays silent\n",
                    why.c_str());
                break;
            }
            // A new device starts paused, so its first callback sees this setup complete.
            device_ = device;
            deviceRate_ = have.freq;
            deviceChannels_ = have.channels;
            silentLooks = 0;
            lock.unlock();
            SDL_PauseAudioDevice(device, 0);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::chrono::milliseconds silenceBeforeClose_ = AudioOutput::kSilenceBeforeClose;
    AudioOutput::TimeSource clock_;
    double lastTime_ = 0;
    // Set once a device was opened (HasDevice reads it unlocked); the device itself (device_) is
    // closed while nothing sounds.
    std::atomic<bool> hasDevice_ {false};
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec want_ {};
    std::thread keeper_;
    std::condition_variable keeperWake_;
    bool soundedSinceLook_ = false;
    bool quit_ = false;
    bool pulled_ = false;
    int deviceRate_ = 48000;
    int deviceChannels_ = 2;
    uint32_t nextGroup_ = 1;
    int nextStream_ = 1;
    std::vector<Instance> instances_;
};

} // namespace detail

// --- Clips ---

AudioClipPtr MakeAudioClip(std::string name, DecodedAudio audio)
{
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->channels = audio.channels;
    clip->sampleRate = audio.sampleRate;
    clip->samples = std::move(audio.samples);
    return clip;
}

AudioClipPtr LoadWavClip(const std::string& path)
{
    SDL_AudioSpec wavFormat {};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(path.c_str(), &wavFormat, &data, &length) == nullptr) {
        return nullptr;
    }
    std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> wav(data, SDL_FreeWAV);
    if (wavFormat.channels == 0 || wavFormat.freq <= 0) {
        return nullptr;
    }
    SDL_AudioCVT convert;
    if (SDL_BuildAudioCVT(
            &convert, wavFormat.format, wavFormat.channels, wavFormat.freq, AUDIO_F32SYS, wavFormat.channels, wavFormat.freq)
        < 0) {
        return nullptr;
    }
    std::vector<Uint8> buffer(
        static_cast<size_t>(length) * static_cast<size_t>(std::max(1, convert.len_mult)));
    std::memcpy(buffer.data(), data, length);
    convert.buf = buffer.data();
    convert.len = static_cast<int>(length);
    if (convert.needed != 0 && SDL_ConvertAudio(&convert) != 0) {
        return nullptr;
    }
    size_t converted = convert.needed != 0 ? static_cast<size_t>(convert.len_cvt) : length;
    auto clip = std::make_shared<AudioClip>();
    clip->name = path;
    clip->channels = wavFormat.channels;
    clip->sampleRate = wavFormat.freq;
    size_t samples = converted / sizeof(float);
    samples -= samples % static_cast<size_t>(wavFormat.channels);
    clip->samples.resize(samples);
    std::memcpy(clip->samples.data(), buffer.data(), samples * sizeof(float));
    return clip;
}

// --- Output ---

AudioOutput::AudioOutput(std::shared_ptr<detail::Mixer> mixer)
    : mixer_(std::move(mixer))
{
}

AudioOutput::~AudioOutput() = default;

std::unique_ptr<AudioOutput> AudioOutput::OpenSilent(TimeSource clock)
{
    return std::unique_ptr<AudioOutput>(new AudioOutput(std::make_shared<detail::Mixer>(std::move(clock))));
}

namespace {

// ALSA's own error hook. Its default prints every failed probe of a missing card ("ALSA lib
// confmisc.c: cannot find card '0'", ...) on stderr; the failure itself still reaches SDL's error,
// which the app reports in one line.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaNoise()
{
    // The same library SDL loads on demand; linking it would make ALSA a hard dependency.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) {
        return;
    }
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(&QuietAlsa);
    }
    // Kept loaded: the handler must stay in place while SDL uses the library.
}

} // namespace

std::unique_ptr<AudioOutput> AudioOutput::Open(TimeSource clock, std::chrono::milliseconds silenceBeforeClose)
{
    SilenceAlsaNoise();
    auto fallBack = [&clock](const char* why) {
        static std::atomic<bool> warned {false};
        if (!warned.exchange(true)) {
            std::fprintf(stderr, "wordvane: no audio device (%s); sound stays silent\n", why);
        }
        return OpenSilent(std::move(clock));
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return fallBack(SDL_GetError());
    }
    auto mixer = std::make_shared<detail::Mixer>(clock);
    SDL_AudioSpec want {};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &detail::Mixer::Callback;
    want.userdata = mixer.get();
    SDL_AudioSpec have {};
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, detail::kAllowedChanges);
    if (device == 0 || have.format != AUDIO_F32SYS || have.channels == 0 || have.freq <= 0) {
        std::string why = device == 0 ? SDL_GetError() : "unusable format";
        if (device != 0) {
            SDL_CloseAudioDevice(device);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fallBack(why.c_str());
    }
    mixer->AttachDevice(device, want, have.freq, have.channels, silenceBeforeClose);
    SDL_PauseAudioDevice(device, 0);
    return std::unique_ptr<AudioOutput>(new AudioOutput(std::move(mixer)));
}

std::unique_ptr<AudioOutput> AudioOutput::OpenPulled(int sampleRate, int channels)
{
    auto mixer = std::make_shared<detail::Mixer>(TimeSource {});
    mixer->AttachPull(std::max(1, sampleRate), std::clamp(channels, 1, 8));
    return std::unique_ptr<AudioOutput>(new AudioOutput(std::move(mixer)));
}

void AudioOutput::Pull(float* out, int frames)
{
    if (out != nullptr && frames > 0) {
        mixer_->Pull(out, frames);
    }
}

bool AudioOutput::HasDevice() const
{
    return mixer_->HasDevice();
}

bool AudioOutput::DeviceOpen() const
{
    return mixer_->DeviceOpen();
}

std::unique_ptr<VoiceOutput> AudioOutput::CreateVoice()
{
    return std::make_unique<VoiceOutput>(mixer_);
}

std::unique_ptr<SoundPool> AudioOutput::CreateSoundPool(int maxStreams)
{
    return std::make_unique<SoundPool>(mixer_, maxStreams);
}

// --- Voice ---

VoiceOutput::VoiceOutput(std::shared_ptr<detail::Mixer> mixer)
    : mixer_(std::move(mixer))
    , group_(mixer_->NewGroup())
{
}

VoiceOutput::~VoiceOutput()
{
    mixer_->Stop(group_);
}

void VoiceOutput::PlayOneShot(AudioClipPtr clip, float volume)
{
    if (clip) {
        mixer_->Start(group_, std::move(clip), volume, 0);
    }
}

void VoiceOutput::Pause()
{
    mixer_->SetPaused(group_, true);
}
void VoiceOutput::Resume()
{
    mixer_->SetPaused(group_, false);
}
void VoiceOutput::Stop()
{
    mixer_->Stop(group_);
}
bool VoiceOutput::IsPlaying() const
{
    return mixer_->IsPlaying(group_);
}

// --- Sound pool ---

SoundPool::SoundPool(std::shared_ptr<detail::Mixer> mixer, int maxStreams)
    : mixer_(std::move(mixer))
    , group_(mixer_->NewGroup())
    , maxStreams_(std::max(1, maxStreams))
{
}

SoundPool::~SoundPool()
{
    mixer_->Stop(group_);
}

int SoundPool::Load(AudioClipPtr clip)
{
    if (!clip) {
        return kInvalidId;
    }
    int id = nextSoundId_++;
    sounds_.emplace_back(id, std::move(clip));
    return id;
}

void SoundPool::Unload(int soundId)
{
    auto found = std::find_if(
        sounds_.begin(), sounds_.end(), [soundId](const auto& s) { return s.first == soundId; });
    if (found != sounds_.end()) {
        mixer_->StopClip(group_, found->second.get());
        sounds_.erase(found);
    }
}

int SoundPool::Play(int soundId, float volume)
{
    auto found = std::find_if(
        sounds_.begin(), sounds_.end(), [soundId](const auto& s) { return s.first == soundId; });
    if (found == sounds_.end()) {
        return kInvalidId;
    }
    return mixer_->Start(group_, found->second, volume, maxStreams_);
}

void SoundPool::PauseAll()
{
    mixer_->SetPaused(group_, true);
}
void SoundPool::ResumeAll()
{
    mixer_->SetPaused(group_, false);
}
void SoundPool::StopAll()
{
    mixer_->Stop(group_);
}
bool SoundPool::IsAnyPlaying() const
{
    return mixer_->IsPlaying(group_);
}

} // namespace wordvane::platform
