// Account sync against the real service and against a loopback server that misbehaves on purpose.

#include "core/controller.h"
#include "online/sync_payload.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "platform/sync_item.h"
#include "platform/zip_archive.h"
#include "service.h"
#include "service/service_fixture.h"
#include "storage/settings_keys.h"
#include "support/closed_port.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace wordvane {
namespace {

namespace fs = std::filesystem;

// The global time each device starts from. Time advanced on the device's clock is added to it, so
// tests can predict exact stamps.
constexpr int kNow = 300000000;
const std::string kLogin = "reader@example.org";
const std::string kPassword = "correct horse";

// mkdtemp replaces the X's inside the buffer it is given, which is why the pattern is a modifiable
// string and is returned afterwards. The path is empty on failure, and the caller has to delete
// the folder.
fs::path MakeTempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "wordvane_sync_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        return {};
    }
    return pattern;
}

// Builds a record whose listen history is the learn history plus one, {3, 1} giving {4, 2}. Since
// the two differ, records that mixed them up on the way would not compare equal.
platform::NrbfPhraseRecord Record(int32_t q, int32_t a, uint8_t state, std::vector<uint8_t> learn)
{
    platform::NrbfPhraseRecord record;
    record.btime = kNow - 100;
    record.questionIter = q;
    record.answerIter = a;
    record.state = state;
    for (uint8_t b : learn) {
        record.learn.Add(b);
        record.listen.Add(static_cast<uint8_t>(b + 1));
    }
    return record;
}

platform::NrbfPhraseList Records(std::vector<platform::NrbfPhraseRecord> records)
{
    platform::NrbfPhraseList list;
    for (auto& record : records) {
        list.Add(std::move(record));
    }
    return list;
}

// One device: a profile on its own store file in its own data folder, with a real HTTP client.
struct Device {
    fs::path folder;
    // Main gets a plain pointer to this store. It is declared before the scene, so it is destroyed
    // after it.
    std::unique_ptr<platform::SettingsStore> store;
    platform::Scene scene;
    // Tests move this clock with Advance, so a deadline can pass without waiting for it.
    platform::Clock clock {platform::Clock::Mode::Manual, 0.1};
    platform::HttpClient http;
    main* app = nullptr;

    // The services hold plain pointers to members of this object, so it has to stay where it was
    // built. The unique_ptr member and the written destructor leave it neither copyable nor
    // movable.
    explicit Device(const std::string& siteUrl)
    {
        folder = MakeTempFolder();
        store = platform::SettingsStore::Open((folder / "settings.db").string());
        Services services;
        services.store = store.get();
        services.clock = &clock;
        services.http = &http;
        app = &scene.CreateRoot("Main").AddComponent<main>(services);
        app->globalTime = kNow;
        app->siteUrl = siteUrl;
        // Index 0 holds the ids to download and index 1 the ids to upload. Both lists must exist
        // before tests read or step the machine.
        app->syncData.items.assign(2, {});
    }
    ~Device()
    {
        // Requests still in flight are aborted first, while the app and the store they may report
        // to are still alive.
        http.AbortAll();
        app = nullptr;
        fs::remove_all(folder);
    }

    main& operator*() { return *app; }
    main* operator->() { return app; }

    // Stores the MD5 of the password, the same form in which the fixtures add the account, so the
    // two match when the service compares them.
    void SignIn(const std::string& login, const std::string& password)
    {
        app->SavesSaveString("login", login, true);
        app->SavesSaveString("pass", main::Md5(password), true);
    }

    // Writes the three keys that make up a level: records, counter and state. The counter is the
    // highest question or answer number: records (10, 9), (12, 12) and (4, 0) give 12, and an
    // empty list gives 0.
    void StoreLevel(int level, const platform::NrbfPhraseList& records, int levelState)
    {
        app->SavesSaveString(storage::LevelRecordsName(0, level), main::ObjectToString(records), true);
        int highest = 0;
        for (const auto& record : records) {
            highest = std::max({highest, record.questionIter, record.answerIter});
        }
        app->SavesSave(storage::LevelIterName(0, level), highest, true);
        app->SavesSave(storage::LevelStateName(0, level), levelState, true);
    }

    std::string Get(const std::string& name) const { return app->SavesLoadString(name, true); }
    // The default -99 stands for a key that was never written, so a test can tell that apart from
    // a stored 0.
    int GetInt(const std::string& name) const { return app->SavesLoad(name, -99, true); }

    // Steps the machine until it ends; the request tasks advance between steps as the host does it.
    int Run()
    {
        // The bound turns a machine that never ends into a result of 0 after at least five
        // seconds. No test expects 0 from Run, so it fails there instead of hanging.
        for (int step = 0; step < 5000; ++step) {
            http.Poll();
            const int result = app->Sync();
            // Any value but 0 is an end: 1 for success, a negative number for an error code.
            if (result != 0) {
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }
};

// Frames, polled then stepped as the host does, until the machine ends; between two frames the
// transfer runs until its answer is in, as a slow frame would let it. Each frame must handle the
// answer it finds and send the next request itself. 0 when the machine fails or never ends.
int FramesToSync(Device& device, std::vector<int>* itemsDonePerFrame = nullptr)
{
    for (int frame = 1; frame <= 1000; ++frame) {
        device.http.Poll();
        const int result = device->Sync();
        if (itemsDonePerFrame) {
            // Noted before the check for the end, so the last frame has its entry as well.
            itemsDonePerFrame->push_back(device->syncData.reqNum);
        }
        if (result != 0) {
            // Only a success yields a frame count; error codes are folded into 0, which callers
            // check first.
            return result == 1 ? frame : 0;
        }
        // Waiting here until no request runs takes the speed of the connection out of the count:
        // the next frame finds its answer ready. A transfer still running after 30000 waits gives
        // up with 0.
        for (int wait = 0; wait < 30000 && device.http.RunningCount() > 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            device.http.Poll();
        }
        if (device.http.RunningCount() != 0) {
            return 0;
        }
    }
    return 0;
}

// --- Against the real service ---

class SyncService : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = MakeTempFolder();
        ASSERT_FALSE(folder_.empty());
        // The service stores only items of the course it serves: a few levels of each language.
        std::vector<service::testing::TinyPack> packs;
        for (int language = 0; language < 3; ++language) {
            for (int level = 0; level < 10; ++level)
                packs.push_back({level * 100 + language, 1, "phrase\n"});
        }
        // The catalogue and the options' folder are in place before Start, since the service takes
        // its course from there.
        service::testing::WriteCatalog(folder_, 1, 1, packs);
        service::ServiceOptions options;
        options.dataFolder = folder_.string();
        service_ = std::make_unique<service::Service>(options);
        std::string error;
        ASSERT_TRUE(service_->Start(&error)) << error;
        // The account is added through a separate handle on the accounts file, with the service
        // already running. The handle closes at the end of SetUp.
        std::unique_ptr<service::AccountStore> accounts
            = service::AccountStore::Open((folder_ / "accounts.db").string(), &error);
        ASSERT_NE(accounts, nullptr) << error;
        ASSERT_EQ(accounts->AddAccount(kLogin, main::Md5(kPassword)), service::AccountStore::Change::Done);
    }
    void TearDown() override
    {
        // The service stops before its folder is deleted, so it does not lose its files while
        // running.
        service_->Stop();
        fs::remove_all(folder_);
    }
    // The app appends its request paths to this address, hence the closing slash.
    std::string SiteUrl() const { return service_->BaseUrl() + "wordvanemulti/"; }

