#pragma once
// The bridge to the device services: the interface sounds, sending the app to the background, the
// auto-rotation setting and the application identifier. One bridge exists; its operations are static
// and harmless while it does not exist.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/product_settings.h"

namespace wordvane {

namespace platform {
class AudioOutput;
class SoundPool;
} // namespace platform

inline constexpr std::string_view kDefaultAppId = platform::kDefaultApplicationId;

class AudioCenterInterface {
public:
    struct Options {
        // The app's resources folder; sounds are read from its "Sounds" folder.
        std::string resourcesRoot;
        // The application identifier setting.
        std::string appId = std::string(kDefaultAppId);
        // Moves the app's window to the background (minimises it).
        std::function<void()> minimiseWindow;
        // Borrowed. Without one the bridge keeps a silent sink of its own.
        platform::AudioOutput* audio = nullptr;
    };

    static constexpr int kInvalidSoundId = 0;
    // Interface sounds that may sound at once.
    static constexpr int kMaxStreams = 5;

    // Makes the single bridge. While one exists, no second one is made and the result is null.
    static std::unique_ptr<AudioCenterInterface> Create(Options options);
    static AudioCenterInterface* Instance();
    ~AudioCenterInterface();
    AudioCenterInterface(const AudioCenterInterface&) = delete;
    AudioCenterInterface& operator=(const AudioCenterInterface&) = delete;

    // Reads "Sounds/" + soundName + ".wav"; kInvalidSoundId when it cannot be read.
    static int loadSound(const std::string& soundName);
    static void unloadSound(int soundId);
    // volume 0 to 1.
    static void playSound(int soundId, float volume = 1.0f);
    static void pauseAll();
    static void resumeAll();
    static void stopAll();
    // True when the window was sent to the background; the app keeps running either way.
    static bool TaskToBack();
    // Non-zero when the device allows automatic rotation; a desktop window always may rotate.
    static int GetAutorotateSettings();
    static std::string GetAppID();

    // Whether an interface sound is sounding (for the headless driver and tests).
    static bool AnySoundPlaying();

private:
    explicit AudioCenterInterface(Options options);

    Options options_;
    std::unique_ptr<platform::AudioOutput> ownAudio_;
    std::unique_ptr<platform::SoundPool> pool_;
};

} // namespace wordvane
