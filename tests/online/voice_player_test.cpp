/*
 * Drives a BgPlayer through lessons built from small packs that the tests write to a temporary
 * folder. A lesson is a list of locations: LanguagesInit splits it into runs, repeated
 * LanguagesLoadNext calls read the packs and decode voices, and after that the texts can be
 * fetched and the voices played. The order matters, because loading works on the runs that the
 * last LanguagesInit prepared. Results are read partly from the return codes and partly from the
 * player's own fields. Playback time comes from a number the tests move by hand, so no test waits
 * for sound.
 */
#include "online/voice_player.h"
#include "platform/files.h"
#include "platform/pack_format.h"
#include "support/vorbis_encode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zip.h>

namespace wordvane {
namespace {

namespace fs = std::filesystem;

constexpr long kRate = 8000;

// With the rate fixed at 8000, the frame count sets the duration whatever the channel count: 4000
// frames last half a second, 8000 a full one. The timing checks further down rely on this.
std::vector<uint8_t> EncodeVoice(int channels, long frames)
{
    return test::EncodeSine(channels, kRate, frames);
}

using Entries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Gives each test its own folder tree, scene, clock and player, so packs written by one test
// cannot be found by another. The tests that need other options or services build a second scene
// and player but still write their packs through this fixture.
class VoicePlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters inside the string's own buffer, so root_ may only
        // be taken from pattern after the call.
        std::string pattern = (fs::temp_directory_path() / "wordvane_voices_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The trailing slash is part of the value: GetDataPath is later compared with this exact
        // string.
        folders_.dataPath = (root_ / "data").string() + "/";
        folders_.cachePath = (root_ / "cache").string() + "/";
        fs::create_directories(folders_.dataPath);
        fs::create_directories(folders_.cachePath);
        BgPlayer::Options options;
        options.folders = folders_;
        options.clock = [this] { return now_; };
        player_ = &AddVoicePlayer(scene_.CreateRoot("Main"), options);
    }

    void TearDown() override { fs::remove_all(root_); }

    // Writes a scrambled pack the way the course builder does.
    void WritePack(int packId, const Entries& entries)
    {
        std::string archivePath = (root_ / "build.zip").string();
        int error = 0;
        zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        for (const auto& [name, bytes] : entries) {
            // The last argument, 0, leaves the buffer with the caller. libzip reads it when the
            // archive is closed, so the bytes must stay alive until then; they do, because name
            // and bytes refer into entries rather than to copies.
            zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
            ASSERT_NE(source, nullptr);
            ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
        }
        // Closing is what actually writes the archive to disk, so it has to come before the file
        // is read back.
        ASSERT_EQ(zip_close(archive), 0);
        std::vector<uint8_t> bytes = *platform::files::ReadBytes(archivePath);
        fs::remove(archivePath);
        // The key is derived from the pack id as well as the product settings, so the id used here
        // must be the same one that names the file below.
        platform::ScramblePackBytes(bytes, platform::PackKey(platform::ProductSettings {}, packId));
        ASSERT_TRUE(platform::files::Write(platform::PackFilePath(folders_.dataPath, packId), bytes));
    }

    // Collects the return codes including the final 0. A negative code for a damaged pack does not
    // end the loop, and the call limit keeps a loader that never reports the end from hanging the
    // test.
    std::vector<int> LoadAll(int maxCalls = 10)
    {
        std::vector<int> results;
        for (int i = 0; i < maxCalls; ++i) {
            int result = player_->LanguagesLoadNext();
            results.push_back(result);
            if (result == 0) {
                break;
            }
        }
        return results;
    }

