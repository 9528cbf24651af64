// Loading one 30-phrase level pack the way a 30-question lesson does, through the voice player
// (unscramble through the cache folder, extract, decode the asked voices into clips), against the
// bare cost of pulling the same entries out of the plain archive with libzip and decoding them with
// libvorbisfile into memory. Both keep every decoded voice until the end, as a lesson needs them
// all. The "ratio" counter of the paired benchmark is the app's time over the bare time, measured in
// the same iterations (goal: 1.25 or less). A pack of far more entries than a level holds shows
// what refusing it costs the lesson start.

#include "online/level_pack.h"
#include "online/level_pack_fixture.h"
#include "online/voice_player.h"
#include "platform/scene.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <vorbis/vorbisfile.h>
#include <zip.h>

namespace {

namespace fs = std::filesystem;
using namespace wordvane;

constexpr int kPackId = 1700;
constexpr int kPhrases = 30;
// About 1.5 s of mono speech at the course's rate.
constexpr long kVoiceFrames = 33075;

struct PackOnDisk {
    fs::path root;
    std::string plainArchive;
    online::PackReadRequest request;

    PackOnDisk()
    {
        std::string pattern = (fs::temp_directory_path() / "wordvane_pack_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        root = pattern;
        fs::create_directories(root / "data");
        fs::create_directories(root / "cache");
        std::vector<uint8_t> archive = online::testing::BuildArchive(
            root.string(), online::testing::PhrasePackEntries(kPhrases, kVoiceFrames));
        plainArchive = (root / "plain.zip").string();
        platform::files::Write(plainArchive, archive);
        request = {kPackId, (root / "data").string() + "/", (root / "cache").string() + "/",
            online::LevelPackKey(kPackId)};
        online::testing::StorePack(request.dataPath, kPackId, archive, request.key);
    }
    ~PackOnDisk()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

PackOnDisk& Pack()
{
    static PackOnDisk pack;
    return pack;
}

// A 30-question lesson of the pack's level asks for each of its phrases once.
std::vector<int> LessonLocations()
{
    std::vector<int> locations;
    for (int i = 0; i < kPhrases; ++i) {
        locations.push_back(kPackId / 100 * 1000 + i);
    }
    return locations;
}

// --- The app's way ---

// The voice player as a lesson drives it: the lesson's phrase locations, then one pack read.
struct AppPlayer {
    platform::Scene scene;
    BgPlayer* player = nullptr;

    AppPlayer()
    {
        BgPlayer::Options options;
        options.folders.dataPath = Pack().request.dataPath;
        options.folders.cachePath = Pack().request.cachePath;
        options.clock = [] { return 0.0; };
        player = &AddVoicePlayer(scene.CreateRoot("Main"), options);
    }
};

size_t AppLoad(AppPlayer& app, const std::vector<int>& locations)
{
    BgPlayer& player = *app.player;
    if (player.LanguagesInit(kPackId % 100, locations) != 1 || player.LanguagesLoadNext() != 1) {
        return 0;
    }
    size_t samples = player.LanguagesPhrases(kPackId / 100).size();
    for (const platform::AudioClipPtr& clip : player.voices) {
        samples += clip ? clip->samples.size() : 0;
    }
    return samples;
}

// --- The bare libraries ---

struct MemoryStream {
    const std::vector<uint8_t>* bytes;
    size_t position = 0;
};

size_t MemoryRead(void* target, size_t size, size_t count, void* source)
{
    auto* stream = static_cast<MemoryStream*>(source);
    const size_t wanted = size * count;
    const size_t left = stream->bytes->size() - stream->position;
    const size_t given = std::min(wanted, left);
    std::memcpy(target, stream->bytes->data() + stream->position, given);
    stream->position += given;
    return size == 0 ? 0 : given / size;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence)
{
    auto* stream = static_cast<MemoryStream*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<ogg_int64_t>(stream->position);
    } else if (whence == SEEK_END) {
        base = static_cast<ogg_int64_t>(stream->bytes->size());
    }
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(stream->bytes->size())) {
        return -1;
    }
    stream->position = static_cast<size_t>(target);
    return 0;
}

long MemoryTell(void* source)
{
    return static_cast<long>(static_cast<MemoryStream*>(source)->position);
}

size_t DecodeBare(const std::vector<uint8_t>& bytes, std::vector<std::vector<float>>& kept)
{
    MemoryStream stream {&bytes};
    OggVorbis_File file;
    const ov_callbacks callbacks {MemoryRead, MemorySeek, nullptr, MemoryTell};
    if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) {
        return 0;
    }
    const int channels = ov_info(&file, -1)->channels;
    std::vector<float> samples;
    samples.reserve(static_cast<size_t>(ov_pcm_total(&file, -1)) * static_cast<size_t>(channels));
    int section = 0;
    float** pcm = nullptr;
    long frames = 0;
    while ((frames = ov_read_float(&file, &pcm, 4096, &section)) > 0) {
        for (long i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c) {
                samples.push_back(pcm[c][i]);
            }
        }
    }
    ov_clear(&file);
    const size_t count = samples.size();
    kept.push_back(std::move(samples));
    return count;
}

