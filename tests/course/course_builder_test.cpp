// Builds a two-level course into a temporary folder and reads it back the way the app and the
// service do: unscrambled packs, decoded voices, the catalog's versions and translations.

#include "course_builder.h"
#include "platform/pack_format.h"
#include "platform/vorbis.h"
#include "platform/zip_archive.h"
#include "source_text.h"
#include "speech_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sqlite3.h>
#include <sstream>

namespace wordvane::course {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector and no error, so a missing file only shows in
// the checks made on the bytes.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- Reading a pack back ---

bool DecodesAsVoice(const std::vector<uint8_t>& bytes, std::string& problem)
{
    // The problem text is set only when the result is false; on success it keeps what the caller
    // passed in.
    platform::VorbisDecodeResult decoded = platform::DecodeVorbis(bytes.data(), bytes.size());
    if (decoded.status != platform::VorbisStatus::Ok) {
        problem = platform::VorbisStatusName(decoded.status);
        return false;
    }
    // The length limit follows the sample rate: at 16000 Hz a voice needs at least 1600 frames.
    const platform::DecodedAudio& audio = decoded.audio;
    // Every phrase is at least a spoken word: a tenth of a second or more of mono sound.
    if (audio.channels != 1 || audio.sampleRate < 8000 || audio.frames < audio.sampleRate / 10) {
        problem = std::to_string(audio.channels) + " channels, " + std::to_string(audio.sampleRate) + " Hz, "
            + std::to_string(audio.frames) + " frames";
        return false;
    }
    return true;
}

// A pack that could not be unscrambled or extracted has opened == false and no files, so tests
// check opened before they look at the contents.
struct PackContents {
    bool opened = false;
    std::map<std::string, std::vector<uint8_t>> files;
};

// The way the app reads a stored pack: unscrambled into "zip" in an emptied cache folder, then
// extracted beside it.
PackContents OpenPack(const fs::path& packsDir, int packId)
{
    PackContents contents;
    // The cache lies beside the packs folder inside the test's data folder, so TearDown also
    // removes what an early return leaves behind.
    fs::path cache = packsDir.parent_path() / "cache";
    std::error_code error;
    // Files of a pack opened earlier would otherwise be counted as this one's, since every pack
    // uses the same names. The error is ignored because the folder may not exist yet.
    fs::remove_all(cache, error);
    fs::create_directories(cache);
    // The key is derived from the pack's id as well as the product settings, so a pack opens only
    // under the id it was built for.
    std::vector<uint8_t> key = platform::PackKey(platform::ProductSettings {}, packId);
    fs::path zip = cache / "zip";
    if (!platform::ScramblePackFile((packsDir / platform::PackFileName(packId)).string(), zip.string(), key))
        return contents;
    std::unique_ptr<platform::ZipArchive> archive = platform::ZipArchive::OpenFile(zip.string());
    if (!archive || archive->ExtractAll(cache.string()) != platform::ZipOutcome::Ok)
        return contents;
    // Set only after the whole archive was extracted, so a damaged entry counts as a pack that
    // does not open.
    contents.opened = true;
    for (const fs::directory_entry& entry : fs::directory_iterator(cache)) {
        // The unscrambled archive lies in the same folder as its extracted files; counting it
        // would break the checks on the exact number of files.
        if (entry.path().filename() != "zip")
            contents.files[entry.path().filename().string()] = ReadBytes(entry.path());
    }
    fs::remove_all(cache, error);
    return contents;
}

// A newline at the end of the text adds no empty last line: "a\nb\n" gives two lines, which lets
// the tests compare the line count with kPhrasesPerLevel.
std::vector<std::string> PhraseLines(const std::vector<uint8_t>& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(std::string(text.begin(), text.end()));
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// --- Reading the catalog ---

class Catalog {
public:
    explicit Catalog(const fs::path& path)
    {
        // Opened read-only, so looking at a catalog that was not built cannot create an empty one.
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Catalog() { sqlite3_close(db_); }

    // Gives every column as text, with NULL as an empty string. A statement that does not compile
    // is recorded as a test failure, so a test that expects no rows cannot pass because of a
    // mistyped query.
    std::vector<std::vector<std::string>> Query(const std::string& sql) const
    {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << sql;
            return rows;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                // SQLite's text pointer is valid only until the next step or finalize, so it is
                // copied into the row at once.
                const unsigned char* text = sqlite3_column_text(statement, c);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    }

    // A missing key and an empty value both give an empty string.
    std::string Meta(const std::string& key) const
    {
        auto rows = Query("SELECT value FROM meta WHERE key = '" + key + "'");
        return rows.empty() ? "" : rows[0][0];
    }

    // Maps the pack id to the version that last changed it and its file name. Tests read it with
    // operator[], where a missing pack appears as version 0 with an empty name and so fails the
    // comparison.
    std::map<int, std::pair<int, std::string>> Packs() const
    {
        std::map<int, std::pair<int, std::string>> packs;
        for (const auto& row : Query("SELECT id, changed_version, file FROM packs"))
            packs[std::stoi(row[0])] = {std::stoi(row[1]), row[2]};
        return packs;
    }

private:
    sqlite3* db_ = nullptr;
};

// --- Fixture ---

class CourseBuilderTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for every test, so each starts with its own empty folder and
    // its first build has no earlier catalog to compare with. Builds within one test share the
    // folder, which is how the rebuild tests work.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "wordvane-course-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dataDir_ = pattern;
    }
    void TearDown() override
    {
        // With an error code remove_all does not throw, so a cleanup that fails cannot hide the
        // test's own result.
        std::error_code error;
        fs::remove_all(dataDir_, error);
    }

    // The levels are those of the English course. Spanish packs appear only when a test sets
    // spanishLevels: the first test gets exactly the two English packs back.
    CourseBuildOptions Options(int levels = 2) const
    {
        CourseBuildOptions options;
        options.dataDir = dataDir_.string();
        options.levels = levels;
        options.jobs = 2;
        return options;
    }

    // For builds that must succeed. The check does not stop the test, and it would fail on a
    // refusal, so tests that expect one call BuildCourse themselves.
    CourseBuildResult Build(const CourseBuildOptions& options) const
    {
        CourseBuildResult result = BuildCourse(options);
        EXPECT_TRUE(result.ok) << result.error;
        return result;
    }

    fs::path PacksDir() const { return dataDir_ / "packs"; }
    // The object is built directly in the caller, without a copy, so the SQLite handle keeps a
    // single owner that closes it once.
    Catalog OpenCatalog() const { return Catalog(dataDir_ / "catalog.db"); }

    fs::path dataDir_;
};

TEST_F(CourseBuilderTest, PacksHoldThePhraseListAndOneDecodableVoicePerPhrase)
{
    CourseBuildResult result = Build(Options());
    // The pack id is 100 times the level, counted from 0, plus the number of the course: 0 and 100
    // are the two English levels, and 102 is the second Spanish one.
    EXPECT_EQ(result.builtPacks, (std::vector<int> {0, 100}));

    for (int level : {0, 1}) {
        SCOPED_TRACE("level " + std::to_string(level));
        int packId = platform::PackId(level, kCourseLanguage);
        PackContents pack = OpenPack(PacksDir(), packId);
        ASSERT_TRUE(pack.opened);
        ASSERT_EQ(pack.files.count("phrases.txt"), 1u);
        const std::vector<uint8_t>& list = pack.files["phrases.txt"];
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.back(), '\n');
        std::vector<std::string> lines = PhraseLines(list);
        ASSERT_EQ(lines.size(), static_cast<size_t>(kPhrasesPerLevel));
        for (size_t k = 0; k < lines.size(); ++k)
            EXPECT_EQ(lines[k], WrittenPhrases()[level * kPhrasesPerLevel + k].text);

        // The one extra file is phrases.txt. Together with the lookup of each numbered voice
        // below, the exact count rules out stray files in the pack.
        EXPECT_EQ(pack.files.size(), static_cast<size_t>(kPhrasesPerLevel) + 1);
        for (int k = 0; k < kPhrasesPerLevel; ++k) {
            std::string name = std::to_string(k) + ".ogg";
            ASSERT_EQ(pack.files.count(name), 1u) << name;
            std::string problem;
            EXPECT_TRUE(DecodesAsVoice(pack.files[name], problem)) << name << ": " << problem;
        }
    }
}

