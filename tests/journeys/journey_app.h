#pragma once
// The app put together the way RunApp does it (real store in a data folder, real HTTP, silent
// audio) on a headless host, driven by pressing buttons by name; and the small course it plays.
// Free of the test framework, so that the screenshot tour can use it too.

#include "core/app_scene.h"
#include "core/controller.h"
#include "course_builder.h"
#include "online/audio_center_interface.h"
#include "platform/audio_output.h"
#include "platform/device_language.h"
#include "platform/files.h"
#include "platform/headless_driver.h"
#include "platform/http_client.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/settings_store.h"
#include "platform/url_opener.h"
#include "service.h"
#include "storage/settings_keys.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace wordvane::journeys {

namespace fs = std::filesystem;

inline constexpr int kCourseLevels = 3;
inline constexpr int kLearned = 0;
inline constexpr int kLearnedSpanish = platform::kSpanishLanguage;
// Headless frames last as long as in `wordvane --headless`.
inline constexpr double kFrameStep = 1.0 / 61;

inline fs::path MakeTempFolder(const char* stem)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        return {};
    }
    return pattern;
}

// The course, built on first use and removed when the test program ends.
struct SharedCourse {
    fs::path folder;
    bool ok = false;
    bool owned = true;
    std::string error;

    SharedCourse()
    {
        // Built once for the whole run (tests/CMakeLists.txt), where the test command says so.
        const char* given = std::getenv("WORDVANE_TEST_COURSE");
        if (given && *given) {
            folder = given;
            owned = false;
            ok = fs::exists(folder / "catalog.db");
            if (!ok)
                error = "no course in " + folder.string();
            return;
        }
        folder = MakeTempFolder("wordvane-journey-course");
        if (folder.empty()) {
            error = "no temporary folder";
            return;
        }
        course::CourseBuildOptions options;
        options.dataDir = folder.string();
        options.levels = kCourseLevels;
        options.spanishLevels = kCourseLevels;
        options.jobs = 2;
        course::CourseBuildResult result = course::BuildCourse(options);
        ok = result.ok;
        error = result.error;
    }
    ~SharedCourse()
    {
        if (!owned)
            return;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    static SharedCourse& Get()
    {
        static SharedCourse course;
        return course;
    }
};

// The app as RunApp assembles it, headless, on its own data folder.
class JourneyApp {
public:
    JourneyApp(const std::string& dataDir, const std::string& cacheDir, const std::string& siteUrl,
        const std::string& language, int width = 540, int height = 960)
    {
        platform::RuntimeOptions hostOptions;
        hostOptions.width = width;
        hostOptions.height = height;
        hostOptions.headless = true;
        hostOptions.fixedStep = kFrameStep;
        std::string error;
        std::unique_ptr<platform::Runtime> host = platform::Runtime::Create(hostOptions, &error);
        if (!host) {
            error_ = "no headless host: " + error;
            return;
        }
        folders_ = platform::ResolveAppFolders(dataDir, cacheDir);
        store_ = platform::SettingsStore::Open(folders_.dataPath + "settings.db");
        if (!store_) {
            error_ = "no settings store in " + folders_.dataPath;
            return;
        }
        platform::Clock* hostClock = &host->clock();
        audio_ = platform::AudioOutput::OpenSilent([hostClock] { return hostClock->realtimeSinceStartup(); });
        AudioCenterInterface::Options bridgeOptions;
        bridgeOptions.resourcesRoot = resources_.Root();
        bridgeOptions.audio = audio_.get();
        bridge_ = AudioCenterInterface::Create(std::move(bridgeOptions));

        Services services;
        services.store = store_.get();
        services.clock = &host->clock();
        services.input = &host->input();
        platform::Runtime* runtime = host.get();
        services.setTargetFrameRate = [runtime](int rate) { runtime->SetTargetFrameRate(rate); };
        services.http = &http_;
        services.resources = &resources_;
        services.random = &platform::Random::Shared();
        services.urls = &urls_;
        services.audio = audio_.get();
        services.folders = folders_;
        services.deviceLanguage = platform::DetectDeviceLanguage(language);

        BuildCanvas(host->scene());
        app_ = &AddController(host->scene(), services);
        std::string base = siteUrl;
        while (!base.empty() && base.back() == '/') {
            base.pop_back();
        }
        app_->siteUrl = base + "/wordvanemulti/";
        app_->dataUrl = base + "/account/";
        app_->privacyUrl = base + "/wordvanemulti/privacy-policy.html";
        app_->dictionaryUrl = base + "/dictionary/";
        host->onFrame = [this] { http_.Poll(); };
        main* controller = app_;
        host->onFocus = [controller] { controller->OnApplicationFocus(true); };
        driver_ = std::make_unique<platform::HeadlessDriver>(std::move(host));
    }