// The decoded voices stay in memory together, as a lesson's voices do.
size_t BareLoad()
{
    std::vector<std::vector<float>> kept;
    int error = 0;
    zip_t* archive = zip_open(Pack().plainArchive.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        return 0;
    }
    size_t samples = 0;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < entries; ++index) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat);
        std::vector<uint8_t> bytes(static_cast<size_t>(stat.size));
        zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
        if (entry == nullptr) {
            continue;
        }
        zip_fread(entry, bytes.data(), bytes.size());
        zip_fclose(entry);
        if (std::strcmp(stat.name, "phrases.txt") == 0) {
            samples += bytes.size();
        } else {
            samples += DecodeBare(bytes, kept);
        }
    }
    zip_close(archive);
    return samples;
}

void BM_LevelPackAppLoad(benchmark::State& state)
{
    AppPlayer app;
    const std::vector<int> locations = LessonLocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(AppLoad(app, locations));
    }
}
BENCHMARK(BM_LevelPackAppLoad)->Unit(benchmark::kMillisecond);

void BM_LevelPackBareLibraries(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(BareLoad());
    }
}
BENCHMARK(BM_LevelPackBareLibraries)->Unit(benchmark::kMillisecond);

// Both ways in every iteration, so that the ratio compares like with like.
void BM_LevelPackLoadRatio(benchmark::State& state)
{
    AppPlayer player;
    const std::vector<int> locations = LessonLocations();
    using Clock = std::chrono::steady_clock;
    Clock::duration app {};
    Clock::duration bare {};
    size_t appSamples = 0;
    size_t bareSamples = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        appSamples = AppLoad(player, locations);
        const Clock::time_point middle = Clock::now();
        bareSamples = BareLoad();
        const Clock::time_point end = Clock::now();
        app += middle - start;
        bare += end - middle;
    }
    if (appSamples == 0 || appSamples != bareSamples) {
        state.SkipWithError("the two ways did not load the same samples");
        return;
    }
    state.counters["ratio"]
        = std::chrono::duration<double>(app).count() / std::chrono::duration<double>(bare).count();
    state.counters["goal"] = 1.25;
}
BENCHMARK(BM_LevelPackLoadRatio)->Unit(benchmark::kMillisecond);

// 150,000 empty entries, scrambled as stored: far more than a level holds, within the download's
// bound.
constexpr int kCrowdedPackId = 1701;
constexpr size_t kCrowdedEntries = 150000;

struct CrowdedPack {
    fs::path root;
    online::PackReadRequest request;

    CrowdedPack()
    {
        std::string pattern = (fs::temp_directory_path() / "wordvane_crowded_pack_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        root = pattern;
        fs::create_directories(root / "data");
        fs::create_directories(root / "cache");
        std::vector<online::testing::PackEntry> entries {{"phrases.txt", {'p', '\n'}}};
        for (size_t i = 1; i < kCrowdedEntries; ++i) {
            entries.push_back({std::to_string(i / 2) + (i % 2 == 0 ? ".ogg" : ".slow.ogg"), {}});
        }
        const std::vector<uint8_t> archive = online::testing::BuildArchive(root.string(), entries);
        request = {kCrowdedPackId, (root / "data").string() + "/", (root / "cache").string() + "/",
            online::LevelPackKey(kCrowdedPackId)};
        online::testing::StorePack(request.dataPath, kCrowdedPackId, archive, request.key);
    }
    ~CrowdedPack()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_LevelPackCrowdedRefusal(benchmark::State& state)
{
    static CrowdedPack pack;
    for (auto _ : state) {
        const online::LevelPackFiles read = online::ReadLevelPack(pack.request);
        if (read.status != online::PackReadStatus::Damaged) {
            state.SkipWithError("the crowded pack was not refused");
            return;
        }
    }
}
BENCHMARK(BM_LevelPackCrowdedRefusal)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
