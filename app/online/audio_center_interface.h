#pragma once
// The bridge to the device-side services: interface sounds, sending the app to the background,
// the rotation setting and the application id. All operations are static; one bridge exists.

#include <string>

namespace wordvane {

class AudioCenterInterface {
public:
    static int loadSound(const std::string& soundName);
    static void unloadSound(int soundId);
    static void playSound(int soundId, float volume);
    static void pauseAll();
    static void resumeAll();
    static void stopAll();
    static bool TaskToBack();
    static int GetAutorotateSettings();
    static std::string GetAppID();
};

} // namespace wordvane