    fs::path folder_;
    std::unique_ptr<service::Service> service_;
};

// One frame sends the list request, one handles the list and sends the first item, and every later
// frame handles one item's answer and sends the next: never a frame without a request in flight.
TEST_F(SyncService, EveryFrameHandlesAnAnswerAndSendsTheNextRequest)
{
    constexpr int kLevels = 5;
    Device first(SiteUrl());
    first.SignIn(kLogin, kPassword);
    for (int level = 0; level < kLevels; ++level) {
        // Each level gets its own counter, 10 to 14. All are above 0, so each of the five levels
        // is due for upload to an empty account.
        first.StoreLevel(level, Records({Record(10 + level, 9, 0, {1, 0, 1})}), 1);
    }
    // A new account is made first; its request is the first of the counted frames.
    ASSERT_EQ(first.Run(), -11);
    // Run ended with -11, as the account does not know the app yet. GameSyncAdd puts the machine
    // back to work so that the counted frames can start.
    first->GameSyncAdd();
    std::vector<int> uploaded;
    const int uploadFrames = FramesToSync(first, &uploaded);
    ASSERT_NE(uploadFrames, 0);
    EXPECT_EQ(first->syncData.items[1].size(), static_cast<size_t>(kLevels));
    // With five levels this is 7 frames: one for the add request, one that handles its answer and
    // sends the first item, and five for the items.
    EXPECT_LE(uploadFrames, 2 + kLevels);

    Device second(SiteUrl());
    second.SignIn(kLogin, kPassword);
    std::vector<int> downloaded;
    // This device holds nothing, so every level the first one sent has to come down.
    const int downloadFrames = FramesToSync(second, &downloaded);
    ASSERT_NE(downloadFrames, 0);
    EXPECT_EQ(second->syncData.items[0].size(), static_cast<size_t>(kLevels));
    EXPECT_LE(downloadFrames, 2 + kLevels);
    for (int level = 0; level < kLevels; ++level) {
        EXPECT_EQ(second.Get(storage::LevelRecordsName(0, level)), first.Get(storage::LevelRecordsName(0, level)))
            << level;
    }
    // From the third frame on, each frame finished at least one more item (an answer that is in
    // before the frame ends may let it finish two).
    for (const std::vector<int>* done : {&uploaded, &downloaded}) {
        // Starts at the third frame because the first two finish no item, and stops before the
        // last entry. For {0, 0, 1, 2, 3, 4, 5} it compares indexes 2 to 5, each with the one
        // before.
        for (size_t frame = 2; frame + 1 < done->size(); ++frame) {
            EXPECT_GE((*done)[frame], (*done)[frame - 1] + 1) << "frame " << frame + 1;
        }
    }
}

// While a request is in flight the app runs at its full frame rate, as during an animation.
TEST_F(SyncService, FullFrameRateWhileARequestIsInFlight)
{
    Device device(SiteUrl());
    device.SignIn(kLogin, kPassword);
    int rate = 0;
    // Catches the rate the app asks for, so the test can read it after each SetFrameRate.
    device->services.setTargetFrameRate = [&rate](int framesPerSecond) { rate = framesPerSecond; };
    // No animation boosts the rate.
    device->gameTime = 10;
    device->boostTime = 0;
    device->SetFrameRate();
    EXPECT_EQ(rate, device->minFrameRate);
    device.http.Poll();
    ASSERT_EQ(device->Sync(), 0);
    ASSERT_EQ(device->syncData.state, 2) << "the item list was asked for";
    device->SetFrameRate();
    EXPECT_EQ(rate, device->maxFrameRate);
    // Once the machine has ended no request is open, so the rate must fall back to the minimum.
    EXPECT_EQ(device.Run(), -11);
    device->SetFrameRate();
    EXPECT_EQ(rate, device->minFrameRate);
}

