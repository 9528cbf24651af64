// The controller's audio operations: the voice through the voice player, the interface sounds
// through the device bridge.

#include "core/controller.h"
#include "online/audio_center_interface.h"
#include "online/voice_player.h"

#include <algorithm>

namespace wordvane {

namespace {

constexpr int kVolumeSteps = 5;
constexpr int kLocationsPerLevel = 1000;

} // namespace

float main::AudioVolume(int step)
{
    // A damaged setting must not ask the output for more than full volume.
    return std::clamp(static_cast<float>(step) / kVolumeSteps, 0.0f, 1.0f);
}

BgPlayer* main::VoicePlayer()
{
    if (bgplayerscript == nullptr) {
        bgplayerscript = object().GetComponent<BgPlayer>();
    }
    return bgplayerscript;
}

void main::AudioReset()
{
    AudioCenterInterface::stopAll();
    if (BgPlayer* player = VoicePlayer()) {
        player->LanguagesStop();
    }
}

void main::AudioPause()
{
    AudioCenterInterface::pauseAll();
    if (BgPlayer* player = VoicePlayer()) {
        player->LanguagesPause();
    }
}

void main::AudioResume()
{
    AudioCenterInterface::resumeAll();
    if (BgPlayer* player = VoicePlayer()) {
        player->LanguagesResume();
    }
}

void main::AudioPlayPhrase(int id)
{
    AudioReset();
    if (id < 0 || static_cast<size_t>(id) >= phrasesLoc.size()) {
        return;
    }
    int loc = phrasesLoc[static_cast<size_t>(id)];
    if (BgPlayer* player = VoicePlayer()) {
        player->LanguagesPlay(
            loc / kLocationsPerLevel, loc % kLocationsPerLevel, AudioVolume(gameVoiceVolume));
    }
}

void main::AudioPlaySound(int id)
{
    AudioReset();
    if (id < 0 || static_cast<size_t>(id) >= soundIds.size()) {
        return;
    }
    AudioCenterInterface::playSound(soundIds[static_cast<size_t>(id)], AudioVolume(gameSoundVolume));
}

} // namespace wordvane
