// Account sync of 186 full levels against the local service, in the app as RunApp assembles it on a
// headless host whose frames are paced at the rate the app asks for, as a window's are. Reported:
// frames per level (goal: at most 1), and the time beside a plain blocking libcurl client sending
// the same 186 requests one after another on one connection, for an account the service has
// already verified as the app's is. Each round uploads into new accounts and downloads onto a new
// device; the app and the plain client take turns; medians of the rounds.

#include "account_store.h"
#include "journeys/journey_app.h"
#include "online/audio_center_interface.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <curl/curl.h>
#include <memory>
#include <thread>

namespace {

using namespace wordvane;
using Clock = std::chrono::steady_clock;

// One sync moves this many items, so a run of 186 frames is exactly one frame per level.
constexpr int kLevels = 186;
constexpr int kRecordsPerLevel = 30;
// An odd count, so that Median returns a measured round and not the mean of two. Each round uses
// up one app account and one plain account, all of them made before the first round starts.
constexpr int kRounds = 5;
// Only its Md5 is handed on: to the account store, to the devices' saves and to the plain client's
// forms. All of them must use the same text, or the service would refuse the login.
const std::string kPassword = "bench password";
// Each round's accounts: the app's, and the plain client's own, so that its saves are new there as
// the app's were (the service stores no counter above the one its payload carries).
std::string AppLogin(int round)
{
    return "bench" + std::to_string(round) + "@example.org";
}
std::string PlainLogin(int round)
{
    return "plain" + std::to_string(round) + "@example.org";
}

// Takes a copy because it sorts; the caller's rounds stay in the order they were measured. An
// empty list gives 0 before n / 2 - 1 could wrap around. An even count averages the middle pair:
// 1, 2, 4, 8 gives 3.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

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
        // Levels are 40 apart and hold 30 records, so their counters never overlap: level 2 asks
        // at 180 to 209 and level 3 starts at 220.
        record.questionIter = 100 + level * 40 + i;
        record.answerIter = record.questionIter + 1;
        record.btime = 300000000;
        for (int answer = 0; answer < 20; ++answer) {
            // The two histories get different patterns: record 1 learns 1, 0, 1, 0 and so on,
            // while its listen answers change every third time, 1, 1, 1, 0, 0, 0.
            record.learn.Add(static_cast<uint8_t>((i + answer) % 2));
            record.listen.Add(static_cast<uint8_t>((i + answer / 3) % 2));
        }
        list.Add(record);
    }
    return list;
}

// What one timed sync gave. The figures count only when error is empty; the caller checks that
// before it stores them.
struct SyncRun {
    int frames = 0;
    double seconds = 0;
    // The highest rate the app asked for during the run, not a measured one.
    int framesPerSecond = 0;
    std::string error;
};

// Paced frames from the current state until the sync machine ends.
SyncRun RunSync(journeys::JourneyApp& a)
{
    SyncRun run;
    // Here main is the app's class, not the program's entry point, which BENCHMARK_MAIN defines at
    // the end of the file.
    main& app = a.app();
    platform::Runtime& runtime = a.driver().runtime();
    const auto start = Clock::now();
    auto frameStart = start;
    // State 15 is the successful end and any negative state a stop; the frame limit ends a sync
    // that never reaches either. A sync must already be under way on entry: a state left at -11,
    // for example, would end the loop with no frame drawn and be reported as an error.
    while (app.syncData.state != 15 && app.syncData.state >= 0 && run.frames < 20000) {
        a.driver().Step();
        ++run.frames;
        run.framesPerSecond = std::max(run.framesPerSecond, runtime.targetFrameRate());
        // The next start is counted from the planned one, not from the moment of waking, so that
        // oversleeping does not add up; after a slow frame the sleep returns at once until the
        // schedule is caught up. At 60 frames a second the step is 16666 microseconds. The lower
        // bound of 1 prevents a division by zero.
        frameStart += std::chrono::microseconds(1000000 / std::max(runtime.targetFrameRate(), 1));
        std::this_thread::sleep_until(frameStart);
    }
    run.seconds = Since(start);
    // Also reached when the frame limit ran out, in which case the number is the state the sync
    // was stuck in.
    if (app.syncData.state != 15) {
        run.error = "the sync ended with " + std::to_string(app.syncData.state);
    }
    return run;
}