TEST_F(SyncService, ProgressMovesBetweenTwoDevicesBothWays)
{
    Device first(SiteUrl());
    first.SignIn(kLogin, kPassword);
    // The three records give level 0 the counter 12; level 1 below gets 30. These are the values
    // the second device is compared against.
    first.StoreLevel(0, Records({Record(10, 9, 0, {3, 1}), Record(12, 12, 1, {}), Record(4, 0, 0, {2})}), 2);
    first.StoreLevel(1, Records({Record(30, 29, 0, {5})}), 1);
    // The number before the equals sign is the list's own counter, here 31, and is compared just
    // like a level's.
    first->SavesSaveString(storage::FavouritesName(0), "31=000AC,001A", true);
    first->gameIter = 31;
    first->SavesSave("iter", 31, true);

    // The account holds no data of this app yet: the service says so, and adding the app uploads.
    EXPECT_EQ(first.Run(), -11);
    first->GameSyncAdd();
    EXPECT_EQ(first->syncData.state, 3);
    EXPECT_EQ(first->state, 65);
    EXPECT_EQ(first.Run(), 1);
    EXPECT_TRUE(first->syncData.items[0].empty());
    // Ids 0 and 100 are levels 0 and 1; 99100 is the favourites item, which comes last.
    EXPECT_EQ(first->syncData.items[1], (std::vector<int> {0, 100, 99100}));

    Device second(SiteUrl());
    second.SignIn(kLogin, kPassword);
    second->gameIter = 3;
    // This device already has level 0, but at counter 3 against the account's 12. The older local
    // copy must be overwritten and not sent up.
    second.StoreLevel(0, Records({Record(3, 2, 0, {1})}), 1);
    EXPECT_EQ(second.Run(), 1);
    EXPECT_EQ(second->syncData.items[0], (std::vector<int> {0, 100, 99100}));
    EXPECT_TRUE(second->syncData.items[1].empty());
    for (int level : {0, 1}) {
        EXPECT_EQ(
            second.Get(storage::LevelRecordsName(0, level)), first.Get(storage::LevelRecordsName(0, level)));
        EXPECT_EQ(
            second.GetInt(storage::LevelIterName(0, level)), first.GetInt(storage::LevelIterName(0, level)));
        EXPECT_EQ(second.GetInt(storage::LevelStateName(0, level)),
            first.GetInt(storage::LevelStateName(0, level)));
    }
    EXPECT_EQ(second.Get(storage::FavouritesName(0)), "31=000AC,001A");
    // The profile's counter rises to the highest that came down: 12 and 30 from the levels, 31
    // from the favourites. The live value and the stored one must agree.
    EXPECT_EQ(second->gameIter, 31);
    EXPECT_EQ(second.GetInt("iter"), 31);

    // Nothing left to move: the next run finishes without a transfer.
    const std::string keptRecords = second.Get(storage::LevelRecordsName(0, 0));
    // The machine stays in its end state after a run, so a further run has to be started by
    // setting it to 0.
    second->syncData.state = 0;
    EXPECT_EQ(second.Run(), 1);
    EXPECT_TRUE(second->syncData.items[0].empty());
    EXPECT_TRUE(second->syncData.items[1].empty());
    EXPECT_EQ(second.Get(storage::LevelRecordsName(0, 0)), keptRecords);

    // Progress on the second device goes up and comes down on the first.
    second.StoreLevel(1, Records({Record(40, 41, 0, {9, 9, 9})}), 2);
    second->syncData.state = 0;
    EXPECT_EQ(second.Run(), 1);
    EXPECT_EQ(second->syncData.items[1], (std::vector<int> {100}));
    first->syncData.state = 0;
    EXPECT_EQ(first.Run(), 1);
    // The first device still has 30 for level 1, so the same item now comes down there and lifts
    // its profile counter from 31 to 41.
    EXPECT_EQ(first->syncData.items[0], (std::vector<int> {100}));
    EXPECT_EQ(first.Get(storage::LevelRecordsName(0, 1)), second.Get(storage::LevelRecordsName(0, 1)));
    EXPECT_EQ(first.GetInt(storage::LevelIterName(0, 1)), 41);
    EXPECT_EQ(first.GetInt(storage::LevelStateName(0, 1)), 2);
    EXPECT_EQ(first->gameIter, 41);
    EXPECT_EQ(first.GetInt("iter"), 41);
}