// --- Voices ---

struct VoiceFigures {
    // Decibels relative to full scale, where a sample of 1.0 is 0 dBFS and quieter sound is
    // negative.
    double peakDbfs = 0;
    double levelDbfs = 0; // power of the 20 ms frames within 30 dB of the loudest
    double leadSeconds = 0; // before the signal first reaches -40 dBFS
    double tailSeconds = 0; // after it last does
    int fullScale = 0; // samples at full scale
};

// Works in two passes: over single samples for the peak and the silence at both ends, then over 20
// ms frames for the loudness.
VoiceFigures Measure(const platform::DecodedAudio& audio)
{
    VoiceFigures figures;
    const std::vector<float>& x = audio.samples;
    double peak = 0;
    // Both stay -1 when no sample reaches the threshold. The lead then comes out negative, which
    // is how the test below notices a silent voice.
    int64_t first = -1;
    int64_t last = -1;
    for (int64_t i = 0; i < static_cast<int64_t>(x.size()); ++i) {
        const double magnitude = std::fabs(x[static_cast<size_t>(i)]);
        peak = std::max(peak, magnitude);
        // 32767 / 32768 is the largest positive 16-bit sample as a fraction of full scale, so a
        // clipped peak counts in either direction.
        figures.fullScale += magnitude >= 32767.0 / 32768.0 ? 1 : 0;
        // An amplitude of 0.01 is -40 dBFS, since 20 * log10(0.01) = -40.
        if (magnitude >= 0.01) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    // The lower bound keeps the logarithm finite: complete silence reads as -180 dBFS.
    figures.peakDbfs = 20 * std::log10(std::max(peak, 1e-9));
    figures.leadSeconds = static_cast<double>(first) / audio.sampleRate;
    // Counts the samples after the last loud one, so a voice that is loud up to its final sample
    // has a tail of 0.
    figures.tailSeconds = static_cast<double>(static_cast<int64_t>(x.size()) - 1 - last) / audio.sampleRate;
    std::vector<double> powers;
    // A fiftieth of the rate is 20 ms, for example 320 samples at 16000 Hz.
    const size_t frame = static_cast<size_t>(audio.sampleRate / 50);
    // Only whole frames are measured; a shorter rest at the end is left out, as its power would
    // not compare with the others.
    for (size_t start = 0; start + frame <= x.size(); start += frame) {
        double sum = 0;
        for (size_t i = start; i < start + frame; ++i)
            sum += static_cast<double>(x[i]) * x[i];
        powers.push_back(sum / frame);
    }
    const double loudest = powers.empty() ? 0 : *std::max_element(powers.begin(), powers.end());
    double sum = 0;
    int counted = 0;
    for (double power : powers) {
        // A thousandth of the power is 30 dB down. Frames below that are pauses, and counting them
        // would make a phrase with gaps between its words look quieter than it is spoken.
        if (power >= loudest / 1000) {
            sum += power;
            ++counted;
        }
    }
    // The factor is 10 and not 20 because these are powers, not amplitudes. A clip shorter than
    // one frame has nothing to average and gets -200.
    figures.levelDbfs = counted > 0 ? 10 * std::log10(sum / counted) : -200;
    return figures;
}

TEST_F(CourseBuilderTest, VoicesAreEvenlyLoudBelowFullScaleAndStartAtOnce)
{
    // The engines leave 0.15 s and more of silence before a phrase and speak some louder than
    // others; the builder trims and evens them, in both courses' voices.
    CourseBuildOptions options = Options();
    options.spanishLevels = 2;
    Build(options);
    for (int language : {kCourseLanguage, platform::kSpanishLanguage}) {
        SCOPED_TRACE("course " + std::to_string(language));
        // Collected over both levels of a course, so that a jump in loudness between two packs
        // shows as well as one within a pack.
        std::vector<std::pair<std::string, double>> levels;
        for (int level : {0, 1}) {
            PackContents pack = OpenPack(PacksDir(), platform::PackId(level, language));
            ASSERT_TRUE(pack.opened);
            std::vector<std::string> lines = PhraseLines(pack.files["phrases.txt"]);
            for (size_t k = 0; k < lines.size(); ++k) {
                SCOPED_TRACE(lines[k]);
                platform::VorbisDecodeResult decoded = platform::DecodeVorbis(
                    pack.files[std::to_string(k) + ".ogg"].data(), pack.files[std::to_string(k) + ".ogg"].size());
                ASSERT_EQ(decoded.status, platform::VorbisStatus::Ok);
                EXPECT_EQ(decoded.audio.channels, 1);
                EXPECT_GE(decoded.audio.sampleRate, 16000);
                VoiceFigures figures = Measure(decoded.audio);
                // -1 dBFS is an amplitude of about 0.89.
                EXPECT_LE(figures.peakDbfs, -1.0);
                EXPECT_EQ(figures.fullScale, 0);
                // Fails for a voice that never reaches the threshold, whose lead is negative; the
                // upper limit alone would let it pass.
                EXPECT_GE(figures.leadSeconds, 0.0);
                EXPECT_LE(figures.leadSeconds, 0.10);
                EXPECT_LE(figures.tailSeconds, 0.25);
                levels.emplace_back(lines[k], figures.levelDbfs);
            }
        }
        ASSERT_EQ(levels.size(), 2u * kPhrasesPerLevel);
        std::vector<double> sorted;
        for (const auto& [text, level] : levels)
            sorted.push_back(level);
        std::sort(sorted.begin(), sorted.end());
        // Each voice is compared with the middle one of its own course, which a few outliers
        // barely move, so the failing phrases are the ones named. The two courses need not be
        // equally loud.
        const double median = sorted[sorted.size() / 2];
        for (const auto& [text, level] : levels)
            EXPECT_NEAR(level, median, 3.0) << text << " against the median " << median << " dBFS";
    }
}

TEST_F(CourseBuilderTest, PacksCannotBeOpenedWithAnotherKey)
{
    Build(Options(1));
    // The archive's directory at the end may lie in a plain stretch; its entries never do.
    auto readable = [](std::vector<uint8_t> bytes) {
        // Opening the archive is not proof enough, so an entry has to be read as well.
        std::unique_ptr<platform::ZipArchive> archive = platform::ZipArchive::OpenMemory(std::move(bytes));
        return archive && archive->ReadEntry(0).has_value();
    };
    std::vector<uint8_t> bytes = ReadBytes(PacksDir() / "000.dat");
    // The bytes as they lie on disk, without any key.
    EXPECT_FALSE(readable(bytes));
    platform::ProductSettings other;
    other.applicationId = "com.example.other";
    // ScramblePackBytes changes the bytes in place, so the wrong key is tried on a copy and the
    // stored bytes stay intact for the right one.
    std::vector<uint8_t> wrong = bytes;
    platform::ScramblePackBytes(wrong, platform::PackKey(other, 0), 0);
    EXPECT_FALSE(readable(wrong));
    // Applying the pack's key to the stored bytes restores the archive. This shows that the
    // refusals above come from the key and not from a broken pack.
    platform::ScramblePackBytes(bytes, platform::PackKey(platform::ProductSettings {}, 0), 0);
    EXPECT_TRUE(readable(bytes));
}

TEST_F(CourseBuilderTest, FirstBuildRecordsVersionOnePacksAndTranslations)
{
    Build(Options());
    Catalog catalog = OpenCatalog();
    // Both versions start at 1. Later builds raise "version" while "first_version" stays, as the
    // test of an edited level checks.
    EXPECT_EQ(catalog.Meta("version"), "1");
    EXPECT_EQ(catalog.Meta("first_version"), "1");
    auto packs = catalog.Packs();
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0], std::make_pair(1, std::string("000.dat")));
    EXPECT_EQ(packs[100], std::make_pair(1, std::string("100.dat")));

    struct Case {
        const char* native;
        const char* phrase;
        const char* translation;
    };
    // The values go into the SQL between single quotes, so a phrase listed here must not contain
    // an apostrophe. Alternatives are stored in one field, separated by "|".
    for (const Case& c : {
             Case {"es", "hello", "hola"},
             Case {"ru", "thank you", "спасибо"},
             Case {"fr", "good night", "bonne nuit"},
             Case {"pt", "how are you", "como vai|como está"},
             Case {"pt", "enjoy your meal", "bom apetite|bom proveito"},
         }) {
        auto rows = catalog.Query(
            std::string("SELECT translation FROM translations WHERE learned = 'en' AND native = '") + c.native
            + "' AND phrase = '" + c.phrase + "'");
        ASSERT_EQ(rows.size(), 1u) << c.native << " " << c.phrase;
        EXPECT_EQ(rows[0][0], c.translation);
    }
    // Every phrase of both levels into each of the four languages.
    auto counts = catalog.Query("SELECT native, COUNT(*) FROM translations GROUP BY native ORDER BY native");
    // The count of groups also rules out rows for a language the course does not offer.
    ASSERT_EQ(counts.size(), 4u);
    for (const auto& row : counts)
        EXPECT_EQ(row[1], std::to_string(2 * kPhrasesPerLevel)) << row[0];
}