// libcurl may call this several times for one answer, so it appends. Returning anything but the
// full byte count would make libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// A plain blocking libcurl client on one kept-alive connection: each request sent when the previous
// answer is in.
class PlainClient {
public:
    PlainClient()
        : curl_(curl_easy_init())
    {
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Collect);
        // libcurl keeps this address for the handle's whole life, so the object must stay where it
        // is; a copy would write into the first one's string and clean up the same handle twice.
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &answer_);
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    }
    ~PlainClient() { curl_easy_cleanup(curl_); }
    PlainClient(const PlainClient&) = delete;
    PlainClient& operator=(const PlainClient&) = delete;

    // fields: name, value, name, value...; a file part "data" when given. The answer, or null.
    std::optional<std::string> Post(
        const std::string& url, const std::vector<std::string>& fields, const std::vector<uint8_t>* file)
    {
        // Collect only appends, so without this the previous answer would stay in front of the new
        // one.
        answer_.clear();
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_mime* mime = nullptr;
        // Declared outside the branches because CURLOPT_POSTFIELDS keeps the pointer without
        // copying the text: the string has to live until curl_easy_perform returns.
        std::string form;
        if (file) {
            mime = curl_mime_init(curl_);
            // Steps over name and value pairs; a last name without a value is left out.
            for (size_t i = 0; i + 1 < fields.size(); i += 2) {
                curl_mimepart* part = curl_mime_addpart(mime);
                curl_mime_name(part, fields[i].c_str());
                curl_mime_data(part, fields[i + 1].data(), fields[i + 1].size());
            }
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, "data");
            curl_mime_filename(part, "level.dat");
            curl_mime_type(part, "application/octet-stream");
            curl_mime_data(part, reinterpret_cast<const char*>(file->data()), file->size());
            curl_easy_setopt(curl_, CURLOPT_MIMEPOST, mime);
        } else {
            for (size_t i = 0; i + 1 < fields.size(); i += 2) {
                char* value = curl_easy_escape(curl_, fields[i + 1].data(), static_cast<int>(fields[i + 1].size()));
                // Only values are escaped, so names must be plain already. The fields level, 5,
                // iter, 7 become level=5&iter=7.
                form += (form.empty() ? "" : "&") + fields[i] + "=" + value;
                curl_free(value);
            }
            curl_easy_setopt(curl_, CURLOPT_MIMEPOST, nullptr);
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, form.c_str());
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
        }
        const CURLcode done = curl_easy_perform(curl_);
        long status = 0;
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
        // The handle must let go of the multipart body before it is freed, as the handle is used
        // again for the next request. For a plain form mime is null, which curl_mime_free accepts.
        curl_easy_setopt(curl_, CURLOPT_MIMEPOST, nullptr);
        curl_mime_free(mime);
        // Any status but 200 counts as no answer, even if a body came with it.
        if (done != CURLE_OK || status != 200) {
            return std::nullopt;
        }
        return answer_;
    }

private:
    CURL* curl_;
    std::string answer_;
};

// The same requests from the plain client; files[i] null for a load.
double PlainClientSeconds(PlainClient& client, const std::string& url,
    const std::vector<std::vector<std::string>>& forms, const std::vector<std::optional<std::vector<uint8_t>>>& files,
    std::string& error)
{
    const auto start = Clock::now();
    for (size_t i = 0; i < forms.size(); ++i) {
        // The file decides the kind of request: present, it is a multipart save; null, a
        // form-encoded load. Both lists therefore need the same length and order.
        const std::optional<std::string> answer = client.Post(url, forms[i], files[i] ? &*files[i] : nullptr);
        // A save answers "0" when it stored the item; a load answers with the item.
        if (!answer || (files[i] ? answer->rfind("0", 0) != 0 : answer->empty())) {
            // The loop stops here and the time returned covers only the requests made so far, so
            // the caller must look at error before using it. A success does not clear an earlier
            // error.
            error = "the plain client's request " + std::to_string(i)
                + " failed: " + (answer ? "answer " + answer->substr(0, 40) : "no answer");
            break;
        }
    }
    return Since(start);
}

struct Device {
    std::unique_ptr<journeys::JourneyApp> app;
    std::string error;
};

Device StartDevice(const journeys::LoopbackCourse& course, const std::string& name, const std::string& login)
{
    Device device;
    // The name picks the data and cache folders, so a new name gives a device without any saves.
    device.app = std::make_unique<journeys::JourneyApp>(
        course.DataFolder(name), course.DataFolder(name + "-cache"), course.BaseUrl(), "fr");
    if (!device.app->ok()) {
        device.error = device.app->error();
        return device;
    }
    device.error = device.app->FirstStart(journeys::kLanguageMenuRows);
    main& app = device.app->app();
    // The counter has to cover every level the benchmark fills or expects to receive for this
    // language.
    app.gameLevelsMax.at(journeys::kLearned) = kLevels;
    // The saved login and hashed password are what ties the device to an account; they match what
    // AddAccount was given.
    app.SavesSaveString(std::string(storage::kNameLogin), login, true);
    app.SavesSaveString(std::string(storage::kNamePass), main::Md5(kPassword), true);
    return device;
}