TEST_F(SyncService, TheSyncScreenStampsTheStartAndEndsInTheOverviewPass)
{
    Device device(SiteUrl());
    device.SignIn(kLogin, kPassword);
    device.clock.Advance(42.5);
    device->GameSyncInit();
    EXPECT_EQ(device->state, 65);
    // 42.5 seconds have passed and the stamp is a whole number, so the half second is dropped.
    EXPECT_EQ(device.GetInt("sync"), kNow + 42);
    // Each pass polls the transfer before stepping the screen, and the loop ends when the screen
    // leaves state 65 or the bound is reached.
    for (int frame = 0; frame < 5000 && device->state == 65; ++frame) {
        device.http.Poll();
        device->GameSync();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The app was never added to the account: the message waits for the user.
    EXPECT_EQ(device->state, 69);
    EXPECT_EQ(device->syncData.state, -11);
    device->GameSyncAdd();
    // State 67 belongs to a successful sync, so the loop goes on through it until the screen moves
    // to the next stage.
    for (int frame = 0; frame < 5000 && (device->state == 65 || device->state == 67); ++frame) {
        if (device->state == 67) {
            // The "synchronised" moment, passed at once: these frames take no time.
            device->gameTime = device->syncDoneUntil;
        }
        device.http.Poll();
        device->GameSync();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(device->state, 50);
    EXPECT_EQ(device->syncData.state, 15);
}

TEST_F(SyncService, AnItemNoAppCouldWriteIsRefusedByTheServiceAndNeverReachesOtherDevices)
{
    // A damaged store holds a level whose counter sits at the 32-bit limit.
    Device damaged(SiteUrl());
    damaged.SignIn(kLogin, kPassword);
    // 2147483647 is the largest 32-bit signed value: a service that accepted it would leave no
    // higher counter for later progress.
    damaged.StoreLevel(1, Records({Record(2147483647, 0, 0, {1})}), 1);
    damaged.StoreLevel(0, Records({Record(7, 6, 0, {1})}), 1);
    EXPECT_EQ(damaged.Run(), -11);
    damaged->GameSyncAdd();
    // Level 0 goes up; level 1 is refused with the upload refusal the app reports.
    EXPECT_EQ(damaged.Run(), -3);
    // The list is kept as it was built, including the refused item. Level 0 is handled first,
    // which is why it reaches the account before the run ends.
    EXPECT_EQ(damaged->syncData.items[1], (std::vector<int> {0, 100}));

    // Another device still syncs to the end and gets only the sound item.
    Device other(SiteUrl());
    other.SignIn(kLogin, kPassword);
    // The account lists level 0 alone, so this run meets no trace of the refused level.
    EXPECT_EQ(other.Run(), 1);
    EXPECT_EQ(other->syncData.items[0], (std::vector<int> {0}));
    EXPECT_EQ(other.GetInt(storage::LevelIterName(0, 0)), 7);
    // -99 is the default for a missing key: nothing at all was written for level 1.
    EXPECT_EQ(other.GetInt(storage::LevelIterName(0, 1)), -99);
    other->syncData.state = 0;
    EXPECT_EQ(other.Run(), 1);
}

// An account that holds all it may: the service refuses the upload with 507, and the app says the
// account is full rather than that the connection failed.
TEST(SyncQuota, AFullAccountIsSaidToBeFull)
{
    const fs::path folder = MakeTempFolder();
    // The level must be one the service serves, so that only the quota can refuse it.
    service::testing::WriteCatalog(folder, 1, 1, {{0, 1, "phrase\n"}, {1, 1, "phrase\n"}, {2, 1, "phrase\n"}});
    service::ServiceOptions options;
    options.dataFolder = folder.string();
    // So small a limit that the single level uploaded below exceeds it.
    options.accounts.quotaBytes = 64;
    service::Service service(options);
    std::string error;
    ASSERT_TRUE(service.Start(&error)) << error;
    {
        auto accounts = service::AccountStore::Open((folder / "accounts.db").string(), &error);
        ASSERT_NE(accounts, nullptr) << error;
        // The handle on the accounts file is closed at the end of this block, before the device
        // signs in.
        ASSERT_EQ(accounts->AddAccount(kLogin, main::Md5(kPassword)), service::AccountStore::Change::Done);
    }
    {
        // The device lives in its own block so that it is gone, with its requests, before the
        // service stops and the folder is deleted.
        Device device(service.BaseUrl() + "wordvanemulti/");
        device.SignIn(kLogin, kPassword);
        std::vector<platform::NrbfPhraseRecord> many;
        for (int i = 0; i < 40; ++i) {
            // Forty records with differing counters and histories make an upload that is larger
            // than the quota.
            many.push_back(Record(10 + i, 9, 0, {1, 0, 1, static_cast<uint8_t>(i)}));
        }
        device.StoreLevel(0, Records(std::move(many)), 1);
        ASSERT_EQ(device.Run(), -11);
        device->GameSyncAdd();
        EXPECT_EQ(device.Run(), main::kSyncAccountFull);

        platform::Resources resources = platform::Resources::Find();
        device->services.resources = &resources;
        // Language 2 loads the Spanish interface texts, which is where the word looked for below
        // comes from. The resources have to be set before the load.
        device->gameLangSrc = 2;
        device->InterfaceLoad();
        const std::string full = device->GameSyncErrorMessage(main::kSyncAccountFull).text;
        EXPECT_NE(full.find("llena"), std::string::npos) << full;
        // A full account must not read like the failed connection reported as -1.
        EXPECT_NE(full, device->GameSyncErrorMessage(-1).text);
    }
    service.Stop();
    fs::remove_all(folder);
}

TEST_F(SyncService, WrongPasswordIsDenied)
{
    Device device(SiteUrl());
    device.SignIn(kLogin, "not the password");
    EXPECT_EQ(device.Run(), -12);
    // Run steps the machine alone, so the error screen is set by hand before its profile button is
    // tried.
    device->state = 69;
    device->GameSyncProfile();
    EXPECT_EQ(device->syncData.state, 0);
    EXPECT_EQ(device->state, 66);
    // Once the profile menu is closed the machine starts afresh.
    device->stateMenu = 0;
    device->GameSync();
    EXPECT_EQ(device->state, 65);
}

// --- Against a loopback server that answers what a test tells it ---

class FakeAccountServer {
public:
    // Sets up four routes that share one kind of handler, then listens on a thread of its own. The
    // constructor waits up to about two seconds for the server to run, so a test's first request
    // finds it listening.
    FakeAccountServer()
    {
        auto answer = [this](const std::string& name) {
            // The name is captured by value because the handler lives on after this call, once per
            // route.
            return [this, name](const httplib::Request& request, httplib::Response& response) {
                // Held for the whole handler, the delay included. Requests are therefore answered
                // one at a time, and Answer, Requests and Uploads wait while a delayed answer is
                // pending.
                std::lock_guard<std::mutex> lock(mutex_);
                ++requests_;
                paths_.push_back(name);
                // An upload is recorded when it carries exactly one "data" part; other save
                // requests are counted and answered but leave no entry.
                if (name == "save" && request.files.count("data") == 1) {
                    const auto& file = request.files.find("data")->second;
                    uploads_.push_back(
                        {request.get_file_value("level").content, request.get_file_value("iter").content,
                            file.filename, file.content_type, file.content});
                }
                if (delay_ > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delay_));
                }
                const auto status = statuses_.find(name);
                // A route no test has set answers 200 with an empty text, since the lookup in
                // answers_ creates an empty entry.
                response.status = status == statuses_.end() ? 200 : status->second;
                response.set_content(answers_[name], "text/plain");
            };
        };
        server_.Post("/wordvanemulti/user/state", answer("state"));
        // The add route carries more path after "add/", so it is matched by a pattern; the other
        // three are fixed.
        server_.Post(R"(/wordvanemulti/user/add/.+)", answer("add"));
        server_.Post("/wordvanemulti/user/load", answer("load"));
        server_.Post("/wordvanemulti/user/save", answer("save"));
        // The system picks a free port. It is bound before the thread starts, so SiteUrl is right
        // as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~FakeAccountServer()
    {
        // Stopping makes the listening call return; without that the join would wait forever. Both
        // must happen before the members the handlers use are destroyed.
        server_.stop();
        thread_.join();
    }

    std::string SiteUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/wordvanemulti/"; }
    // Replaces text and status together. Because the status defaults to 200, setting a new text
    // also clears an earlier error status.
    void Answer(const std::string& name, std::string text, int status = 200)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[name] = std::move(text);
        statuses_[name] = status;
    }
    void Delay(int milliseconds) { delay_ = milliseconds; }
    int Requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    struct Upload {
        std::string level, iter, fileName, contentType, content;
    };
    // Returns a copy made under the lock, so a test can look through it while the server keeps
    // running.
    std::vector<Upload> Uploads()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return uploads_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    std::map<std::string, int> statuses_;
    // Atomic because Delay sets it from the test's thread without taking the mutex.
    std::atomic<int> delay_ {0};
    int requests_ = 0;
    std::vector<std::string> paths_;
    std::vector<Upload> uploads_;
};

TEST(SyncErrors, NoCredentialsFailsBeforeAnyRequest)
{
    FakeAccountServer server;
    server.Answer("state", "ok|");
    // One pair lacks the login, the other the password; either gap alone must end the run with
    // -10.
    for (const auto& [login, password] :
        std::vector<std::pair<std::string, std::string>> {{"", "x"}, {"a", ""}}) {
        Device device(server.SiteUrl());
        device->SavesSaveString("login", login, true);
        // Without a password the key is left out altogether, so the app meets a missing entry and
        // not a stored hash.
        if (!password.empty()) {
            device->SavesSaveString("pass", main::Md5(password), true);
        }
        EXPECT_EQ(device.Run(), -10);
    }
    // The server would have answered, so a count of 0 shows that the check comes before the
    // network.
    EXPECT_EQ(server.Requests(), 0);
}

// What the server says to each kind of request, and how the run must end. startAt 3 sends the row
// through GameSyncAdd first; the expected code then belongs to the run after it.
struct AnswerCase {
    const char* name;
    const char* stateAnswer;
    int stateStatus;
    const char* addAnswer;
    const char* saveAnswer;
    int startAt;
    int expected;
};

class SyncAnswers : public ::testing::TestWithParam<AnswerCase> { };

TEST_P(SyncAnswers, EndWithTheirCode)
{
    const AnswerCase& c = GetParam();
    FakeAccountServer server;
    server.Answer("state", c.stateAnswer, c.stateStatus);
    server.Answer("add", c.addAnswer);
    server.Answer("save", c.saveAnswer);
    Device device(server.SiteUrl());
    device.SignIn(kLogin, kPassword);
    // A local level with counter 2 means that an accepted empty list always leaves one item to
    // upload, which the rows about the save answer depend on.
    device.StoreLevel(0, Records({Record(2, 1, 0, {1})}), 1);
    if (c.startAt == 3) {
        // These rows begin with the answer "none", so the first run has to stop at -11 before the
        // app can be added.
        ASSERT_EQ(device.Run(), -11);
        device->GameSyncAdd();
    }
    EXPECT_EQ(device.Run(), c.expected);
}

