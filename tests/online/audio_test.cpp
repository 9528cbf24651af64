/*
 * Checks that the controller, the voice player and the sound bridge behave as one audio system.
 * The rig puts player and controller on the same scene object and gives player and bridge the same
 * silent output. Phrases go from the controller to the player, interface sounds go through
 * `soundIds` to the bridge, and starting either one silences the other. Tests add to the rig's
 * `now` to let a clip run, and then ask both sides what is still playing.
 */
#include "core/controller.h"
#include "online/audio_center_interface.h"
#include "online/voice_player.h"
#include "platform/audio_output.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace wordvane {
namespace {

std::string ResourcesRoot()
{
    // The environment variable wins; without it the path is built at compile time from the source
    // folder.
    const char* root = std::getenv("WORDVANE_RESOURCES");
    return root ? root : WORDVANE_SOURCE_DIR "/app/resources";
}

// One second of a quiet tone at 8 kHz.
platform::AudioClipPtr Tone(double seconds)
{
    platform::DecodedAudio audio;
    audio.channels = 1;
    audio.sampleRate = 8000;
    // The frame count sets the length: 1.0 s at 8000 Hz is 8000 frames. The samples all hold one
    // value, since the tests look at playing time and not at content.
    audio.frames = static_cast<int64_t>(seconds * audio.sampleRate);
    audio.samples.assign(static_cast<size_t>(audio.frames), 0.1f);
    return platform::MakeAudioClip("0", std::move(audio));
}

// The controller with its voice player and the device bridge, all on one silent output whose
// time the test moves by hand.
struct AudioRig {
    double now = 50.0;
    // The clock captures `this`, so a rig must stay where it was built. The output is declared
    // before the bridge and the scene, which hold raw pointers to it, and so outlives them.
    std::unique_ptr<platform::AudioOutput> audio = platform::AudioOutput::OpenSilent([this] { return now; });
    std::unique_ptr<AudioCenterInterface> bridge;
    platform::Scene scene;
    BgPlayer* player = nullptr;
    main* controller = nullptr;
    double levelokSeconds = 0;