void BM_Sync186FullLevels(benchmark::State& state)
{
    // The last argument 0 keeps a value that is already set in the environment.
    setenv("WORDVANE_RESOURCES", WORDVANE_SOURCE_DIR "/app/resources", 0);
    journeys::LoopbackCourse course;
    if (!course.ok()) {
        state.SkipWithError(course.error.c_str());
        return;
    }
    std::string error;
    {
        // The store lives only inside this block, so it is closed again before the first device
        // starts.
        auto accounts = service::AccountStore::Open(
            (std::filesystem::path(course.DataFolder("service")) / "accounts.db").string(), &error);
        if (!accounts) {
            state.SkipWithError(("no account store: " + error).c_str());
            return;
        }
        for (int round = 0; round < kRounds; ++round) {
            if (accounts->AddAccount(AppLogin(round), main::Md5(kPassword)) != service::AccountStore::Change::Done
                || accounts->AddAccount(PlainLogin(round), main::Md5(kPassword))
                    != service::AccountStore::Change::Done) {
                state.SkipWithError("an account could not be made");
                return;
            }
            // Only the plain client's account gets the app here. The app's own accounts stay
            // without it, which is why their first sync stops at -11 and waits for GameSyncAdd.
            const std::optional<int64_t> plain = accounts->Verify(PlainLogin(round), main::Md5(kPassword));
            if (!plain || !accounts->AddApp(*plain, AudioCenterInterface::GetAppID())) {
                state.SkipWithError("the plain client's account could not take the app");
                return;
            }
        }
    }
    // This one device does the uploads of all rounds; it starts with the first account and changes
    // its saved login at the top of each round.
    Device up = StartDevice(course, "up", AppLogin(0));
    if (!up.error.empty()) {
        state.SkipWithError(up.error.c_str());
        return;
    }
    main& upApp = up.app->app();
    for (int level = 0; level < kLevels; ++level) {
        const platform::NrbfPhraseList records = FullLevel(level);
        upApp.SavesSaveString(
            storage::LevelRecordsName(journeys::kLearned, level), main::ObjectToString(records), true);
        // Equals the answerIter of the level's last record: for level 2, 100 + 80 + 30 = 210, and
        // record 29 was asked at 209 and answered at 210.
        upApp.SavesSave(
            storage::LevelIterName(journeys::kLearned, level), 100 + level * 40 + kRecordsPerLevel, true);
        upApp.SavesSave(storage::LevelStateName(journeys::kLearned, level), 1, true);
    }
    const std::string userUrl = upApp.siteUrl + "user";
    // Made once for all rounds, so that its connection can be reused.
    PlainClient plain;

    std::vector<double> uploads, downloads, plainUploads, plainDownloads, uploadRatios, downloadRatios;
    std::vector<double> uploadFrames, downloadFrames;
    int framesPerSecond = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const std::string login = AppLogin(round);
            // Upload: the account is new, so the first answer asks to add the app, as the user agrees.
            upApp.SavesSaveString(std::string(storage::kNameLogin), login, true);
            upApp.GameSyncUser();
            // The app's state 50 ends the wait early as well; the check below then reports it as a
            // failure instead of stepping up to the limit.
            up.app->StepUntil([&upApp] { return upApp.syncData.state == -11 || upApp.state == 50; }, 3000);
            if (upApp.syncData.state != -11) {
                state.SkipWithError("the first sync did not find a new account");
                return;
            }
            upApp.GameSyncAdd();
            // The clock starts after the account check and the consent, so neither is part of the
            // upload's time.
            const SyncRun upload = RunSync(*up.app);

            // The plain client's account is verified by the service before it is timed, as the
            // app's was by the requests before its timed ones.
            const std::vector<std::string> plainAccount = {"login", PlainLogin(round), "token", main::Md5(kPassword)};
            const std::optional<std::string> verified = plain.Post(userUrl + "/state", plainAccount, nullptr);
            if (!verified || verified->rfind("ok|", 0) != 0) {
                state.SkipWithError("the plain client's account was not accepted");
                return;
            }
            std::vector<std::vector<std::string>> loads, saves;
            std::vector<std::optional<std::vector<uint8_t>>> payloads;
            for (int level = 0; level < kLevels; ++level) {
                // The level id joins both numbers: level 3 is journeys::kLearned + 300.
                const int lid = journeys::kLearned + 100 * level;
                // Loads name the app's account, since they fetch what the app has just uploaded;
                // saves go to the plain client's own account.
                std::vector<std::string> load = {"login", login, "token", main::Md5(kPassword), "level", std::to_string(lid)};
                loads.push_back(load);
                std::vector<std::string> save = plainAccount;
                save.insert(save.end(), {"level", std::to_string(lid), "iter", std::to_string(upApp.DictionaryLevelIter(lid))});
                saves.push_back(save);
                // Packed by the app's own code, so both clients send the same payloads. It is done
                // before the timing, so the plain client's time contains no packing.
                payloads.push_back(upApp.DictionaryLevelPack(lid));
            }
            const double plainSaves = PlainClientSeconds(plain, userUrl + "/save", saves, payloads, error);

            // A new folder for each round but the login of this round's upload, so every level has
            // to come from the service.
            Device down = StartDevice(course, "down" + std::to_string(round), login);
            if (!down.error.empty()) {
                state.SkipWithError(down.error.c_str());
                return;
            }
            main& downApp = down.app->app();
            downApp.GameSyncUser();
            // This first frame lies outside the measured download, in both frames and time.
            down.app->Step();
            const SyncRun download = RunSync(*down.app);
            const double plainLoads = PlainClientSeconds(plain, userUrl + "/load", loads,
                std::vector<std::optional<std::vector<uint8_t>>>(loads.size()), error);
            for (const SyncRun* run : {&upload, &download}) {
                if (!run->error.empty()) {
                    state.SkipWithError(run->error.c_str());
                    return;
                }
            }
            if (!error.empty()) {
                state.SkipWithError(error.c_str());
                return;
            }
            // Every level arrived on the new device as it left the first.
            if (upApp.syncData.items.size() < 2 || upApp.syncData.items[1].size() != static_cast<size_t>(kLevels)
                || downApp.syncData.items[0].size() != static_cast<size_t>(kLevels)) {
                state.SkipWithError("not every level moved");
                return;
            }
            for (int level = 0; level < kLevels; ++level) {
                const std::string name = storage::LevelRecordsName(journeys::kLearned, level);
                // Equal counts alone would not show that the content survived, so the stored
                // records are compared as text.
                if (downApp.SavesLoadString(name, true) != upApp.SavesLoadString(name, true)) {
                    state.SkipWithError(("level " + std::to_string(level) + " differs after the sync").c_str());
                    return;
                }
            }
            uploads.push_back(upload.seconds);
            downloads.push_back(download.seconds);
            plainUploads.push_back(plainSaves);
            plainDownloads.push_back(plainLoads);
            // Each ratio pairs two runs of the same round, so a slow spell of the machine touches
            // both sides. The median of these is not the ratio of the medians: 2, 3, 4 seconds
            // against 1, 3, 2 give ratios 2, 1, 2 and so 2, where the medians give 1.5.
            uploadRatios.push_back(upload.seconds / plainSaves);
            downloadRatios.push_back(download.seconds / plainLoads);
            // The cast keeps the fraction: 93 frames for 186 levels are 0.5, not 0.
            uploadFrames.push_back(static_cast<double>(upload.frames) / kLevels);
            downloadFrames.push_back(static_cast<double>(download.frames) / kLevels);
            framesPerSecond = std::max({framesPerSecond, upload.framesPerSecond, download.framesPerSecond});
        }
        // Manual time: the benchmark reports one typical upload plus one typical download, not the
        // length of all rounds.
        state.SetIterationTime(Median(uploads) + Median(downloads));
    }
    state.counters["rounds"] = kRounds;
    state.counters["upload_s"] = Median(uploads);
    state.counters["upload_frames_per_level"] = Median(uploadFrames);
    state.counters["upload_ratio_to_plain"] = Median(uploadRatios);
    state.counters["download_s"] = Median(downloads);
    state.counters["download_frames_per_level"] = Median(downloadFrames);
    state.counters["download_ratio_to_plain"] = Median(downloadRatios);
    state.counters["plain_upload_s"] = Median(plainUploads);
    state.counters["plain_download_s"] = Median(plainDownloads);
    state.counters["fps"] = framesPerSecond;
}
// Must stay at one iteration: the rounds repeat inside it, and a second pass would meet accounts
// that are no longer new and fail at the wait for -11.
BENCHMARK(BM_Sync186FullLevels)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