// For add and save alike "0" is yes, "1" is a refusal (-2, -3) and other text is garbled (-6, -9).
// A malformed list gives -5, an unknown first word -4 and a status of 500 gives -1 whatever the
// body says. A line end or a second line after the first does no harm.
INSTANTIATE_TEST_SUITE_P(Table, SyncAnswers,
    ::testing::Values(AnswerCase {"Unknown", "maybe|0=1", 200, "", "", 0, -4},
        AnswerCase {"NoneThenAddRefused", "none", 200, "1", "", 3, -2},
        AnswerCase {"NoneThenAddGarbled", "none", 200, "yes", "", 3, -6},
        AnswerCase {"NoneThenAdded", "none\r\n", 200, "0", "0", 3, 1},
        AnswerCase {"Denied", "denied", 200, "", "", 0, -12},
        AnswerCase {"ValueNotANumber", "ok|300=abc", 200, "", "", 0, -5},
        AnswerCase {"PieceWithoutValue", "ok|300", 200, "", "", 0, -5},
        AnswerCase {"NegativeId", "ok|-100=4", 200, "", "", 0, -5},
        AnswerCase {"UploadRefused", "ok|", 200, "", "1", 0, -3},
        AnswerCase {"UploadGarbled", "ok|", 200, "", "maybe", 0, -9},
        AnswerCase {"UploadAccepted", "ok|\r\nsecond line", 200, "", "0", 0, 1},
        AnswerCase {"OkWithoutList", "ok", 200, "", "0", 0, 1},
        AnswerCase {"ServerError", "ok|", 500, "", "", 0, -1},
        AnswerCase {"EmptyAnswer", "", 200, "", "", 0, -4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SyncErrors, UploadIsAMultipartFileWithCounter)
{
    FakeAccountServer server;
    // The account has favourites at 2 against the local 9 and does not list level 2 at all, so
    // both items go up, the level first.
    server.Answer("state", "ok|99100=2");
    server.Answer("save", "0");
    Device device(server.SiteUrl());
    device.SignIn(kLogin, kPassword);
    const platform::NrbfPhraseList records = Records({Record(7, 5, 1, {4, 4})});
    device.StoreLevel(2, records, 2);
    device->SavesSaveString(storage::FavouritesName(0), "9=002A", true);
    ASSERT_EQ(device.Run(), 1);

    const std::vector<FakeAccountServer::Upload> uploads = server.Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].level, "200");
    // The counter sent along is the higher number of the record, 7 of (7, 5).
    EXPECT_EQ(uploads[0].iter, "7");
    EXPECT_EQ(uploads[0].fileName, "level.dat");
    EXPECT_EQ(uploads[0].contentType, "application/octet-stream");
    const std::optional<std::vector<uint8_t>> level
        = main::Unzip(std::vector<uint8_t>(uploads[0].content.begin(), uploads[0].content.end()));
    ASSERT_TRUE(level.has_value());
    // After unzipping, the upload must equal the payload built directly from the same state and
    // records, byte for byte.
    EXPECT_EQ(*level, *online::WriteLevelPayload(2, records));
    EXPECT_EQ(uploads[1].level, "99100");
    EXPECT_EQ(uploads[1].iter, "9");
    // Favourites travel as their plain stored text in the same kind of archive.
    EXPECT_EQ(main::Unzip(std::vector<uint8_t>(uploads[1].content.begin(), uploads[1].content.end())),
        (std::vector<uint8_t> {'9', '=', '0', '0', '2', 'A'}));
}

TEST(SyncErrors, ItemWithoutPayloadCannotBeUploaded)
{
    FakeAccountServer server;
    server.Answer("state", "ok|");
    Device device(server.SiteUrl());
    device.SignIn(kLogin, kPassword);
    // A counter without records: nothing to send.
    device->SavesSaveString(storage::LevelRecordsName(0, 0), "", true);
    // The counter 4 is above the account's 0, so the level is put on the upload list; the missing
    // records show only when its payload is to be built.
    device->SavesSave(storage::LevelIterName(0, 0), 4, true);
    EXPECT_EQ(device.Run(), -8);
}

TEST(SyncErrors, LateAnswerPassesTheDeadline)
{
    FakeAccountServer server;
    server.Answer("state", "ok|");
    // Keeps the answer away long enough for the clock to be moved while the request is still open.
    server.Delay(300);
    Device device(server.SiteUrl());
    device.SignIn(kLogin, kPassword);
    device.http.Poll();
    ASSERT_EQ(device->Sync(), 0); // credentials
    ASSERT_EQ(device->Sync(), 0); // request sent
    // The deadline is measured on the device's clock, so one step past the timeout ends the
    // request without a real wait. It is reported as -1, like other failed requests.
    device.clock.Advance(device->syncReqTimeout + 1);
    EXPECT_EQ(device.Run(), -1);
}

// Builds what the service would send for a level: state and records as one payload, zipped. Both
// results are dereferenced unchecked, so the input must be one that can be written.
std::vector<uint8_t> PackedLevel(uint8_t levelState, const platform::NrbfPhraseList& records)
{
    return *main::Zip(*online::WriteLevelPayload(levelState, records));
}

// Takes the length from the iterators, so zero bytes inside an archive survive.
std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The device holds level 0 at counter 10 (state 2) and favourites at counter 10; the service lists
// both as newer and answers every load with one payload.
class SyncDownloads : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Built here because the address is known only once the server is listening.
        device_ = std::make_unique<Device>(server_.SiteUrl());
        device_->SignIn(kLogin, kPassword);
        // All local counters are 10, so 11 is the lowest value that counts as newer. State 2 lets
        // a test see whether a download changes the state.
        device_->StoreLevel(0, Records({Record(10, 10, 0, {1})}), 2);
        (*device_)->SavesSaveString(storage::FavouritesName(0), "10=000A", true);
        (*device_)->gameIter = 10;
        (*device_)->SavesSave("iter", 10, true);
        // An item the list leaves out counts as 0 there and is uploaded. That upload has to be
        // accepted for a run to end with 1.
        server_.Answer("save", "0");
    }

    // Everything a download may change.
    std::vector<std::string> Snapshot()
    {
        // Gathers records, counter, state, favourites and both copies of the profile counter, so
        // one comparison covers them all.
        Device& d = *device_;
        return {d.Get(storage::LevelRecordsName(0, 0)),
            std::to_string(d.GetInt(storage::LevelIterName(0, 0))),
            std::to_string(d.GetInt(storage::LevelStateName(0, 0))), d.Get(storage::FavouritesName(0)),
            std::to_string(d.GetInt("iter")), std::to_string(d->gameIter)};
    }

    // Sets the list and one payload for every load, then runs. For a second call on the same
    // device the caller first sets the machine's state back to 0.
    int Download(const std::string& list, const std::string& payload)
    {
        server_.Answer("state", "ok|" + list);
        server_.Answer("load", payload);
        return device_->Run();
    }

    // Declared before the device, so the device goes first and its requests end while the server
    // is still there.
    FakeAccountServer server_;
    std::unique_ptr<Device> device_;
};

