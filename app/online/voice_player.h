#pragma once
// The voice player: takes the phrase locations of a lesson, reads their level packs one per call,
// decodes only the voices the lesson asks for and plays them on its own voice output.
//
// Sections:
//   --- Lesson preparation and pack reading ---
//   --- Playback ---

#include "core/services.h"
#include "platform/audio_output.h"
#include "platform/files.h"
#include "platform/product_settings.h"
#include "platform/scene.h"

#include <memory>
#include <string>
#include <vector>

namespace wordvane {

// What real voices need, with room to spare (a phrase is spoken in a few seconds): one clip decodes
// to at most kVoiceMaxSamples samples, all clips of one lesson to at most kLessonMaxVoiceSamples.
// A pack whose voice passes either bound is damaged.
inline constexpr size_t kVoiceMaxSamples = size_t {1} << 21;
inline constexpr size_t kLessonMaxVoiceSamples = size_t {1} << 24;
// The app's player stops decoding a pack's voices once a call has spent this long, so that one
// frame never decodes a whole pack; the next call goes on with the rest.
inline constexpr double kVoiceLoadCallBudgetSeconds = 0.004;

class BgPlayer : public platform::Behaviour {
public:
    struct Options {
        // The data folder holds the packs; the cache folder is emptied and refilled by every read.
        platform::AppFolders folders;
        // The pack key's constant and the application id.
        platform::ProductSettings product;
        // Borrowed. Without one the player keeps a silent sink of its own, timed by clock.
        platform::AudioOutput* audio = nullptr;
        platform::AudioOutput::TimeSource clock;
        size_t voiceMaxSamples = kVoiceMaxSamples;
        size_t lessonMaxVoiceSamples = kLessonMaxVoiceSamples;
        // 0: every call reads a whole run.
        double callBudgetSeconds = 0;
        // The time the budget is measured in; the wall clock when none is given.
        platform::AudioOutput::TimeSource budgetClock;
    };

    BgPlayer(platform::Object& owner, Options options);
    ~BgPlayer() override;
    BgPlayer(const BgPlayer&) = delete;
    BgPlayer& operator=(const BgPlayer&) = delete;

    // --- Lesson preparation and pack reading ---

    // -1 for an empty list (nothing changes), else 1.
    int LanguagesInit(int langid, const std::vector<int>& ids);
    // The pack id of every run, in run order.
    std::vector<int> LanguagesGetIds() const;
    // 1 after a run was read (or, past the call budget, part of its voices), 0 once every run has
    // been read, ~packId when the pack is damaged.
    int LanguagesLoadNext();
    // The phrase text of the first run of the level; empty when no run has it.
    std::string LanguagesPhrases(int vlevel) const;
    // Percent of the phrase texts and voices read so far.
    int LanguagesGetProgress() const;

    // --- Playback ---

    // Starts the phrase's voice as a one-shot at volume 0 to 1; true even when there is none.
    bool LanguagesPlay(int vlevel, int vid, float volume);
    bool LanguagesIsPlaying() const;
    void LanguagesPause();
    void LanguagesResume();
    void LanguagesStop();

    static std::string GetAppName();
    // The data folder, ending in "/".
    std::string GetDataPath() const;

    // --- Fields (read by the lesson loader's tests; changed only by the operations above) ---

    std::unique_ptr<platform::VoiceOutput> audioSource;
    int lv = -1;
    int lang = 0;
    std::vector<int> level;
    std::vector<std::vector<int>> id;
    std::vector<std::vector<int>> voiceId;
    // A null clip is a voice that could not be read: its phrase stays silent.
    std::vector<platform::AudioClipPtr> voices;
    std::vector<int> phraseId;
    std::vector<std::string> phrases;
    int phTotal = 0;
    int phCurrent = 0;

private:
    enum class VoiceOutcome { Decoded, Unreadable, Damaged };
    VoiceOutcome DecodeVoice(const std::string& path, size_t slot);
    // Decodes the waiting voices of the current run within the call budget: 1, or ~packId.
    int DecodePendingVoices();

    struct PendingVoice {
        std::string path;
        size_t slot = 0;
    };
    std::vector<PendingVoice> pendingVoices_;
    int pendingDamaged_ = 0;

    Options options_;
    std::unique_ptr<platform::AudioOutput> ownAudio_;
    // Samples of every clip decoded since LanguagesInit.
    size_t lessonSamples_ = 0;
};

// The voice player on the controller's object; the controller finds it there.
BgPlayer& AddVoicePlayer(platform::Object& owner, BgPlayer::Options options);
// The same with the app's folders and audio output, and the application id of the device bridge.
BgPlayer& AddVoicePlayer(platform::Object& owner, const Services& services);

} // namespace wordvane