TEST_F(CourseBuilderTest, SecondBuildWithNothingChangedKeepsEverything)
{
    Build(Options());
    std::vector<uint8_t> before = ReadBytes(PacksDir() / "100.dat");
    // Identical bytes could also come from writing the file again, so the modification time is
    // compared too; it proves that the pack was left alone.
    auto modified = fs::last_write_time(PacksDir() / "100.dat");

    CourseBuildResult again = Build(Options());
    EXPECT_TRUE(again.builtPacks.empty());
    // The version moves only when a pack changes, not with every build.
    EXPECT_EQ(again.version, 1);
    Catalog catalog = OpenCatalog();
    EXPECT_EQ(catalog.Meta("version"), "1");
    EXPECT_EQ(catalog.Packs()[100].first, 1);
    EXPECT_EQ(fs::last_write_time(PacksDir() / "100.dat"), modified);
    EXPECT_EQ(ReadBytes(PacksDir() / "100.dat"), before);
}

TEST_F(CourseBuilderTest, ChangingOneLevelBumpsTheVersionAndMarksOnlyItsPack)
{
    Build(Options());
    CourseBuildOptions edited = Options();
    edited.minCoverage = 0; // the edit translates into Spanish only
    // The edit works on the course's content before the build. Level index 1 is pack 100, so that
    // is the only pack that may change.
    edited.editContent = [](std::vector<CourseLevel>& levels) {
        levels[1].phrases[3].text = "where is the museum";
        levels[1].phrases[3].translations = {{"es", "dónde está el museo"}};
    };
    CourseBuildResult result = Build(edited);
    EXPECT_EQ(result.builtPacks, std::vector<int> {100});
    EXPECT_EQ(result.version, 2);

    Catalog catalog = OpenCatalog();
    EXPECT_EQ(catalog.Meta("version"), "2");
    EXPECT_EQ(catalog.Meta("first_version"), "1");
    auto packs = catalog.Packs();
    // Each pack keeps the catalog version of its own last change: pack 0 stays at 1 although the
    // catalog is now at 2.
    EXPECT_EQ(packs[0].first, 1);
    EXPECT_EQ(packs[100].first, 2);
    std::vector<std::string> lines = PhraseLines(OpenPack(PacksDir(), 100).files["phrases.txt"]);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[3], "where is the museum");
    EXPECT_EQ(
        catalog.Query("SELECT native, translation FROM translations WHERE phrase = 'where is the museum'"),
        (std::vector<std::vector<std::string>> {{"es", "dónde está el museo"}}));
    // The phrase that stood at level 1, place 3 before the edit; its translations must leave the
    // catalog together with it.
    const std::string replaced = WrittenPhrases()[kPhrasesPerLevel + 3].text;
    EXPECT_TRUE(catalog.Query("SELECT * FROM translations WHERE phrase = '" + replaced + "'").empty());

    // The edit stays: building it again changes nothing more.
    CourseBuildResult again = Build(edited);
    EXPECT_TRUE(again.builtPacks.empty());
    EXPECT_EQ(again.version, 2);
}