    AudioRig()
    {
        AudioCenterInterface::Options bridgeOptions;
        bridgeOptions.resourcesRoot = ResourcesRoot();
        bridgeOptions.audio = audio.get();
        bridge = AudioCenterInterface::Create(bridgeOptions);
        platform::Object& owner = scene.CreateRoot("Main");
        BgPlayer::Options playerOptions;
        playerOptions.audio = audio.get();
        player = &AddVoicePlayer(owner, playerOptions);
        controller = &owner.AddComponent<main>(Services {});
        // The order here fixes the numbers for AudioPlaySound: 0 is questionok, 1 questionfail, 2
        // levelok.
        controller->soundIds = {AudioCenterInterface::loadSound("questionok"),
            AudioCenterInterface::loadSound("questionfail"), AudioCenterInterface::loadSound("levelok")};
        // Loaded a second time just to learn its length, so the tests can step by fractions of it.
        // A failed load leaves 0, which the test that needs the length rejects.
        platform::AudioClipPtr levelok = platform::LoadWavClip(ResourcesRoot() + "/Sounds/levelok.wav");
        levelokSeconds = levelok ? levelok->DurationSeconds() : 0;

        // A lesson of level 4 phrases 1 and 3; phrase 3 has a voice of one second.
        player->LanguagesInit(0, {4001, 4003});
        // One entry per phrase of the lesson: -1 means no voice, 0 is an index into `voices`. So
        // position 0 is silent and position 1 plays the tone.
        player->voiceId = {{-1, 0}};
        player->voices = {Tone(1.0)};
        player->lv = 0;
        controller->phrasesLoc = {4001, 4003};
    }
};

TEST(Audio, VolumeStepsScaleByAFifth)
{
    const std::vector<std::pair<int, float>> cases
        = {{0, 0.0f}, {1, 0.2f}, {2, 0.4f}, {3, 0.6f}, {4, 0.8f}, {5, 1.0f}, {9, 1.0f}, {-2, 0.0f}};
    for (auto [step, volume] : cases) {
        EXPECT_FLOAT_EQ(main::AudioVolume(step), volume) << step;
    }
}

TEST(Audio, ThePlayerIsFoundOnTheControllersObject)
{
    AudioRig rig;
    ASSERT_NE(rig.bridge, nullptr);
    EXPECT_EQ(rig.controller->VoicePlayer(), rig.player);
    EXPECT_EQ(rig.controller->bgplayerscript, rig.player);
}

TEST(Audio, APhraseSoundsForItsVoiceAndAMenuPausesIt)
{
    AudioRig rig;
    ASSERT_NE(rig.bridge, nullptr);
    // Volume 0 still plays, silently, for the whole clip.
    rig.controller->gameVoiceVolume = 0;
    rig.controller->AudioPlayPhrase(1);
    EXPECT_TRUE(rig.player->LanguagesIsPlaying());
    // Of the one-second voice 0.6 s are heard before the pause. The 10 s in between do not count,
    // 0.3 s more make 0.9, and a further 0.2 s pass the end.
    rig.now += 0.6;
    rig.controller->AudioPause();
    EXPECT_FALSE(rig.player->LanguagesIsPlaying());
    rig.now += 10;
    rig.controller->AudioResume();
    EXPECT_TRUE(rig.player->LanguagesIsPlaying());
    rig.now += 0.3;
    EXPECT_TRUE(rig.player->LanguagesIsPlaying());
    rig.now += 0.2;
    EXPECT_FALSE(rig.player->LanguagesIsPlaying());

    // The phrase without a voice and an index outside the lesson play nothing.
    for (int id : {0, 2, -1}) {
        rig.controller->AudioPlayPhrase(id);
        EXPECT_FALSE(rig.player->LanguagesIsPlaying()) << id;
    }
}

TEST(Audio, EveryNewSoundSilencesTheOneBefore)
{
    AudioRig rig;
    ASSERT_NE(rig.bridge, nullptr);
    // With a missing or tiny file the half-length steps below would prove nothing.
    ASSERT_GT(rig.levelokSeconds, 0.1);
    rig.controller->gameSoundVolume = 5;
    rig.controller->AudioPlayPhrase(1);
    rig.controller->AudioPlaySound(2);
    EXPECT_FALSE(rig.player->LanguagesIsPlaying());
    EXPECT_TRUE(AudioCenterInterface::AnySoundPlaying());
    // Half the length keeps it sounding; another whole length brings the time to 1.5 lengths, past
    // the end.
    rig.now += rig.levelokSeconds * 0.5;
    EXPECT_TRUE(AudioCenterInterface::AnySoundPlaying());
    rig.now += rig.levelokSeconds;
    EXPECT_FALSE(AudioCenterInterface::AnySoundPlaying());

    rig.controller->AudioPlaySound(0);
    EXPECT_TRUE(AudioCenterInterface::AnySoundPlaying());
    rig.controller->AudioPlayPhrase(1);
    EXPECT_FALSE(AudioCenterInterface::AnySoundPlaying());
    EXPECT_TRUE(rig.player->LanguagesIsPlaying());
    rig.controller->AudioReset();
    EXPECT_FALSE(rig.player->LanguagesIsPlaying());

    // An id outside the three sounds only silences.
    rig.controller->AudioPlaySound(3);
    EXPECT_FALSE(AudioCenterInterface::AnySoundPlaying());
}

TEST(Audio, WithoutPlayerOrBridgeNothingBreaks)
{
    platform::Scene scene;
    main& controller = scene.CreateRoot("Main").AddComponent<main>(Services {});
    // One phrase makes index 0 valid, so the call is not turned away merely for its index.
    controller.phrasesLoc = {1000};
    controller.AudioPlayPhrase(0);
    controller.AudioPlaySound(1);
    controller.AudioPause();
    controller.AudioResume();
    EXPECT_EQ(controller.VoicePlayer(), nullptr);
}

} // namespace
} // namespace wordvane