    ~JourneyApp()
    {
        // As RunApp shuts down: the requests and the scene's objects first, while every service
        // they borrow still exists; then the sounds, and the host with its clock last.
        http_.AbortAll();
        if (driver_) {
            platform::Scene& scene = driver_->scene();
            for (const auto& root : scene.roots()) {
                root->Destroy();
            }
            scene.ApplyDestroyQueue();
        }
        bridge_.reset();
        audio_.reset();
        driver_.reset();
    }
    JourneyApp(const JourneyApp&) = delete;
    JourneyApp& operator=(const JourneyApp&) = delete;

    bool ok() const { return driver_ != nullptr && app_ != nullptr; }
    const std::string& error() const { return error_; }
    main& app() { return *app_; }
    platform::HeadlessDriver& driver() { return *driver_; }
    platform::SettingsStore& store() { return *store_; }
    const platform::AppFolders& folders() const { return folders_; }

    // The clock is simulated but the service answers in real time: while a request runs, each frame
    // first gives it up to a few milliseconds, so that an unchanged (cheap) frame cannot race the
    // app's request timeouts past a reply that is on its way.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
            while (http_.RunningCount() > 0 && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                http_.Poll();
            }
            driver_->Step();
        }
    }

    bool StepUntil(const std::function<bool()>& done, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            if (done()) {
                return true;
            }
            Step();
        }
        return done();
    }

    bool WaitState(int state, int frames = 3000)
    {
        return StepUntil([this, state] { return app_->state == state; }, frames);
    }

    platform::Object* Find(const std::string& path) const { return driver_->Find(path); }

    // An active object in the scene.
    bool Shows(const std::string& path) const
    {
        platform::Object* object = Find(path);
        return object && object->activeInHierarchy();
    }

    // Waits for the object, lets what slides in settle, then presses it like a user would.
    // The reason is empty when the click reached it.
    std::string Press(const std::string& path, int settleFrames = 45)
    {
        if (!StepUntil([this, &path] { return Shows(path); }, 600)) {
            return path + " is not shown (state " + std::to_string(app_->state) + ")";
        }
        Step(settleFrames);
        // A one-time hint may have come up over the screen meanwhile.
        if (!DismissHints()) {
            return "a message stays over " + path + ": " + MessageText();
        }
        platform::ClickResult hit = driver_->Click(path);
        if (!hit.accepted()) {
            return path + " did not take the click (taken by \"" + hit.takenBy + "\", state "
                + std::to_string(app_->state) + ")";
        }
        return {};
    }

    static std::string PathOf(const platform::Object& object)
    {
        std::string path = object.name();
        for (const platform::Object* up = object.parent(); up; up = up->parent()) {
            path = up->name() + "/" + path;
        }
        return path;
    }

    std::string PressObject(platform::Object& object)
    {
        platform::ClickResult hit = driver_->Click(object);
        if (!hit.accepted()) {
            return object.name() + " did not take the click (taken by \"" + hit.takenBy + "\")";
        }
        return {};
    }

    // Every active text under an object, in scene order, joined by new lines.
    static std::string Texts(const platform::Object& root)
    {
        std::string all;
        Walk(root, [&all](const platform::Object& object) {
            const platform::Text* text = object.GetComponent<platform::Text>();
            if (text && text->enabled() && !text->text().empty()) {
                all += text->text() + "\n";
            }
        });
        return all;
    }

    std::string MessageText() const
    {
        platform::Object* box = Find("Canvas/Message");
        return box ? Texts(*box) : std::string();
    }

    // Active buttons under an object, in scene order.
    static std::vector<platform::Object*> Buttons(const platform::Object& root)
    {
        std::vector<platform::Object*> found;
        Walk(root, [&found](const platform::Object& object) {
            const platform::Button* button = object.GetComponent<platform::Button>();
            if (button && button->interactable) {
                found.push_back(const_cast<platform::Object*>(&object));
            }
        });
        return found;
    }

    // The active button under `root` one of whose texts reads `label`.
    static platform::Object* ButtonLabelled(const platform::Object& root, const std::string& label)
    {
        for (platform::Object* button : Buttons(root)) {
            bool match = false;
            Walk(*button, [&](const platform::Object& object) {
                const platform::Text* text = object.GetComponent<platform::Text>();
                match = match || (text && text->text() == label);
            });
            if (match) {
                return button;
            }
        }
        return nullptr;
    }

    // Presses the button of the shown message box that reads `label`.
    std::string PressMessageButton(const std::string& label)
    {
        Step(30);
        platform::Object* box = Find("Canvas/Message");
        platform::Object* button = box ? ButtonLabelled(*box, label) : nullptr;
        if (!button) {
            return "the message has no button \"" + label + "\"; it reads: " + MessageText();
        }
        return PressObject(*button);
    }

    // Closes the hints the app shows on the way with their last button; false when one stays.
    bool DismissHints(int rounds = 6)
    {
        for (int round = 0; round < rounds && app_->stateMessage != 0; ++round) {
            Step(30);
            platform::Object* box = Find("Canvas/Message");
            std::vector<platform::Object*> buttons = box ? Buttons(*box) : std::vector<platform::Object*>();
            if (buttons.empty()) {
                return false;
            }
            PressObject(*buttons.back());
            Step(30);
        }
        return app_->stateMessage == 0;
    }

    // Waits until the lesson asks (or ends); false on anything else.
    bool WaitAsked(int frames = 1200)
    {
        return StepUntil(
            [this] {
                if (app_->stateMessage != 0 && (app_->state == 135 || app_->state == 136)) {
                    DismissHints(1);
                }
                return app_->state == 140 || app_->state == 145
                    || (app_->state == 135 && app_->questionState == 2 && app_->stateMessage == 0);
            },
            frames);
    }

    // The answer button that carries the asked phrase.
    std::string RightAnswerPath() const
    {
        const std::string asked = app_->phrasesDest.at(static_cast<size_t>(app_->gameQuestion));
        std::string fallback;
        for (int id : app_->gameAnswerList) {
            std::string path = "Canvas/Game/Buttons/Button_answer_" + std::to_string(id);
            if (!Shows(path)) {
                continue;
            }
            if (id == app_->gameQuestion) {
                return path;
            }
            if (fallback.empty() && app_->phrasesDest.at(static_cast<size_t>(id)) == asked) {
                fallback = path;
            }
        }
        return fallback.empty() ? "Canvas/Game/Buttons/Button_answer_" + std::to_string(app_->gameQuestion)
                                : fallback;
    }

    // Answers the asked question right and waits for the next one; empty when it went well.
    std::string AnswerRight()
    {
        const int progress = app_->gameProgress;
        platform::ClickResult hit = driver_->Click(RightAnswerPath());
        if (!hit.accepted()) {
            return "the right answer did not take the click (taken by \"" + hit.takenBy + "\")";
        }
        if (!StepUntil([this, progress] { return app_->gameProgress > progress || app_->state >= 140; }, 600)) {
            return "the answer was not counted";
        }
        // The answer's feedback runs before the next question is generated.
        if (!StepUntil([this] { return app_->questionState != 2 || app_->state != 135; }, 600)) {
            return "the answered question stays";
        }
        if (!WaitAsked()) {
            return "no next question (state " + std::to_string(app_->state) + ")";
        }
        return {};
    }

    // Answers right until the results are shown.
    std::string AnswerAll(int limit = 80)
    {
        if (!WaitAsked()) {
            return "no question was asked (state " + std::to_string(app_->state) + ")";
        }
        for (int i = 0; i < limit && app_->state == 135; ++i) {
            std::string fault = AnswerRight();
            if (!fault.empty()) {
                return "question " + std::to_string(i) + ": " + fault;
            }
        }
        if (!WaitState(145, 600)) {
            return "the results did not show (state " + std::to_string(app_->state) + ")";
        }
        return {};
    }

    // The first start taken the quick way: the language menu's continue row, then the part list.
    // Empty when it went well.
    std::string FirstStart(const std::string& rowsPath)
    {
        if (!StepUntil([this] { return app_->state == 35; }, 3000)) {
            return "no language menu (state " + std::to_string(app_->state) + ")";
        }
        Step(45);
        platform::Object* rows = Find(rowsPath);
        if (!rows || rows->childCount() == 0) {
            return "the language menu has no rows";
        }
        if (std::string fault = PressObject(*rows->children().back()); !fault.empty()) {
            return fault;
        }
        if (!StepUntil([this] { return app_->state == 105; }, 6000)) {
            return "no part list (state " + std::to_string(app_->state) + ")";
        }
        return DismissHints() ? std::string() : "a hint stays over the part list";
    }

    // Part, level and mode rows in turn, until the first question waits for its answer.
    std::string OpenLesson(const std::string& listContent, int part, int level, int mode)
    {
        const std::pair<std::string, int> steps[] = {{"Button_part_" + std::to_string(part), 115},
            {"Button_level_" + std::to_string(level), 125}, {"Button_mode_" + std::to_string(mode), 135}};
        for (const auto& [row, next] : steps) {
            if (std::string fault = Press(listContent + row); !fault.empty()) {
                return fault;
            }
            const int wanted = next;
            if (!StepUntil([this, wanted] { return app_->state == wanted || app_->state == 133; }, 6000)
                || app_->state == 133) {
                return row + " did not lead on (state " + std::to_string(app_->state) + ")";
            }
        }
        return WaitAsked() ? std::string() : "no question was asked";
    }

    std::string ProfileKey(std::string_view name) const { return storage::ProfileKey(app_->gameUser, name); }