TEST_F(CourseBuilderTest, AnotherVoiceRebuildsEveryPackOnce)
{
    Build(Options());
    CourseBuildOptions other = Options();
    // The phrases are unchanged, but the voice is part of what makes a pack current, so every pack
    // is out of date until it has been built once with the new voice.
    other.voice = "flite:kal16";
    CourseBuildResult result = Build(other);
    EXPECT_EQ(result.builtPacks, (std::vector<int> {0, 100}));
    EXPECT_EQ(result.version, 2);
    EXPECT_TRUE(Build(other).builtPacks.empty());

    // An unknown voice is refused before anything is recorded: the catalog checked below still has
    // the version of the last good build.
    other.voice = "flite:nobody";
    CourseBuildResult refused = BuildCourse(other);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("nobody"), std::string::npos) << refused.error;
    EXPECT_EQ(OpenCatalog().Meta("version"), "2");
}

TEST_F(CourseBuilderTest, ChangedTranslationAloneMarksThePack)
{
    // The app drops a level's cached translations only when its pack is named as changed.
    Build(Options());
    CourseBuildOptions edited = Options();
    edited.editContent
        = [](std::vector<CourseLevel>& levels) { levels[0].phrases[0].translations["es"] = "buenas"; };
    CourseBuildResult result = Build(edited);
    // Neither the phrase list nor the voices differ here; the translation alone makes the pack
    // count as changed.
    EXPECT_EQ(result.builtPacks, std::vector<int> {0});
    EXPECT_EQ(OpenCatalog().Packs()[0].first, 2);
}

