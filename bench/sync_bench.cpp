// Account sync of 186 full levels against the local service, in the app as RunApp assembles it on a
// headless host whose frames are paced at the rate the app asks for, as a window's are. Reported:
// frames per level (goal: at most 1), and the time beside a plain client sending the same 186
// requests one after another as fast as the service answers them.

#include "account_store.h"
#include "journeys/journey_app.h"
#include "online/audio_center_interface.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using namespace wordvane;
using Clock = std::chrono::steady_clock;

constexpr int kLevels = 186;
constexpr int kRecordsPerLevel = 30;
const std::string kLogin = "bench@example.org";
const std::string kPassword = "bench password";
// The plain client saves into an account of its own, so that its saves are new there as the app's
// were (the service stores no counter above the one its payload carries).
const std::string kPlainLogin = "plain@example.org";

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A level of 30 records whose histories are full (20 answers each).
platform::NrbfPhraseList FullLevel(int level)
{
    platform::NrbfPhraseList list;
    for (int i = 0; i < kRecordsPerLevel; ++i) {
        platform::NrbfPhraseRecord record;
        record.questionIter = 100 + level * 40 + i;
        record.answerIter = record.questionIter + 1;
        record.btime = 300000000;
        for (int answer = 0; answer < 20; ++answer) {
            record.learn.Add(static_cast<uint8_t>((i + answer) % 2));
            record.listen.Add(static_cast<uint8_t>((i + answer / 3) % 2));
        }
        list.Add(record);
    }
    return list;
}

struct SyncRun {
    int frames = 0;
    double seconds = 0;
    int framesPerSecond = 0;
    std::string error;
};

// Paced frames from the current state until the sync machine ends.
SyncRun RunSync(journeys::JourneyApp& a)
{
    SyncRun run;
    main& app = a.app();
    platform::Runtime& runtime = a.driver().runtime();
    const auto start = Clock::now();
    auto frameStart = start;
    while (app.syncData.state != 15 && app.syncData.state >= 0 && run.frames < 20000) {
        a.driver().Step();
        ++run.frames;
        run.framesPerSecond = std::max(run.framesPerSecond, runtime.targetFrameRate());
        frameStart += std::chrono::microseconds(1000000 / std::max(runtime.targetFrameRate(), 1));
        std::this_thread::sleep_until(frameStart);
    }
    run.seconds = Since(start);
    if (app.syncData.state != 15) {
        run.error = "the sync ended with " + std::to_string(app.syncData.state);
    }
    return run;
}

