#include "online/voice_player.h"

#include "online/audio_center_interface.h"
#include "online/level_pack.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/pack_format.h"
#include "platform/vorbis.h"

#include <algorithm>
#include <chrono>

namespace wordvane {

namespace {

constexpr int kLocationsPerLevel = 1000;
constexpr int kPackIdLevelFactor = 100;

int PackIdOf(int level, int lang)
{
    return level * kPackIdLevelFactor + lang;
}

} // namespace

BgPlayer::BgPlayer(platform::Object& owner, Options options)
    : platform::Behaviour(owner)
    , options_(std::move(options))
{
    platform::AudioOutput* audio = options_.audio;
    if (audio == nullptr) {
        ownAudio_ = platform::AudioOutput::OpenSilent(options_.clock);
        audio = ownAudio_.get();
    }
    audioSource = audio->CreateVoice();
}

// The voice output goes before the sink it may belong to.
BgPlayer::~BgPlayer()
{
    audioSource.reset();
}

BgPlayer& AddVoicePlayer(platform::Object& owner, BgPlayer::Options options)
{
    return owner.AddComponent<BgPlayer>(std::move(options));
}

BgPlayer& AddVoicePlayer(platform::Object& owner, const Services& services)
{
    // The player comes with the app's start, and no download runs yet: what an earlier run left of
    // one can only be partial.
    online::RemovePartialDownloads(services.folders.dataPath);
    BgPlayer::Options options;
    options.folders = services.folders;
    options.product.applicationId = AudioCenterInterface::GetAppID();
    options.audio = services.audio;
    options.callBudgetSeconds = kVoiceLoadCallBudgetSeconds;
    // The app's own clock, as every per-frame budget of the app uses it: a manual clock of a
    // headless run keeps the frames a load takes the same from run to run.
    if (platform::Clock* clock = services.clock) {
        options.budgetClock = [clock] { return clock->realtimeSinceStartup(); };
    }
    return AddVoicePlayer(owner, std::move(options));
}

// --- Lesson preparation and pack reading ---

int BgPlayer::LanguagesInit(int langid, const std::vector<int>& ids)
{
    if (ids.empty()) {
        return -1;
    }
    lang = langid;
    level.clear();
    id.clear();
    for (size_t i = 0; i < ids.size(); ++i) {
        int levelOf = ids[i] / kLocationsPerLevel;
        if (i == 0 || levelOf != ids[i - 1] / kLocationsPerLevel) {
            level.push_back(levelOf);
            id.emplace_back();
        }
        id.back().push_back(ids[i] % kLocationsPerLevel);
    }
    voiceId.assign(level.size(), {});
    phraseId.assign(level.size(), -1);
    voices.clear();
    phrases.clear();
    pendingVoices_.clear();
    lessonSamples_ = 0;
    lv = -1;
    phCurrent = 0;
    phTotal = 0;
    for (const std::vector<int>& run : id) {
        phTotal += static_cast<int>(run.size()) + 1;
    }
    return 1;
}

std::vector<int> BgPlayer::LanguagesGetIds() const
{
    std::vector<int> packIds;
    packIds.reserve(level.size());
    for (int levelOf : level) {
        packIds.push_back(PackIdOf(levelOf, lang));
    }
    return packIds;
}

int BgPlayer::LanguagesLoadNext()
{
    // A run whose voices did not all fit into the last call goes on first.
    if (!pendingVoices_.empty()) {
        return DecodePendingVoices();
    }
    // Once past the end, lv stays there so that every later call reports 0 as well.
    if (lv < static_cast<int>(level.size())) {
        ++lv;
    }
    if (lv >= static_cast<int>(level.size())) {
        phCurrent = phTotal;
        return 0;
    }
    const size_t run = static_cast<size_t>(lv);
    const int packId = PackIdOf(level[run], lang);
    pendingDamaged_ = -1 - packId;
    voiceId[run].assign(id[run].size(), -1);

    online::PackReadRequest request;
    request.packId = packId;
    request.dataPath = platform::files::WithTrailingSlash(options_.folders.dataPath);
    request.cachePath = platform::files::WithTrailingSlash(options_.folders.cachePath);
    request.key = platform::PackKey(options_.product, packId);
    // A pack without its phrase text is reported damaged by the reader: forgetting it gets a sound
    // copy downloaded, where loading on would leave the lesson without its phrases.
    online::LevelPackFiles pack = online::ReadLevelPack(request);
    if (pack.status != online::PackReadStatus::Ok) {
        return pendingDamaged_;
    }
    for (const std::string& name : pack.names) {
        if (name == online::kPackPhrasesEntry) {
            phraseId[run] = static_cast<int>(phrases.size());
            phrases.push_back(pack.phrasesText);
            ++phCurrent;
            continue;
        }
        if (name == online::kPackTemporaryArchive) {
            continue;
        }
        std::optional<int> phrase = online::PackEntryPhrase(name);
        if (!phrase) {
            continue;
        }
        auto position = std::find(id[run].begin(), id[run].end(), *phrase);
        if (position == id[run].end()) {
            continue;
        }
        size_t slot = voices.size();
        voiceId[run][static_cast<size_t>(position - id[run].begin())] = static_cast<int>(slot);
        voices.emplace_back();
        pendingVoices_.push_back({pack.folder + name, slot});
    }
    return DecodePendingVoices();
}

int BgPlayer::DecodePendingVoices()
{
    // The extracted entries stay in the cache folder until the next pack is read, which waits
    // until every voice of this one is decoded.
    auto now = [this] {
        if (options_.budgetClock) {
            return options_.budgetClock();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    const double started = now();
    while (!pendingVoices_.empty()) {
        const PendingVoice voice = pendingVoices_.front();
        pendingVoices_.erase(pendingVoices_.begin());
        if (DecodeVoice(voice.path, voice.slot) == VoiceOutcome::Damaged) {
            pendingVoices_.clear();
            return pendingDamaged_;
        }
        ++phCurrent;
        if (options_.callBudgetSeconds > 0 && now() - started > options_.callBudgetSeconds) {
            break;
        }
    }
    return 1;
}

BgPlayer::VoiceOutcome BgPlayer::DecodeVoice(const std::string& path, size_t slot)
{
    std::optional<std::vector<uint8_t>> bytes = platform::files::ReadBytes(path);
    if (!bytes) {
        return VoiceOutcome::Unreadable;
    }
    const size_t lessonLeft
        = options_.lessonMaxVoiceSamples - std::min(options_.lessonMaxVoiceSamples, lessonSamples_);
    const size_t allowed = std::min(options_.voiceMaxSamples, lessonLeft);
    platform::VorbisDecodeResult decoded = platform::DecodeVorbis(bytes->data(), bytes->size(), allowed);
    bytes.reset();
    switch (decoded.status) {
    case platform::VorbisStatus::Ok:
        lessonSamples_ += decoded.audio.samples.size();
        voices[slot] = platform::MakeAudioClip(std::to_string(slot), std::move(decoded.audio));
        return VoiceOutcome::Decoded;
    case platform::VorbisStatus::InputOutputError:
        return VoiceOutcome::Unreadable;
    case platform::VorbisStatus::NotVorbis:
    case platform::VorbisStatus::Damaged:
        break;
    }
    return VoiceOutcome::Damaged;
}

std::string BgPlayer::LanguagesPhrases(int vlevel) const
{
    for (size_t run = 0; run < level.size(); ++run) {
        if (level[run] != vlevel) {
            continue;
        }
        int index = phraseId[run];
        if (index >= 0 && static_cast<size_t>(index) < phrases.size()) {
            return phrases[static_cast<size_t>(index)];
        }
        return {};
    }
    return {};
}

int BgPlayer::LanguagesGetProgress() const
{
    if (phTotal <= 0) {
        return 0;
    }
    return std::min(100, static_cast<int>(static_cast<long long>(phCurrent) * 100 / phTotal));
}

// --- Playback ---

bool BgPlayer::LanguagesPlay(int vlevel, int vid, float volume)
{
    for (size_t run = 0; run < level.size(); ++run) {
        if (level[run] != vlevel) {
            continue;
        }
        auto position = std::find(id[run].begin(), id[run].end(), vid);
        if (position == id[run].end()) {
            continue;
        }
        // A run not read yet has no voice list.
        size_t index = static_cast<size_t>(position - id[run].begin());
        if (index >= voiceId[run].size()) {
            return true;
        }
        int slot = voiceId[run][index];
        if (slot >= 0 && static_cast<size_t>(slot) < voices.size() && voices[static_cast<size_t>(slot)]) {
            audioSource->PlayOneShot(voices[static_cast<size_t>(slot)], volume);
        }
        return true;
    }
    return true;
}

bool BgPlayer::LanguagesIsPlaying() const
{
    return audioSource->IsPlaying();
}

void BgPlayer::LanguagesPause()
{
    audioSource->Pause();
}

void BgPlayer::LanguagesResume()
{
    audioSource->Resume();
}

void BgPlayer::LanguagesStop()
{
    audioSource->Stop();
}

std::string BgPlayer::GetAppName()
{
    return "Wordvane Multi";
}

std::string BgPlayer::GetDataPath() const
{
    return platform::files::WithTrailingSlash(options_.folders.dataPath);
}

} // namespace wordvane