private:
    static void Walk(const platform::Object& root, const std::function<void(const platform::Object&)>& visit)
    {
        if (!root.activeSelf()) {
            return;
        }
        visit(root);
        for (const auto& child : root.children()) {
            Walk(*child, visit);
        }
    }

    std::string error_;
    platform::AppFolders folders_;
    std::unique_ptr<platform::SettingsStore> store_;
    platform::HttpClient http_;
    platform::Resources resources_ = platform::Resources::Find();
    platform::RecordingUrlOpener urls_;
    std::unique_ptr<platform::AudioOutput> audio_;
    std::unique_ptr<AudioCenterInterface> bridge_;
    main* app_ = nullptr;
    std::unique_ptr<platform::HeadlessDriver> driver_;
};

// A small course built into a temporary folder and served on a free loopback port; for the
// benchmarks, which have no test fixture.
struct LoopbackCourse {
    fs::path folder = MakeTempFolder("wordvane-bench-course");
    std::unique_ptr<service::Service> service;
    std::string error;

    explicit LoopbackCourse(int levels = kCourseLevels)
    {
        course::CourseBuildOptions options;
        options.dataDir = (folder / "service").string();
        options.levels = levels;
        options.jobs = 2;
        course::CourseBuildResult built = course::BuildCourse(options);
        if (!built.ok) {
            error = "the course could not be built: " + built.error;
            return;
        }
        service::ServiceOptions serviceOptions;
        serviceOptions.dataFolder = options.dataDir;
        service = std::make_unique<service::Service>(serviceOptions);
        if (!service->Start(&error)) {
            service.reset();
        }
    }
    ~LoopbackCourse()
    {
        service.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    bool ok() const { return service != nullptr; }
    std::string BaseUrl() const { return service ? service->BaseUrl() : std::string(); }
    // A fresh data folder of one app run below the course's folder.
    std::string DataFolder(const std::string& name) const { return (folder / name).string(); }
};

inline const std::string kListContent = "Canvas/List/ButtonsArea/Viewport/Content/";
inline const std::string kLanguageMenuRows = "Canvas/Menu/Menu_120/Area/ItemsArea/Viewport/Content";

} // namespace wordvane::journeys