// The same requests from a plain client: each sent when the previous answer is in.
double PlainClientSeconds(const std::string& url, const std::vector<std::vector<std::string>>& forms,
    const std::vector<std::optional<std::vector<uint8_t>>>& files, std::string& error)
{
    platform::HttpClient http;
    const auto start = Clock::now();
    for (size_t i = 0; i < forms.size(); ++i) {
        platform::HttpPost post;
        post.url = url;
        post.fields = platform::FormFromFlatList(forms[i]);
        if (files[i]) {
            post.file = platform::HttpFilePart {"data", "level.dat", "application/octet-stream", *files[i]};
        }
        std::shared_ptr<platform::HttpRequest> request = http.Post(std::move(post));
        while (!request->Done()) {
            http.Poll();
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        // A save answers "0" when it stored the item; a load answers with the item.
        if (request->Result() != platform::HttpResult::Success
            || (files[i] && request->Text().rfind("0", 0) != 0)) {
            error = "the plain client's request " + std::to_string(i) + " failed: "
                + (request->Result() == platform::HttpResult::Success
                        ? "answer " + request->Text().substr(0, 40)
                        : request->Error());
            break;
        }
    }
    return Since(start);
}

struct Device {
    std::unique_ptr<journeys::JourneyApp> app;
    std::string error;
};

Device StartDevice(const journeys::LoopbackCourse& course, const std::string& name)
{
    Device device;
    device.app = std::make_unique<journeys::JourneyApp>(
        course.DataFolder(name), course.DataFolder(name + "-cache"), course.BaseUrl(), "fr");
    if (!device.app->ok()) {
        device.error = device.app->error();
        return device;
    }
    device.error = device.app->FirstStart(journeys::kLanguageMenuRows);
    main& app = device.app->app();
    app.gameLevelsMax.at(journeys::kLearned) = kLevels;
    app.SavesSaveString(std::string(storage::kNameLogin), kLogin, true);
    app.SavesSaveString(std::string(storage::kNamePass), main::Md5(kPassword), true);
    return device;
}

void BM_Sync186FullLevels(benchmark::State& state)
{
    setenv("WORDVANE_RESOURCES", WORDVANE_SOURCE_DIR "/app/resources", 0);
    journeys::LoopbackCourse course;
    if (!course.ok()) {
        state.SkipWithError(course.error.c_str());
        return;
    }
    std::string error;
    {
        auto accounts = service::AccountStore::Open(
            (std::filesystem::path(course.DataFolder("service")) / "accounts.db").string(), &error);
        if (!accounts
            || accounts->AddAccount(kLogin, main::Md5(kPassword)) != service::AccountStore::Change::Done
            || accounts->AddAccount(kPlainLogin, main::Md5(kPassword)) != service::AccountStore::Change::Done) {
            state.SkipWithError(("no account: " + error).c_str());
            return;
        }
        const std::optional<int64_t> plain = accounts->Verify(kPlainLogin, main::Md5(kPassword));
        if (!plain || !accounts->AddApp(*plain, AudioCenterInterface::GetAppID())) {
            state.SkipWithError("the plain client's account could not take the app");
            return;
        }
    }
    Device up = StartDevice(course, "up");
    Device down = StartDevice(course, "down");
    for (const Device* device : {&up, &down}) {
        if (!device->error.empty()) {
            state.SkipWithError(device->error.c_str());
            return;
        }
    }
    main& upApp = up.app->app();
    for (int level = 0; level < kLevels; ++level) {
        const platform::NrbfPhraseList records = FullLevel(level);
        upApp.SavesSaveString(
            storage::LevelRecordsName(journeys::kLearned, level), main::ObjectToString(records), true);
        upApp.SavesSave(
            storage::LevelIterName(journeys::kLearned, level), 100 + level * 40 + kRecordsPerLevel, true);
        upApp.SavesSave(storage::LevelStateName(journeys::kLearned, level), 1, true);
    }

    SyncRun upload;
    SyncRun download;
    for (auto _ : state) {
        // Upload: the account is new, so the first answer asks to create it, as the user agrees.
        upApp.GameSyncUser();
        up.app->StepUntil([&upApp] { return upApp.syncData.state == -11 || upApp.state == 50; }, 3000);
        if (upApp.syncData.state != -11) {
            state.SkipWithError("the first sync did not find a new account");
            return;
        }
        upApp.GameSyncAdd();
        upload = RunSync(*up.app);

        main& downApp = down.app->app();
        downApp.GameSyncUser();
        down.app->Step();
        download = RunSync(*down.app);
        state.SetIterationTime(upload.seconds + download.seconds);
    }
    for (const SyncRun* run : {&upload, &download}) {
        if (!run->error.empty()) {
            state.SkipWithError(run->error.c_str());
            return;
        }
    }
    // Every level arrived on the second device as it left the first.
    main& downApp = down.app->app();
    if (upApp.syncData.items.size() < 2 || upApp.syncData.items[1].size() != static_cast<size_t>(kLevels)
        || downApp.syncData.items[0].size() != static_cast<size_t>(kLevels)) {
        state.SkipWithError("not every level moved");
        return;
    }
    std::vector<std::vector<std::string>> loads;
    std::vector<std::vector<std::string>> saves;
    std::vector<std::optional<std::vector<uint8_t>>> payloads;
    for (int level = 0; level < kLevels; ++level) {
        const std::string name = storage::LevelRecordsName(journeys::kLearned, level);
        if (downApp.SavesLoadString(name, true) != upApp.SavesLoadString(name, true)) {
            state.SkipWithError(("level " + std::to_string(level) + " differs after the sync").c_str());
            return;
        }
        const int lid = journeys::kLearned + 100 * level;
        const std::vector<std::string> account = {"login", kLogin, "token", main::Md5(kPassword)};
        std::vector<std::string> load = account;
        load.insert(load.end(), {"level", std::to_string(lid)});
        loads.push_back(load);
        std::vector<std::string> save = {"login", kPlainLogin, "token", main::Md5(kPassword)};
        save.insert(save.end(), {"level", std::to_string(lid), "iter", std::to_string(upApp.DictionaryLevelIter(lid))});
        saves.push_back(save);
        payloads.push_back(upApp.DictionaryLevelPack(lid));
    }
    const std::string userUrl = upApp.siteUrl + "user";
    const double plainSaves = PlainClientSeconds(userUrl + "/save", saves, payloads, error);
    const double plainLoads = PlainClientSeconds(
        userUrl + "/load", loads, std::vector<std::optional<std::vector<uint8_t>>>(loads.size()), error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["upload_s"] = upload.seconds;
    state.counters["upload_frames_per_level"] = static_cast<double>(upload.frames) / kLevels;
    state.counters["upload_ratio_to_plain"] = upload.seconds / plainSaves;
    state.counters["download_s"] = download.seconds;
    state.counters["download_frames_per_level"] = static_cast<double>(download.frames) / kLevels;
    state.counters["download_ratio_to_plain"] = download.seconds / plainLoads;
    state.counters["plain_upload_s"] = plainSaves;
    state.counters["plain_download_s"] = plainLoads;
    state.counters["fps"] = std::max(upload.framesPerSecond, download.framesPerSecond);
}
BENCHMARK(BM_Sync186FullLevels)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