    platform::Scene scene_;
    fs::path root_;
    platform::AppFolders folders_;
    // Read by the player through the lambda set up in SetUp, in seconds. Adding to it is the one
    // way time passes for the fixture's player.
    double now_ = 100.0;
    BgPlayer* player_ = nullptr;
};

TEST_F(VoicePlayerTest, LocationsFormRunsPerChangeOfLevel)
{
    // A location is level * 1000 + phrase, so 3005 is phrase 5 of level 3. A new run starts
    // whenever the level differs from the one before: 3005 and 3007 share a run, while 3002 gets
    // its own because 5001 stands between them.
    ASSERT_EQ(player_->LanguagesInit(2, {3005, 3007, 5001, 3002}), 1);
    EXPECT_EQ(player_->level, (std::vector<int> {3, 5, 3}));
    EXPECT_EQ(player_->id, (std::vector<std::vector<int>> {{5, 7}, {1}, {2}}));
    // A pack id is level * 100 + language: level 3 in language 2 gives 302. It is listed once per
    // run, so a level that comes back is listed again.
    EXPECT_EQ(player_->LanguagesGetIds(), (std::vector<int> {302, 502, 302}));
    EXPECT_EQ(player_->phTotal, 7);
    EXPECT_EQ(player_->lv, -1);
    EXPECT_EQ(player_->LanguagesGetProgress(), 0);

    // An empty lesson is refused and leaves the prepared one alone.
    EXPECT_EQ(player_->LanguagesInit(0, {}), -1);
    EXPECT_EQ(player_->LanguagesGetIds(), (std::vector<int> {302, 502, 302}));
}

TEST_F(VoicePlayerTest, DecodesOnlyTheAskedVoicesAndHandsOutTheTexts)
{
    const std::string level3 = "zero\none\ntwo\nthree\nfour\nfive\nsix\nseven\n";
    // Asked for here are 2, 5 and 7. The entry 7.a.b still counts as voice 7, since the number
    // ends at the first dot. 9.ogg is a valid voice nobody asked for, and x5.ogg and notes.txt
    // would fail to decode, so a successful load shows they were passed over.
    WritePack(300,
        {{"phrases.txt", Bytes(level3)}, {"2.ogg", EncodeVoice(1, 4000)}, {"5.ogg", EncodeVoice(2, 8000)},
            {"7.a.b", EncodeVoice(1, 2000)}, {"9.ogg", EncodeVoice(1, 2000)}, {"x5.ogg", Bytes("not audio")},
            {"notes.txt", Bytes("not audio either")}});
    // Phrase 1 of level 5 has no recording: it stays silent, the pack still loads.
    WritePack(500, {{"phrases.txt", Bytes("a\nb\n")}, {"0.ogg", EncodeVoice(1, 1000)}});

    ASSERT_EQ(player_->LanguagesInit(0, {3005, 3007, 5001, 3002}), 1);
    // One call per run, then 0 for the end. Level 3 takes two of these calls because it forms two
    // runs.
    EXPECT_EQ(LoadAll(), (std::vector<int> {1, 1, 1, 0}));
    EXPECT_EQ(player_->LanguagesLoadNext(), 0);
    EXPECT_EQ(player_->LanguagesGetProgress(), 100);

    // Voices 5 and 7 of the first run, none of level 5, voice 2 of the third run.
    ASSERT_EQ(player_->voices.size(), 3u);
    // voiceId runs parallel to id: first the run, then the position in it. The value is an index
    // into voices, or -1 when the pack holds no recording for that phrase.
    EXPECT_GE(player_->voiceId[0][0], 0);
    EXPECT_GE(player_->voiceId[0][1], 0);
    EXPECT_EQ(player_->voiceId[1], (std::vector<int> {-1}));
    EXPECT_GE(player_->voiceId[2][0], 0);
    const platform::AudioClip& five = *player_->voices[static_cast<size_t>(player_->voiceId[0][0])];
    EXPECT_EQ(five.channels, 2);
    EXPECT_EQ(five.sampleRate, kRate);
    EXPECT_EQ(five.Frames(), 8000);
    EXPECT_EQ(five.name, std::to_string(player_->voiceId[0][0]));
    EXPECT_EQ(player_->voices[static_cast<size_t>(player_->voiceId[2][0])]->Frames(), 4000);

    EXPECT_EQ(player_->LanguagesPhrases(3), level3);
    EXPECT_EQ(player_->LanguagesPhrases(5), "a\nb\n");
    EXPECT_EQ(player_->LanguagesPhrases(4), "");
}

TEST_F(VoicePlayerTest, PlaysForTheClipDurationAndPausesInTheMiddle)
{
    WritePack(300,
        {{"phrases.txt", Bytes("a\nb\nc\n")}, {"1.ogg", EncodeVoice(1, 8000)},
            {"2.ogg", EncodeVoice(1, 4000)}});
    ASSERT_EQ(player_->LanguagesInit(0, {3001, 5000, 3002}), 1);
    // Written after LanguagesInit on purpose: the packs are needed when LanguagesLoadNext reaches
    // them, not when the lesson is prepared.
    WritePack(500, {{"phrases.txt", Bytes("x\n")}});
    ASSERT_EQ(LoadAll(), (std::vector<int> {1, 1, 1, 0}));

    // Phrase 2 of level 3 is found in the second run of level 3: half a second long.
    EXPECT_TRUE(player_->LanguagesPlay(3, 2, 0.0f));
    // Volume 0 still counts as playing, so a muted voice keeps its duration.
    EXPECT_TRUE(player_->LanguagesIsPlaying());
    now_ += 0.3;
    EXPECT_TRUE(player_->LanguagesIsPlaying());
    player_->LanguagesPause();
    EXPECT_FALSE(player_->LanguagesIsPlaying());
    now_ += 5.0;
    player_->LanguagesResume();
    EXPECT_TRUE(player_->LanguagesIsPlaying());
    // 0.3 s before the pause plus 0.25 s after it make 0.55 s, past the 0.5 s clip. The 5 s spent
    // paused are not counted, or the voice would already have ended at the resume.
    now_ += 0.25;
    EXPECT_FALSE(player_->LanguagesIsPlaying());

    // Nothing to play is still a success.
    for (auto [vlevel, vid] : std::vector<std::pair<int, int>> {{3, 0}, {5, 0}, {9, 1}, {3, 7}}) {
        // In order: a phrase of a loaded level that the lesson did not ask for, a phrase that was
        // asked for but has no recording, a level outside the lesson, and a phrase number the pack
        // does not have.
        EXPECT_TRUE(player_->LanguagesPlay(vlevel, vid, 1.0f));
        EXPECT_FALSE(player_->LanguagesIsPlaying()) << vlevel << "/" << vid;
    }

    EXPECT_TRUE(player_->LanguagesPlay(3, 1, 1.0f));
    player_->LanguagesStop();
    EXPECT_FALSE(player_->LanguagesIsPlaying());
}

TEST_F(VoicePlayerTest, DamagedPacksReportTheirIdAndTheRunCountsAsRead)
{
    struct Case {
        const char* what;
        Entries entries;
    };
    const std::vector<Case> cases = {
        {"voice that is not Vorbis", {{"phrases.txt", Bytes("a\nb\n")}, {"1.ogg", Bytes("plain text")}}},
        {"entry taking the archive's name", {{"phrases.txt", Bytes("a\nb\n")}, {"zip", Bytes("x")}}},
        {"entry leaving the folder", {{"phrases.txt", Bytes("a\nb\n")}, {"../evil", Bytes("x")}}},
        {"no phrase text", {{"1.ogg", EncodeVoice(1, 1000)}}},
        {"no pack file", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share pack id 1201, so the pack of the previous case has to go first;
        // otherwise the case without a pack file would read that one.
        fs::remove(platform::PackFilePath(folders_.dataPath, 1201));
        if (!c.entries.empty()) {
            WritePack(1201, c.entries);
        }
        WritePack(1301, {{"phrases.txt", Bytes("fine\n")}});
        ASSERT_EQ(player_->LanguagesInit(1, {12001, 13000}), 1);
        // A damaged pack is reported as the bitwise complement of its id, here -1202, which cannot
        // be confused with 1 or 0. The run is still passed, as lv moving from -1 to 0 shows, so
        // the next call goes on with pack 1301.
        EXPECT_EQ(player_->LanguagesLoadNext(), ~1201);
        EXPECT_EQ(player_->lv, 0);
        EXPECT_EQ(player_->LanguagesLoadNext(), 1);
        EXPECT_EQ(player_->LanguagesPhrases(13), "fine\n");
        EXPECT_EQ(player_->LanguagesLoadNext(), 0);
        // A path one level above the data or cache folder would end up here, directly under root_.
        EXPECT_FALSE(fs::exists(root_ / "evil"));
    }
}

TEST_F(VoicePlayerTest, VoicesLongerThanRealOnesMakeThePackDamaged)
{
    BgPlayer::Options options;
    options.folders = folders_;
    options.clock = [this] { return now_; };
    // Both limits count samples over all channels, not frames. Voice 2 of pack 100 has 2000 frames
    // in two channels, so 4000 samples against 3000. Voices 1000, 1001 and 2000 add up to 6000
    // against 5000, and the pack that crosses the limit, 200, is the one reported.
    options.voiceMaxSamples = 3000;
    options.lessonMaxVoiceSamples = 5000;
    platform::Scene scene;
    BgPlayer& player = AddVoicePlayer(scene.CreateRoot("Main"), options);
    struct Case {
        const char* what;
        std::vector<int> locations;
        int expected;
    };
    WritePack(100,
        {{"phrases.txt", Bytes("a\nb\nc\n")}, {"0.ogg", EncodeVoice(1, 2000)},
            {"1.ogg", EncodeVoice(1, 2000)}, {"2.ogg", EncodeVoice(2, 2000)}});
    WritePack(200, {{"phrases.txt", Bytes("x\n")}, {"0.ogg", EncodeVoice(1, 2000)}});
    const Case cases[] = {
        {"one voice within the bounds", {1000}, 1},
        {"one voice of two channels, longer than a clip may be", {1002}, ~100},
        {"voices that are too long together", {1000, 1001, 2000}, ~200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Preparing a lesson starts the sample total afresh. If the 2000 samples of the first case
        // were carried over, the third would already exceed 5000 in pack 100.
        ASSERT_EQ(player.LanguagesInit(0, c.locations), 1);
        int result = 1;
        for (int call = 0; call < 5 && result == 1; ++call) {
            result = player.LanguagesLoadNext();
        }
        // A lesson that loads ends in 0, never in 1, so the 1 in the table stands for success and
        // is translated here.
        EXPECT_EQ(result, c.expected == 1 ? 0 : c.expected);
    }
}

TEST_F(VoicePlayerTest, PastItsCallBudgetAPacksVoicesAreDecodedOverSeveralCalls)
{
    BgPlayer::Options options;
    options.folders = folders_;
    options.clock = [this] { return now_; };
    // So small that it is used up by the first voice decoded. A call still finishes that voice
    // before it returns, so loading moves forward however short the budget is.
    options.callBudgetSeconds = 1e-9;
    platform::Scene scene;
    BgPlayer& player = AddVoicePlayer(scene.CreateRoot("Main"), options);
    WritePack(300,
        {{"phrases.txt", Bytes("a\nb\nc\n")}, {"0.ogg", EncodeVoice(1, 1000)},
            {"1.ogg", EncodeVoice(1, 2000)}, {"2.ogg", EncodeVoice(1, 3000)}});
    WritePack(500, {{"phrases.txt", Bytes("x\n")}, {"0.ogg", EncodeVoice(1, 4000)}});
    ASSERT_EQ(player.LanguagesInit(0, {3000, 3001, 3002, 5000}), 1);
    std::vector<int> results;
    std::vector<int> progress;
    for (int call = 0; call < 10; ++call) {
        results.push_back(player.LanguagesLoadNext());
        progress.push_back(player.LanguagesGetProgress());
        if (results.back() == 0) {
            break;
        }
    }
    // One voice per call: three for the first pack, one for the second, then the end.
    EXPECT_EQ(results, (std::vector<int> {1, 1, 1, 1, 0}));
    // Progress may stand still between calls but must not fall while a pack is only partly
    // decoded.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
    ASSERT_EQ(player.voices.size(), 4u);
    for (size_t slot = 0; slot < 4; ++slot) {
        ASSERT_NE(player.voices[slot], nullptr) << slot;
    }
    // Every voice has a different length, so the frame count proves that the right recording
    // reached the right slot even though the pack was spread over several calls.
    EXPECT_EQ(player.voices[static_cast<size_t>(player.voiceId[0][2])]->Frames(), 3000);
    EXPECT_EQ(player.voices[static_cast<size_t>(player.voiceId[1][0])]->Frames(), 4000);
    EXPECT_EQ(player.LanguagesPhrases(5), "x\n");
}

TEST_F(VoicePlayerTest, NamesTheAppAndItsDataFolder)
{
    EXPECT_EQ(BgPlayer::GetAppName(), "Wordvane Multi");
    EXPECT_EQ(player_->GetDataPath(), folders_.dataPath);
}

TEST_F(VoicePlayerTest, TheAppsPlayerUsesItsFoldersAndItsAudioOutput)
{
    std::unique_ptr<platform::AudioOutput> audio = platform::AudioOutput::OpenSilent([this] { return now_; });
    Services services;
    // Cuts off the trailing slash. GetDataPath must return it again, since the player puts file
    // names straight after the folder.
    services.folders.dataPath = folders_.dataPath.substr(0, folders_.dataPath.size() - 1);
    services.folders.cachePath = folders_.cachePath;
    // The services hold a plain pointer, so audio is declared before the scene and outlives the
    // player in it.
    services.audio = audio.get();
    platform::Scene scene;
    BgPlayer& player = AddVoicePlayer(scene.CreateRoot("Main"), services);
    EXPECT_EQ(player.GetDataPath(), folders_.dataPath);

    WritePack(700, {{"phrases.txt", Bytes("a\n")}, {"0.ogg", EncodeVoice(1, 8000)}});
    ASSERT_EQ(player.LanguagesInit(0, {7000}), 1);
    // A voice can be played as soon as its own pack is read; the call that returns 0 is not needed
    // first.
    ASSERT_EQ(player.LanguagesLoadNext(), 1);
    player.LanguagesPlay(7, 0, 1.0f);
    EXPECT_TRUE(player.LanguagesIsPlaying());
    now_ += 1.01;
    EXPECT_FALSE(player.LanguagesIsPlaying());
}

} // namespace
} // namespace wordvane