TEST_F(CourseBuilderTest, MissingPackFileIsBuiltAgain)
{
    Build(Options());
    fs::remove(PacksDir() / "000.dat");
    // Unchanged content is not enough to skip a pack: its file must be there too. Building it
    // again counts as a change, so its version goes from 1 to 2 even though its phrases are the
    // same.
    CourseBuildResult result = Build(Options());
    EXPECT_EQ(result.builtPacks, std::vector<int> {0});
    EXPECT_TRUE(OpenPack(PacksDir(), 0).opened);
    EXPECT_EQ(OpenCatalog().Packs()[0].first, 2);
}

TEST_F(CourseBuilderTest, FewerLevelsRemoveTheLaterPacks)
{
    Build(Options(2));
    CourseBuildResult result = Build(Options(1));
    // Removed packs are reported apart from built ones. Removal alone does not raise the catalog's
    // version, which stays at 1 below.
    EXPECT_EQ(result.removedPacks, std::vector<int> {100});
    EXPECT_TRUE(result.builtPacks.empty());
    EXPECT_FALSE(fs::exists(PacksDir() / "100.dat"));
    Catalog catalog = OpenCatalog();
    EXPECT_EQ(catalog.Packs().count(100), 0u);
    // One native language is enough to show that the removed level's translations are gone: one
    // level's worth is left.
    EXPECT_EQ(catalog.Query("SELECT COUNT(*) FROM translations WHERE native = 'es'")[0][0],
        std::to_string(kPhrasesPerLevel));
    EXPECT_EQ(catalog.Meta("version"), "1");
}

TEST_F(CourseBuilderTest, MissingDictionariesFailTheBuild)
{
    CourseBuildOptions options = Options();
    options.dictionaryDir = (dataDir_ / "no-such-folder").string();
    CourseBuildResult result = BuildCourse(options);
    EXPECT_FALSE(result.ok);
    // The error names the dictionary that could not be loaded, so that whoever runs the build
    // knows what to install.
    EXPECT_NE(result.error.find("freedict-eng-rus"), std::string::npos) << result.error;
    EXPECT_FALSE(fs::exists(dataDir_ / "catalog.db"));
}

TEST_F(CourseBuilderTest, ABuildBelowTheCoverageItIsToldIsRefused)
{
    CourseBuildOptions edited = Options();
    // One missing French translation among all phrases of both levels, so every other language
    // stays complete.
    edited.editContent = [](std::vector<CourseLevel>& levels) { levels[1].phrases[5].translations.erase("fr"); };
    CourseBuildResult refused = BuildCourse(edited);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("coverage"), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find("fr"), std::string::npos) << refused.error;
    // The counts are filled in for a refused build as well, so that the gap can be reported.
    EXPECT_EQ(refused.translated["fr"], 2 * kPhrasesPerLevel - 1);
    EXPECT_FALSE(fs::exists(PacksDir() / "000.dat")) << "nothing is published";

    // Without a setting of its own the build asks for every translation; at 98 percent the one gap
    // is let through, and the count still shows it.
    edited.minCoverage = 98;
    CourseBuildResult built = Build(edited);
    EXPECT_EQ(built.translated["fr"], 2 * kPhrasesPerLevel - 1);
    EXPECT_EQ(built.translated["ru"], 2 * kPhrasesPerLevel);
}

