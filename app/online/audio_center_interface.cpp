/*
 * Routes static sound and window calls to a single bridge object through a file-local pointer. The
 * constructor opens the sound pool and registers the object, and the destructor clears the
 * pointer; outside that span the calls do nothing or return a fallback. Sounds are loaded first,
 * and the id from loadSound is what playSound and unloadSound take.
 */
#include "online/audio_center_interface.h"

#include "platform/audio_output.h"

#include <algorithm>

namespace wordvane {

namespace {
AudioCenterInterface* instance = nullptr;
} // namespace

std::unique_ptr<AudioCenterInterface> AudioCenterInterface::Create(Options options)
{
    if (instance != nullptr) {
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used here.
    return std::unique_ptr<AudioCenterInterface>(new AudioCenterInterface(std::move(options)));
}

AudioCenterInterface* AudioCenterInterface::Instance()
{
    return instance;
}

AudioCenterInterface::AudioCenterInterface(Options options)
    : options_(std::move(options))
{
    platform::AudioOutput* audio = options_.audio;
    if (audio == nullptr) {
        // Held in a member declared before pool_, so the pool is destroyed before its output.
        ownAudio_ = platform::AudioOutput::OpenSilent();
        audio = ownAudio_.get();
    }
    pool_ = audio->CreateSoundPool(kMaxStreams);
    // Set last, so the static calls cannot reach a bridge whose pool is not yet assigned.
    instance = this;
}

AudioCenterInterface::~AudioCenterInterface()
{
    if (instance == this) {
        instance = nullptr;
    }
}

int AudioCenterInterface::loadSound(const std::string& soundName)
{
    if (instance == nullptr) {
        return kInvalidSoundId;
    }
    std::string path = instance->options_.resourcesRoot;
    // Roots "res" and "res/" both lead to "res/Sounds/"; an empty root gives a relative path.
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += "Sounds/" + soundName + ".wav";
    // A missing or unreadable file leaves that sound silent.
    return instance->pool_->Load(platform::LoadWavClip(path));
}

void AudioCenterInterface::unloadSound(int soundId)
{
    if (instance != nullptr) {
        instance->pool_->Unload(soundId);
    }
}

void AudioCenterInterface::playSound(int soundId, float volume)
{
    if (instance != nullptr) {
        instance->pool_->Play(soundId, std::clamp(volume, 0.0f, 1.0f));
    }
}

void AudioCenterInterface::pauseAll()
{
    if (instance != nullptr) {
        instance->pool_->PauseAll();
    }
}

void AudioCenterInterface::resumeAll()
{
    if (instance != nullptr) {
        instance->pool_->ResumeAll();
    }
}

void AudioCenterInterface::stopAll()
{
    if (instance != nullptr) {
        instance->pool_->StopAll();
    }
}

bool AudioCenterInterface::TaskToBack()
{
    // Calling an empty std::function would throw, hence the second test.
    if (instance == nullptr || !instance->options_.minimiseWindow) {
        return false;
    }
    instance->options_.minimiseWindow();
    return true;
}

int AudioCenterInterface::GetAutorotateSettings()
{
    return 1;
}

std::string AudioCenterInterface::GetAppID()
{
    return instance != nullptr ? instance->options_.appId : std::string(kDefaultAppId);
}

bool AudioCenterInterface::AnySoundPlaying()
{
    return instance != nullptr && instance->pool_->IsAnyPlaying();
}

} // namespace wordvane