TEST_F(SyncDownloads, UnusablePayloadsChangeNothing)
{
    const std::vector<uint8_t> good = *online::WriteLevelPayload(1, Records({Record(60, 61, 0, {1, 2})}));
    // Drops the payload's last byte before zipping: the archive is intact and the damage lies in
    // the content. Below, the archive itself is cut in half.
    std::vector<uint8_t> cutRecord(good.begin(), good.end() - 1);
    std::vector<uint8_t> cutArchive = PackedLevel(1, Records({Record(60, 61, 0, {1, 2})}));
    cutArchive.resize(cutArchive.size() / 2);
    platform::NrbfPhraseList tooMany;
    // Counting up to and including the limit gives one record too many. The counter 61 matches the
    // list, so the number of records is all that is wrong.
    for (size_t i = 0; i <= platform::kSyncMaxLevelRecords; ++i) {
        tooMany.Add(Record(61, 0, 0, {}));
    }
    std::vector<uint8_t> favourites {'5', '0', '='};
    // A valid start, "50=", followed by the same letter up to one byte past the bound. Such a run
    // packs into a small archive, so the excess shows only on unpacking.
    favourites.resize(platform::kSyncMaxPayloadBytes + 1, 'A');
    const std::vector<uint8_t> bomb = *platform::ZipSingleEntry("packed.dat", favourites);
    struct Case {
        const char* name;
        std::string list;
        std::string payload;
    };
    // In the rows about counters the list promises something newer, but the payload's own counter
    // decides: 5 and 10 are both refused against the local 10. The row with (61, -3) shows that
    // one negative number spoils a record even when its other number is high enough.
    const std::vector<Case> cases {
        {"record cut short", "0=61", Text(*main::Zip(cutRecord))},
        {"archive cut short", "0=61", Text(cutArchive)},
        {"not an archive", "0=61", "not a zip archive at all"},
        {"empty answer", "0=61", ""},
        {"state byte only", "0=61", Text(*main::Zip({1}))},
        {"not newer than local", "0=50", Text(PackedLevel(1, Records({Record(5, 4, 0, {1})})))},
        {"equal to local", "0=50", Text(PackedLevel(1, Records({Record(10, 9, 0, {1})})))},
        {"favourites not newer", "99100=50", Text(*main::Zip({'9', '=', '0', '0', '1', 'A'}))},
        {"favourites without counter", "99100=50", Text(*main::Zip({'0', '0', '1', 'A'}))},
        {"favourites two separators", "99100=50", Text(*main::Zip({'5', '0', '=', '1', '='}))},
        {"favourites not ascii", "99100=50", Text(*main::Zip({'5', '0', '=', '0', '0', '1', 0xc3, 0xa9}))},
        {"counter at the 32-bit limit", "0=2147483647",
            Text(PackedLevel(1, Records({Record(2147483647, 0, 0, {1})})))},
        {"negative counter", "0=61", Text(PackedLevel(1, Records({Record(61, -3, 0, {1})})))},
        {"more records than a level holds", "0=61", Text(PackedLevel(1, tooMany))},
        {"history longer than an app keeps", "0=61",
            Text(PackedLevel(1, Records({Record(61, 0, 0, std::vector<uint8_t>(21, 1))})))},
        {"content above the payload bound", "99100=50", Text(bomb)},
    };
    const std::vector<std::string> before = Snapshot();
    for (const Case& c : cases) {
        // All rows share one device, so the machine is restarted for each.
        device_->app->syncData.state = 0;
        EXPECT_EQ(Download(c.list, c.payload), -7) << c.name;
        // Checked after every row, so a row that changes something is named and not hidden by the
        // ones after it.
        EXPECT_EQ(Snapshot(), before) << c.name;
    }
}