TEST_F(CourseBuilderTest, EachCourseHoldsTheCoverageForEachOfItsNativeLanguages)
{
    // English is translated throughout; one Spanish phrase lacks its English.
    CourseBuildOptions edited = Options(1);
    // One English and two Spanish levels, so that the total expected below can only be that of the
    // Spanish course.
    edited.spanishLevels = 2;
    edited.editSpanishContent = [](std::vector<CourseLevel>& levels) { levels[1].phrases[4].translations.erase("en"); };
    CourseBuildResult refused = BuildCourse(edited);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("Spanish"), std::string::npos) << refused.error;
    // The leading space makes this match the language code and not just any word that contains
    // "en".
    EXPECT_NE(refused.error.find(" en"), std::string::npos) << refused.error;
    EXPECT_EQ(refused.translatedByCourse[platform::kSpanishLanguage]["en"], 2 * kPhrasesPerLevel - 1);
    EXPECT_EQ(refused.translatedByCourse[platform::kSpanishLanguage]["fr"], 2 * kPhrasesPerLevel);
    // The gap is in the Spanish course, yet the English pack must not appear either: the two are
    // published together or not at all.
    EXPECT_FALSE(fs::exists(PacksDir() / "000.dat")) << "neither course is published";

    edited.minCoverage = 98;
    CourseBuildResult built = Build(edited);
    EXPECT_TRUE(fs::is_regular_file(PacksDir() / "102.dat"));
    EXPECT_EQ(built.translatedByCourse[platform::kSpanishLanguage]["en"], 2 * kPhrasesPerLevel - 1);
}

// --- The full demo course ---

std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Empty pieces in the middle are kept, so "a||b" gives three entries and the check for empty
// alternatives can catch them. A separator at the very end adds no piece, and an empty translation
// gives none at all.
std::vector<std::string> Alternatives(const std::string& translation)
{
    std::vector<std::string> pieces;
    std::istringstream in(translation);
    std::string piece;
    while (std::getline(in, piece, '|'))
        pieces.push_back(piece);
    return pieces;
}