TEST_F(SyncDownloads, MissingItemIsARequestFailure)
{
    server_.Answer("load", "no such item", 404);
    server_.Answer("state", "ok|0=40");
    const std::vector<std::string> before = Snapshot();
    // A status of 404 counts as a failed request, -1, and not as an unusable payload, -7.
    EXPECT_EQ(device_->Run(), -1);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(SyncDownloads, ZeroStateByteKeepsTheStoredState)
{
    // The highest number over both records is 22, so that becomes the counter, although it stands
    // in the first record.
    const platform::NrbfPhraseList records = Records({Record(20, 22, 0, {3}), Record(21, 0, 1, {})});
    EXPECT_EQ(Download("0=22", Text(PackedLevel(0, records))), 1);
    Device& d = *device_;
    EXPECT_EQ(d.Get(storage::LevelRecordsName(0, 0)), main::ObjectToString(records));
    EXPECT_EQ(d.GetInt(storage::LevelIterName(0, 0)), 22);
    // The payload carried state 0, so the local 2 stays while records and counter are replaced.
    EXPECT_EQ(d.GetInt(storage::LevelStateName(0, 0)), 2);
    EXPECT_EQ(d->gameIter, 22);
    EXPECT_EQ(d.GetInt("iter"), 22);

    d->syncData.state = 0;
    EXPECT_EQ(Download("0=30", Text(PackedLevel(1, Records({Record(30, 0, 0, {})})))), 1);
    // Any other state replaces the stored one, even a lower one: 1 takes the place of 2.
    EXPECT_EQ(d.GetInt(storage::LevelStateName(0, 0)), 1);
}

TEST_F(SyncDownloads, FavouritesReplaceTheListAndRaiseTheCounter)
{
    Device& d = *device_;
    // The profile counter only ever rises: a higher stored "iter" wins over the list's.
    d->SavesSave("iter", 15, true);
    EXPECT_EQ(Download("99100=12", Text(*main::Zip({'1', '2', '=', '0', '0', '3', 'B', 'C'}))), 1);
    EXPECT_EQ(d.Get(storage::FavouritesName(0)), "12=003BC");
    // The live counter was 10, the stored one 15 and the list brings 12: the highest, 15, ends up
    // in both places.
    EXPECT_EQ(d->gameIter, 15);
    EXPECT_EQ(d.GetInt("iter"), 15);
    // The list keeps its own counter of 12; the profile's 15 is not written into it.
    EXPECT_EQ(d->FavIter(99100), 12);
}

// --- Comparing the two sides ---

struct LevelsCase {
    const char* name;
    const char* list;
    // Whether the list can be read at all. The two id lists are compared only when it is true.
    bool ok;
    std::vector<int> downloads;
    std::vector<int> uploads;
};

class SyncLevelsTable : public ::testing::TestWithParam<LevelsCase> { };

// Local counters: level 0 at 1, level 2 at 7, level 185 at 2, favourites at 3; everything else 0.
TEST_P(SyncLevelsTable, BuildsBothLists)
{
    const LevelsCase& c = GetParam();
    // SyncLevels compares a text with the store and needs no network, so the address of a closed
    // port will do.
    Device device(test::ClosedLoopbackUrl() + "/");
    device.StoreLevel(0, Records({Record(1, 0, 0, {})}), 1);
    device.StoreLevel(2, Records({Record(7, 6, 0, {})}), 1);
    device.StoreLevel(185, Records({Record(0, 2, 0, {})}), 1);
    device->SavesSaveString(storage::FavouritesName(0), "3=000A", true);
    // Both lists start with an id that fits no row, so a list that was added to and not rebuilt
    // would be noticed.
    device->syncData.items = {{999}, {999}};
    ASSERT_EQ(device->SyncLevels(c.list), c.ok);
    if (c.ok) {
        EXPECT_EQ(device->syncData.items[0], c.downloads);
        EXPECT_EQ(device->syncData.items[1], c.uploads);
    }
}

// The higher counter wins and equal ones move nothing; an item not listed counts as 0. In
// "0=9&99100=4&100=1" the service leads with 9 over 1, 4 over 3 and 1 over 0, while levels 2 and
// 185 are missing and go up. Ids of another language or beyond level 185 are skipped, but one
// malformed piece rejects the whole list.
INSTANTIATE_TEST_SUITE_P(Table, SyncLevelsTable,
    ::testing::Values(LevelsCase {"EmptyList", "", true, {}, {0, 200, 18500, 99100}},
        LevelsCase {"LevelOlderFavouritesEqual", "200=5&99100=3", true, {}, {0, 200, 18500}},
        LevelsCase {"NewerRemote", "0=9&99100=4&100=1", true, {0, 100, 99100}, {200, 18500}},
        LevelsCase {"AllEqual", "0=1&200=7&18500=2&99100=3", true, {}, {}},
        LevelsCase {"EmptyPiecesSkipped", "&&0=9&", true, {0}, {200, 18500, 99100}},
        LevelsCase {"LaterPieceWins", "0=9&0=0", true, {}, {0, 200, 18500, 99100}},
        LevelsCase {"LanguageNotLearnable", "201=9&99101=9&104=9", true, {}, {0, 200, 18500, 99100}},
        LevelsCase {"LevelBeyondCourse", "18600=9&99000=9", true, {}, {0, 200, 18500, 99100}},
        LevelsCase {"ValueNotANumber", "300=abc", false, {}, {}},
        LevelsCase {"PieceWithoutValue", "300", false, {}, {}},
        LevelsCase {"EmptyValue", "300=", false, {}, {}}, LevelsCase {"EmptyId", "=3", false, {}, {}},
        LevelsCase {"TwoSeparators", "300=1=2", false, {}, {}},
        LevelsCase {"Signed", "300=+1", false, {}, {}}, LevelsCase {"Blank", "300= 1", false, {}, {}},
        LevelsCase {"TooLarge", "300=99999999999", false, {}, {}},
        LevelsCase {"BadPieceAfterGoodOnes", "0=9&200=x", false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SyncCounters, LevelCounterIsComputedOnceFromTheRecords)
{
    Device device(test::ClosedLoopbackUrl() + "/");
    // Stored directly and not through StoreLevel, which would write the counter too. Here the
    // counter has to be worked out from the records.
    device->SavesSaveString(storage::LevelRecordsName(0, 4),
        main::ObjectToString(Records({Record(3, 17, 0, {}), Record(12, 0, 0, {})})), true);
    EXPECT_FALSE(device->SavesHasKey(storage::LevelIterName(0, 4), true));
    EXPECT_EQ(device->DictionaryLevelIter(400), 17);
    // The result, the highest of 3, 17, 12 and 0, is written back, so the next call can read it
    // from the store.
    EXPECT_EQ(device.GetInt(storage::LevelIterName(0, 4)), 17);
    // An empty record and a missing one count 0.
    device->SavesSaveString(storage::LevelRecordsName(0, 5), "", true);
    EXPECT_EQ(device->DictionaryLevelIter(500), 0);
    // An empty entry gets its 0 stored, whereas a level with no entry, as checked below, leaves no
    // counter key behind.
    EXPECT_EQ(device.GetInt(storage::LevelIterName(0, 5)), 0);
    EXPECT_EQ(device->DictionaryLevelIter(600), 0);
    EXPECT_FALSE(device->SavesHasKey(storage::LevelIterName(0, 6), true));
}

TEST(SyncCounters, FavouritesCounterIsTheNumberBeforeTheSeparator)
{
    Device device(test::ClosedLoopbackUrl() + "/");
    // Anything but one non-negative number before a single separator counts as 0, so a damaged
    // list never looks newer than the account's.
    const std::vector<std::pair<std::string, int>> cases {
        {"14=000A", 14}, {"0=", 0}, {"-3=000A", 0}, {"x=000A", 0}, {"14", 0}, {"1=2=3", 0}, {"", 0}};
    for (const auto& [text, expected] : cases) {
        device->SavesSaveString(storage::FavouritesName(0), text, true);
        EXPECT_EQ(device->FavIter(99100), expected) << text;
    }
    device->SavesDelete(storage::FavouritesName(0), true);
    EXPECT_EQ(device->FavIter(99100), 0);
    // Without a stored list there is nothing to pack, which differs from packing an empty one.
    EXPECT_FALSE(device->FavPack(99100).has_value());
}

TEST(SyncCounters, FavouritesIdsAreRecognisedByTheirPseudoLevel)
{
    // The digits before the last two are 991 for both ids, whatever the language; 18500 is the
    // ordinary level 185.
    EXPECT_TRUE(main::SyncIsFavId(99100));
    EXPECT_TRUE(main::SyncIsFavId(99106));
    EXPECT_FALSE(main::SyncIsFavId(18500));
    EXPECT_FALSE(main::SyncIsFavId(0));
}

// --- What a sync leaves in the store and on the screen ---

// Runs the sync screen's machine until it leaves its working state.
void RunSyncScreen(Device& device)
{
    // The loop also ends at its bound with the state still at 65, so callers check the state they
    // expect.
    for (int frame = 0; frame < 5000 && device->state == 65; ++frame) {
        device.http.Poll();
        device->GameSync();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(SyncDownloads, ASyncThatFailsAfterALevelCameDownStillRebuildsTheSummaries)
{
    Device& d = *device_;
    d->gameActiveLevels = 1;
    // A summary of 90 in state 2 from before the sync. The checks at the end hold only if it has
    // been built anew.
    d->levelStates.assign(1, main::levelState {0.9f, 0.9f, 90, 2});
    d->levelAmount.assign(1, 0);
    // The level comes down, then the favourites item (answered with the same level) is refused.
    server_.Answer("state", "ok|0=61&99100=50");
    // Every load gets this level. It suits item 0, but as the favourites item it has no readable
    // counter, so the run fails with -7 after the level is stored.
    server_.Answer("load", Text(PackedLevel(1, Records({Record(60, 61, 0, {1, 1, 1})}))));
    d->GameSyncInit();
    RunSyncScreen(d);
    ASSERT_EQ(d->state, 69);
    ASSERT_EQ(d->syncData.state, -7);
    ASSERT_EQ(d.GetInt(storage::LevelIterName(0, 0)), 61) << "the level was kept";

    d->GameSyncErrorOk();
    // The part list is not shown with the summaries of before the sync: the overview pass runs.
    d->RunInitialiser();
    // State 55 is the pass that builds the summaries; GameLoad steps it until it hands back to the
    // part list at state 100.
    EXPECT_EQ(d->state, 55);
    for (int frame = 0; frame < 100 && d->state == 55; ++frame) {
        d->GameLoad();
    }
    EXPECT_EQ(d->state, 100);
    ASSERT_FALSE(d->levelStates.empty());
    EXPECT_NE(d->levelStates[0].total, 90);
    EXPECT_EQ(d->levelStates[0].state, 1) << "the downloaded level is open, not completed";
    // Once shown, the list is not built again on every visit.
    d->RunInitialiser();
    // The need for a rebuild is used up by the first pass, so a second visit must not enter it
    // again.
    EXPECT_NE(d->state, 55);
}

// Cancelling a sync error that moved nothing leads to the part list as its initialiser goes: shown
// at once, or the info request first when that is due; the summaries are not built again.
TEST_F(SyncDownloads, CancellingAnErrorThatMovedNothingShowsThePartList)
{
    struct Case {
        const char* what;
        bool signedIn;
        bool infoDue;
        int code;
        int next; // the state the part list's initialiser moves to
    };
    const std::vector<Case> cases {
        {"no account", false, false, -10, 105},
        {"refused login", true, false, -12, 105},
        {"refused login, info request due", true, true, -12, 56},
    };
    for (const Case& c : cases) {
        // A new device per row, because the fixture's own one is signed in and holds levels.
        Device d(server_.SiteUrl());
        if (c.signedIn) {
            d.SignIn(kLogin, kPassword);
        }
        // With 0 stored the info request is due; with 1 it is not.
        d->SavesSave("info_time", c.infoDue ? 0 : 1, false);
        // The row without an account ends at -10 before it asks anything, so this answer matters
        // to the signed-in rows alone.
        server_.Answer("state", "denied");
        d->GameSyncInit();
        RunSyncScreen(d);
        ASSERT_EQ(d->state, 69) << c.what;
        ASSERT_EQ(d->syncData.state, c.code) << c.what;
        d->GameSyncErrorOk();
        // The button itself leads to 100 in each row; the part list's initialiser then chooses
        // between 105 and 56.
        EXPECT_EQ(d->state, 100) << c.what;
        d->RunInitialiser();
        EXPECT_EQ(d->state, c.next) << c.what;
    }
}

TEST_F(SyncDownloads, ALevelTheStoreCannotKeepIsAStorageFaultNotANetworkOne)
{
    Device& d = *device_;
    // Taken before writes are refused, as the state the store must still show afterwards.
    const std::vector<std::string> before = Snapshot();
    server_.Answer("state", "ok|0=61");
    server_.Answer("load", Text(PackedLevel(1, Records({Record(60, 61, 0, {1, 1})}))));
    d.store->RefuseWrites();
    // Keeps what is printed about the refused writes out of the test's output. The matching call
    // below ends the capture and drops the text.
    testing::internal::CaptureStderr();
    d->GameSyncInit();
    RunSyncScreen(d);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(d->state, 69);
    EXPECT_EQ(Snapshot(), before) << "nothing of the item was kept";
    EXPECT_GT(d->storageFaults, 0);
    EXPECT_TRUE(d->storageMessageOpen) << "the storage message, not the sync error, is shown";
    ASSERT_FALSE(d->messageItems.empty());
    // The message names the store's file, so the user learns which file could not be written.
    EXPECT_NE(d->messageItems[0].text.find(d.store->Path()), std::string::npos) << d->messageItems[0].text;
}

// The levels one frame downloads are stored together: a level the store refuses (here by a
// trigger in the file, refusing level 1's records only) undoes the level stored before it in the
// same frame, and the counter raised for it, rather than leaving the download half kept.
TEST_F(SyncDownloads, ALevelTheStoreRefusesUndoesTheLevelsOfItsFrame)
{
    Device& d = *device_;
    // Half a frame at this rate is long enough for every answer of the loopback server, so the
    // whole download falls in one frame.
    d->maxFrameRate = 1;
    const std::vector<std::string> before = Snapshot();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(d.store->Path().c_str(), &raw), SQLITE_OK);
    // The full key as it stands in the settings table, so the trigger hits level 1's records and
    // lets level 0 through.
    const std::string refused = storage::ProfileKey(0, storage::LevelRecordsName(0, 1));
    // ABORT undoes just the failing statement. That level 0 is gone afterwards must therefore come
    // from the app undoing the whole frame's writes.
    const std::string trigger = "CREATE TRIGGER refuse_level BEFORE INSERT ON settings WHEN NEW.key = '" + refused
        + "' BEGIN SELECT RAISE(ABORT, 'refused'); END";
    ASSERT_EQ(sqlite3_exec(raw, trigger.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    // The trigger is part of the database file, so it applies to the device's own connection after
    // this one is closed.
    sqlite3_close(raw);
    testing::internal::CaptureStderr();
    // Both loads return the same level, newer than the local 10 and absent level 1. Level 0 is
    // stored first, then level 1 is refused.
    const int result = Download("0=61&100=61", Text(PackedLevel(1, Records({Record(60, 61, 0, {1, 1})}))));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -7);
    EXPECT_GT(d->storageFaults, 0);
    // The snapshot includes both copies of the profile counter, so the rise to 61 must be taken
    // back in the store and in memory.
    EXPECT_EQ(Snapshot(), before) << "level 0 came down in the same frame and is undone with it";
    EXPECT_EQ(d.Get(storage::LevelRecordsName(0, 1)), "");
}

} // namespace
} // namespace wordvane