// Takes a copy because it sorts. An even count averages the two middle values, so {1, 2, 4, 9}
// gives 3. The list must not be empty.
double Median(std::vector<int> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

TEST_F(CourseBuilderTest, TheFullCourseIsTranslatedOrderedAndFreeOfAmbiguousQuestions)
{
    CourseBuildOptions options = Options(kDefaultLevelCount);
    options.jobs = 0;
    // Only the machine translations shipped beside the sources: the same course on every machine.
    options.runTranslator = false;
    // What the course says is checked here, its voices above: the quickest of flite's voices,
    // which reads text with the same English front end as the default one.
    options.voice = "flite:kal16";
    CourseBuildResult result = Build(options);
    ASSERT_TRUE(result.ok);
    const int total = kDefaultLevelCount * kPhrasesPerLevel;
    EXPECT_EQ(result.phrases, total);
    for (const std::string& code : CourseNativeCodes())
        EXPECT_EQ(result.translated[code], total) << code;

    std::map<std::string, std::map<std::string, std::string>> translations; // native -> phrase -> text
    for (const auto& row : OpenCatalog().Query("SELECT native, phrase, translation FROM translations"))
        translations[row[0]][row[1]] = row[2];
    // Words whose first source gives another sense first, or a stand-in.
    struct Sense {
        const char* text;
        const char* code;
        const char* main;
    };
    for (const Sense& sense : {Sense {"train", "fr", "train"}, Sense {"technique", "fr", "technique"},
             Sense {"late", "fr", "tard"}, Sense {"key", "fr", "clé"}, Sense {"dove", "es", "pichón"},
             Sense {"stand", "pt", "estar de pé"}, Sense {"bubble", "pt", "bolha de ar"},
             Sense {"bug", "es", "insecto"}, Sense {"video", "pt", "vídeo"}, Sense {"bank", "ru", "банк"},
             Sense {"fast", "ru", "быстрый"}, Sense {"cold", "es", "frío"}}) {
        // The first alternative is the one checked, since it is the one MainTranslation returns
        // and the sense the course stands for.
        auto found = translations[sense.code].find(sense.text);
        ASSERT_NE(found, translations[sense.code].end()) << sense.text;
        EXPECT_EQ(MainTranslation(found->second), sense.main) << sense.text << " in " << sense.code;
    }
    const BlockList blocked = ParseBlockList(ReadText(options.blockListFile));
    ASSERT_FALSE(blocked.words.empty());
    // With a rule switched off in the list, the later checks against blocked phrases would pass
    // without testing it.
    ASSERT_TRUE(blocked.hyphenated && blocked.participles && blocked.lateNumbers);
    std::string error;
    auto frequencies = LoadWordFrequencies(options.frequencyFile, error);
    ASSERT_TRUE(frequencies.has_value()) << error;
    // Starts at 1 so that the bands are never worked out against a highest count of zero.
    int topCount = 1;
    for (const auto& [lemma, frequency] : *frequencies)
        topCount = std::max(topCount, frequency.count);
    std::set<std::string> written;
    for (const CoursePhrase& phrase : WrittenPhrases())
        written.insert(phrase.text);

    // Dictionaries from the native language into English. A language may have none here, so each
    // use below handles a code that is not found.
    std::map<std::string, DictdDictionary> reverseDictionaries;
    for (const NativeLanguageSource& source : ReverseLanguageSources()) {
        std::optional<DictdDictionary> dictionary = DictdDictionary::Load(options.dictionaryDir + "/" + source.stem, error);
        ASSERT_TRUE(dictionary.has_value()) << error;
        reverseDictionaries.emplace(source.code, std::move(*dictionary));
    }
    // Kept across the whole course, as no phrase may come back in a later level; the sets inside
    // the loop start anew for each level.
    std::set<std::string> seen;
    std::vector<double> medians;
    std::vector<std::string> spokenTogether; // phrases of several words or with an apostrophe
    int adjacentPairs = 0;
    int alphabeticalPairs = 0;
    for (int level = 0; level < kDefaultLevelCount; ++level) {
        SCOPED_TRACE("level " + std::to_string(level + 1));
        PackContents pack = OpenPack(PacksDir(), platform::PackId(level, kCourseLanguage));
        ASSERT_TRUE(pack.opened);
        std::vector<std::string> lines = PhraseLines(pack.files["phrases.txt"]);
        ASSERT_EQ(lines.size(), static_cast<size_t>(kPhrasesPerLevel));
        EXPECT_EQ(pack.files.size(), static_cast<size_t>(kPhrasesPerLevel) + 1) << "a voice per phrase";
        std::set<std::string> levelTexts;
        for (const std::string& text : lines)
            levelTexts.insert(FoldCase(text));
        std::vector<int> bands;
        std::map<std::string, std::string> mains;
        std::map<char, int> classes;
        // Compares each phrase with the one before it, so a level adds one pair fewer than it has
        // phrases.
        for (size_t k = 1; k < lines.size(); ++k) {
            ++adjacentPairs;
            alphabeticalPairs += FoldCase(lines[k - 1]) < FoldCase(lines[k]) ? 1 : 0;
        }
        for (const std::string& text : lines) {
            EXPECT_TRUE(seen.insert(FoldCase(text)).second) << "twice: " << text;
            EXPECT_EQ(blocked.words.count(FoldCase(text)), 0u) << "blocked: " << text;
            if (text.find_first_of(" '") != std::string::npos)
                spokenTogether.push_back(text);
            // Phrases written by hand and core words were chosen on purpose, so the filter rules
            // and the need for a frequency count apply only to the others.
            const bool own = written.count(text) != 0 || IsCoreWord(text);
            if (!own) {
                EXPECT_FALSE(BlockedByRule(blocked, text, *frequencies)) << "left out by a rule: " << text;
                EXPECT_FALSE(level >= kNumberWordsUntilLevel && IsNumberWord(text)) << "a late number: " << text;
            }
            if (!own) {
                auto frequency = frequencies->find(text);
                ASSERT_NE(frequency, frequencies->end()) << text << " has no count";
                bands.push_back(FrequencyBand(frequency->second.count, topCount));
                ++classes[frequency->second.wordClass];
            } else {
                // Chosen phrases count as the commonest band. They are left out of the word
                // classes, whose limits concern only the words picked by frequency.
                bands.push_back(0);
            }
            for (const std::string& code : CourseNativeCodes()) {
                auto found = translations[code].find(text);
                ASSERT_NE(found, translations[code].end()) << code << " " << text;
                const std::string& translation = found->second;
                std::vector<std::string> alternatives = Alternatives(translation);
                ASSERT_FALSE(alternatives.empty()) << code << " " << text;
                EXPECT_LE(alternatives.size(), 3u) << code << " " << translation;
                for (const std::string& alternative : alternatives) {
                    // No labels, notes, abbreviations or examples; nothing empty.
                    EXPECT_FALSE(alternative.empty()) << code << " " << translation;
                    EXPECT_EQ(alternative.find_first_of("()[]{}_=;:.0123456789*#@/"), std::string::npos)
                        << code << " " << text << " = " << translation;
                    // A translation that equals its own phrase is judged further down. One that
                    // equals another phrase of the same level would make two answers look right.
                    if (FoldCase(alternative) != FoldCase(text)) {
                        EXPECT_EQ(levelTexts.count(FoldCase(alternative)), 0u)
                            << code << ": " << text << " = " << translation << " is another phrase of the level";
                    }
                }
                // The English word itself only as the language's real word for that sense (its own
                // dictionary gives the word that sense, or it is written by hand), and never where
                // the placement test asks.
                if (level >= 2 && FoldCase(alternatives.front()) == FoldCase(text)) {
                    // The first two levels are exempt from the checks in this block.
                    EXPECT_FALSE(IsPlacementLevel(level, kDefaultLevelCount))
                        << code << " answers itself: " << text;
                    auto reverse = reverseDictionaries.find(code);
                    // Without a dictionary for the language the list is empty, and then only a
                    // core word may be its own translation.
                    const std::vector<std::string> back = reverse == reverseDictionaries.end()
                        ? std::vector<std::string>()
                        : reverse->second.Translations(FoldCase(text), 12);
                    EXPECT_TRUE(IsCoreWord(text)
                        || std::any_of(back.begin(), back.end(),
                            [&](const std::string& sense) {
                                return FoldCase(TrimBlanks(sense)) == FoldCase(text);
                            }))
                        << code << " answers itself: " << text << " = " << translation;
                }
                // The English word as a translation only where the language has that word.
                auto reverse = reverseDictionaries.find(code);
                // Unlike the block above, this covers every level and all alternatives, not just
                // the first; it asks only that the word has an entry, not that the entry gives the
                // same sense.
                if (reverse != reverseDictionaries.end()) {
                    for (const std::string& alternative : alternatives) {
                        if (FoldCase(alternative) == FoldCase(text)) {
                            EXPECT_FALSE(reverse->second.Lookup(FoldCase(text)).empty())
                                << code << ": " << text << " = " << translation << " stands in";
                        }
                    }
                }
                // The key joins language and main translation, such as "es hola", so languages do
                // not clash. emplace keeps the earlier entry, which lets the message name the
                // phrase that already has this translation. The map belongs to one level, so
                // different levels may share a translation.
                auto [other, fresh] = mains.emplace(code + " " + FoldCase(alternatives.front()), text);
                EXPECT_TRUE(fresh) << code << ": " << text << " and " << other->second << " share "
                                   << alternatives.front();
            }
        }
        medians.push_back(Median(bands));
        // Past the first words a level mixes word classes as the language does (about two
        // words in three are nouns): never more than half of another class, never nouns alone.
        if (level >= 40) {
            for (const auto& [wordClass, count] : classes) {
                // Nouns may take all but three places, any other class at most half. Only words
                // picked by frequency are counted.
                EXPECT_LE(count, wordClass == 'n' ? kPhrasesPerLevel - 3 : kPhrasesPerLevel / 2)
                    << count << " of class " << wordClass;
            }
        }
    }
    // A learner's order within a level, not the alphabet's (any other order gives about half).
    EXPECT_LT(alphabeticalPairs * 100, 60 * adjacentPairs)
        << alphabeticalPairs << " of " << adjacentPairs << " neighbouring phrases in alphabetical order";
    // Common first: the median band never falls from one level to the next, and the last
    // levels are far rarer than the first word levels.
    for (size_t level = 1; level < medians.size(); ++level)
        EXPECT_GE(medians[level], medians[level - 1]) << "level " << level + 1;
    // Index 20 is the 21st level, so the last level's median must lie more than five bands beyond
    // it.
    EXPECT_GT(medians.back(), medians[20] + 5);

    // Phrases of several words and apostrophes are spoken word by word, never as punctuation
    // or spelled out: the voice reads the phrase's letters as its words, an apostrophe at most
    // parting a word ("let's" as "let" and "'s").
    std::string voiceError;
    std::unique_ptr<SpeechSynth> synth = OpenVoice(options.voice, voiceError);
    ASSERT_TRUE(synth) << voiceError;
    ASSERT_FALSE(spokenTogether.empty());
    // Leaves out just the characters that part words, so "let's go" becomes "letsgo" and can be
    // compared with the spoken words joined together. A symbol read out as a word would add
    // letters and fail.
    auto letters = [](const std::string& text) {
        std::string kept;
        for (char c : text) {
            if (c != ' ' && c != '\'')
                kept += c;
        }
        return kept;
    };
    for (const std::string& text : spokenTogether) {
        const std::vector<std::string> spoken = synth->SpokenWords(text);
        std::string read;
        for (const std::string& word : spoken)
            read += word;
        EXPECT_EQ(letters(read), letters(FoldCase(text))) << text;
        const size_t words = static_cast<size_t>(std::count(text.begin(), text.end(), ' ')) + 1;
        const size_t apostrophes = static_cast<size_t>(std::count(text.begin(), text.end(), '\''));
        // "let's go" has two words and one apostrophe, so the voice may speak two or three words.
        // Fewer would mean words run together, more would mean that something was spelled out.
        EXPECT_GE(spoken.size(), words) << text;
        EXPECT_LE(spoken.size(), words + apostrophes) << text;
    }

    // The report summarises the same course.
    std::ostringstream report;
    // Reads the course back from its folder and not from the build's result, so it also covers
    // what was stored.
    ASSERT_TRUE(PrintCourseReport(dataDir_.string(), report, error)) << error;
    for (const std::string& code : CourseNativeCodes())
        EXPECT_NE(report.str().find("  " + code + "  " + std::to_string(total) + " of " + std::to_string(total)),
            std::string::npos) << report.str();
    EXPECT_NE(report.str().find("levels 1-2: hello"), std::string::npos) << report.str();
    // How many main translations a second source confirmed, per language: every one of the
    // checked levels' phrases not written by hand.
    EXPECT_NE(report.str().find("main translations a second source confirmed"), std::string::npos) << report.str();
    for (const std::string& code : CourseNativeCodes()) {
        std::smatch counts;
        // The matches in counts point into this string, so it needs a name and must live as long
        // as they are read; a temporary from report.str() would not do.
        const std::string text = report.str();
        ASSERT_TRUE(std::regex_search(
            text, counts, std::regex("\n  " + code + "  ([0-9]+) of ([0-9]+) / [0-9]+ of [0-9]+\n")))
            << code << "\n"
            << report.str();
        // The first number counts the confirmed translations and the second those checked, so
        // equal numbers mean that none is left unconfirmed.
        EXPECT_EQ(counts[1].str(), counts[2].str())
            << code << ": a main translation of the checked levels is unconfirmed";
        // Keeps the equality above from holding on next to nothing: "0 of 0" would satisfy it too.
        EXPECT_GT(std::stoi(counts[2].str()), 600) << code;
    }
}

} // namespace
} // namespace wordvane::course
