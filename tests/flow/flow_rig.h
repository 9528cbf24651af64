/*
 * Lets a test start the service and the app in one process, click through the app and read its
 * state. FlowService builds the course and serves it, and its base address goes to each FlowApp,
 * which wires the platform objects into Services, builds the canvas and adds the controller. The
 * app advances by stepped frames of 1/30 second, and web answers are picked up in the same frames,
 * so waits are counted in frames and a waiting loop has to step. The service should outlive the
 * apps that use it. The playing helpers build on the stepping and clicking ones and look at the
 * controller's state numbers to choose the next action.
 */
#pragma once
// The whole app as a user meets it: a small course built into the service's data folder, the web
// service on loopback, and the app on a headless host with a settings store on disk, real requests
// polled each frame, silent audio and the device bridge.

#include "core/app_scene.h"
#include "core/controller.h"
#include "course/course_builder.h"
#include "online/audio_center_interface.h"
#include "platform/audio_output.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/headless_driver.h"
#include "platform/http_client.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "platform/url_opener.h"
#include "service/account_store.h"
#include "service/service.h"
#include "support/headless_app.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace wordvane::testing {

// The course and the service, shared by every app a test starts.
struct FlowService {
    // Holds the course and the accounts. It stays through Stop() and Start(), so a restarted
    // service finds the same data.
    test::TempDir dir;
    std::unique_ptr<service::Service> server;
    std::string base;

    // The course has to be in the data folder before the service starts on it. Failures are only
    // expected, not asserted, because ASSERT_ macros return from the function and cannot be used
    // in a constructor; Start(), a plain void function, can use them.
    explicit FlowService(int levels = 3)
    {
        course::CourseBuildOptions options;
        options.dataDir = dir.path() + "/service";
        options.levels = levels;
        options.jobs = 2;
        course::CourseBuildResult built = course::BuildCourse(options);
        EXPECT_TRUE(built.ok) << built.error;
        Start();
    }
    ~FlowService() { Stop(); }

    void Start()
    {
        service::ServiceOptions options;
        options.dataFolder = dir.path() + "/service";
        // The same port again after a restart, so that the app's addresses stay right.
        if (port != 0) {
            options.port = port;
        }
        server = std::make_unique<service::Service>(options);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        port = server->Port();
        base = server->BaseUrl();
    }
    // Does nothing when the service is already stopped, so a test may stop it midway and leave the
    // destructor to call this again.
    void Stop()
    {
        if (server) {
            server->Stop();
            server.reset();
        }
    }
    // Writes straight into the service's account file instead of going through the web. The store
    // is given the MD5 hex of the password, not the password, and any result but Done fails the
    // test.
    void AddAccount(const std::string& login, const std::string& password)
    {
        std::string error;
        auto store = service::AccountStore::Open(dir.path() + "/service/accounts.db", &error);
        ASSERT_NE(store, nullptr) << error;
        ASSERT_EQ(store->AddAccount(login, platform::Md5Hex(password)), service::AccountStore::Change::Done);
    }
    // 0 until the first Start(), then the port the service got. Stop() leaves it alone, which is
    // how the next Start() can ask for the same one.
    int port = 0;
};

struct FlowApp {
    test::TempDir dir;
    std::unique_ptr<platform::SettingsStore> store;
    platform::HttpClient http;
    platform::Resources resources = platform::Resources::Find();
    platform::RecordingUrlOpener urls;
    // A fixed seed, so that each run draws the same sequence.
    platform::Random random {11};
    platform::AppFolders folders;
    std::unique_ptr<platform::HeadlessDriver> driver;
    std::unique_ptr<platform::AudioOutput> audio;
    std::unique_ptr<AudioCenterInterface> bridge;
    // Not owned here: the controller is added to the driver's scene and must not be used once the
    // driver is gone.
    main* app = nullptr;

    // A test passes dataDir to start on a prepared store, or to start a second app on what the
    // first one left. Without it the app gets an empty folder of its own. The cache is always the
    // app's own.
    FlowApp(const std::string& base, int width = 540, int height = 960, const std::string& dataDir = {})
    {
        const std::string data = dataDir.empty() ? dir.path() + "/data" : dataDir;
        folders = platform::ResolveAppFolders(data, dir.path() + "/cache");
        // No separator is added, so dataPath has to end with one.
        store = platform::SettingsStore::Open(folders.dataPath + "settings.db");
        driver = std::make_unique<platform::HeadlessDriver>(width, height, 1.0 / 30);
        platform::Clock* clock = &driver->runtime().clock();
        // The silent output takes its time from the runtime's clock, so the driver has to be
        // created first.
        audio = platform::AudioOutput::OpenSilent([clock] { return clock->realtimeSinceStartup(); });
        AudioCenterInterface::Options bridgeOptions;
        bridgeOptions.resourcesRoot = resources.Root();
        bridgeOptions.audio = audio.get();
        bridge = AudioCenterInterface::Create(std::move(bridgeOptions));

        // Holds plain pointers into this object's members, which therefore have to stay alive for
        // as long as the controller does.
        Services services;
        services.store = store.get();
        services.clock = clock;
        services.input = &driver->runtime().input();
        platform::Runtime* runtime = &driver->runtime();
        services.setTargetFrameRate = [runtime](int rate) { runtime->SetTargetFrameRate(rate); };
        services.http = &http;
        services.resources = &resources;
        services.random = &random;
        services.urls = &urls;
        services.audio = audio.get();
        services.folders = folders;
        // Fixed, not taken from the machine, so that the Spanish labels the tests click, such as
        // "Aceptar", do not depend on where they run.
        services.deviceLanguage = platform::DetectDeviceLanguage("es");
        BuildCanvas(driver->scene());
        app = &AddController(driver->scene(), services);
        std::string root = base;
        // The paths below begin with a slash, so a base ending in one would give a double slash.
        while (!root.empty() && root.back() == '/') {
            root.pop_back();
        }
        // The addresses are set before the first frame is stepped, so that the app's requests go
        // to the test's service.
        app->siteUrl = root + "/wordvanemulti/";
        app->dataUrl = root + "/account/";
        app->privacyUrl = root + "/wordvanemulti/privacy-policy.html";
        app->dictionaryUrl = root + "/dictionary/";
        driver->runtime().onFrame = [this] { http.Poll(); };
    }
    ~FlowApp()
    {
        // Requests are dropped first, while the controller they belong to still exists. The driver
        // then goes explicitly, because members are destroyed in reverse order and the bridge and
        // the audio, declared after it, would otherwise disappear under a living controller.
        http.AbortAll();
        driver.reset();
    }
    // The frame hook and AnswerOther capture this, and Services points at the members, so a copy
    // would still work on the original.
    FlowApp(const FlowApp&) = delete;
    FlowApp& operator=(const FlowApp&) = delete;

    platform::Scene& scene() { return driver->scene(); }
    void Step(int frames = 1) { driver->Step(frames); }

    // Looks before it steps, so a condition that already holds costs no frame, and looks once more
    // after the last step. The default of 900 frames is 30 seconds of app time.
    bool StepUntil(const std::function<bool()>& done, int frames = 900)
    {
        for (int i = 0; i < frames; ++i) {
            if (done()) {
                return true;
            }
            driver->Step(1);
        }
        return done();
    }
    bool UntilState(int wanted, int frames = 900)
    {
        return StepUntil([&] { return app->state == wanted; }, frames);
    }
    // Steps until no menu slides and nothing animates, so clicks land where they aim.
    void Settle(int frames = 45) { driver->Step(frames); }

    // Closes the messages in front one Escape at a time, as a keyboard user does.
    void EscapeMessages()
    {
        // Five rounds at most, so a message that Escape does not close cannot hang the test. The
        // frames before and after each key let the box finish moving.
        for (int i = 0; i < 5 && app->stateMessage != 0; ++i) {
            Settle(20);
            driver->PressKey(platform::Key::Escape);
            Settle(20);
        }
    }

    // From the first start to the part list with keys: the first start's way on, then Enter.
    void KeysToPartList()
    {
        ASSERT_TRUE(UntilState(35)) << app->state;
        Settle();
        driver->PressKey(platform::Key::Down);
        driver->PressKey(platform::Key::Enter);
        ASSERT_TRUE(UntilState(105, 3000)) << app->state;
        Settle();
        EscapeMessages();
    }

    bool Click(const std::string& path)
    {
        platform::ClickResult result = driver->Click(path);
        return result.accepted();
    }

    // The first active button under `root` whose text contains `label`.
    platform::Object* ButtonWithText(const std::string& root, const std::string& label)
    {
        platform::Object* top = scene().Find(root);
        return top ? FindButton(*top, label) : nullptr;
    }
    bool ClickText(const std::string& root, const std::string& label)
    {
        platform::Object* button = ButtonWithText(root, label);
        return button && driver->Click(*button).accepted();
    }

    // Presses the first button of a shown message box (the hints' "Aceptar").
    bool DismissMessage(const std::string& label = "")
    {
        if (app->stateMessage == 0) {
            return false;
        }
        Settle(20);
        // Without a label, "Aceptar" is tried first and then the empty label, which every button
        // text contains, so the first button with a text is taken. A label that was asked for has
        // no such fallback.
        platform::Object* button = ButtonWithText("Canvas/Message", label.empty() ? "Aceptar" : label);
        if (!button && label.empty()) {
            button = ButtonWithText("Canvas/Message", "");
        }
        if (!button || !driver->Click(*button).accepted()) {
            return false;
        }
        Settle(20);
        return true;
    }

    // Answers every question right until the results show; false (with the tree in `why`) when
    // a question offers no way to answer it.
    bool PlayToResults(std::string* why = nullptr, int frames = 6000)
    {
        // The limit is in app time because the helpers called below step frames of their own that
        // this loop does not see. 6000 frames make 200 seconds.
        const double stop = app->gameTime + frames / 30.0;
        while (app->gameTime < stop) {
            if (app->state == 145) {
                return true;
            }
            // Handled before any question, since a message in front would take the click meant for
            // an answer.
            if (app->stateMessage != 0) {
                if (!DismissMessage()) {
                    break;
                }
                continue;
            }
            if (app->state == 135 && app->questionState == 2) {
                // The right answer's button carries the number of the current question. Where
                // there is no such button, or in mode 3, AnswerOther has to find the way.
                const std::string path = "Canvas/Game/Buttons/Button_answer_" + std::to_string(app->gameQuestion);
                if (app->gameMode == 3 || !driver->Find(path)) {
                    if (!AnswerOther()) {
                        break;
                    }
                    continue;
                }
                const int progress = app->gameProgress;
                if (!Click(path)) {
                    break;
                }
                // Waits until the click has taken effect, or the next round would answer the same
                // question again. Running out of the 300 frames is no failure in itself: the outer
                // loop looks again until its own limit.
                StepUntil([&] { return app->state != 135 || app->gameProgress != progress || app->questionState != 2; }, 300);
                continue;
            }
            driver->Step(1);
        }
        if (why) {
            *why = "menu " + std::to_string(app->stateMenu) + " swipe " + std::to_string(app->swipeState) + " help " + std::to_string(app->helpMess) + " time " + std::to_string(app->gameTime) + "/" + std::to_string(app->questionStateTime) + " state " + std::to_string(app->state) + " question state " + std::to_string(app->questionState)
                + " refused " + lastRefused + "\n" + Dump("Canvas/Game") + Dump("Canvas/Message");
        }
        return false;
    }

    // A question answered some other way than by its button (writing): hook for the walk.
    std::function<bool()> AnswerOther = [this] { return SpellAnswer(); };

    // The last letter click that was refused and what took it, reported by PlayToResults. A later
    // success does not clear it.
    std::string lastRefused;
    // Writing: the letter buttons are numbered in the answer's order.
    bool SpellAnswer()
    {
        const int progress = app->gameProgress;
        const int question = app->gameQuestion;
        for (int letter = 0; letter < 200; ++letter) {
            // Checked before every click, because the letter just pressed may have finished the
            // question, and the next number could then belong to a new one. For three letters,
            // buttons 0 to 2 are clicked; if nothing has moved on by then, button 3 is not found
            // and the wait below takes over.
            if (app->gameProgress != progress || app->gameQuestion != question || app->state != 135) {
                return true;
            }
            const std::string path = "Canvas/Game/Buttons/Button_answer_" + std::to_string(letter);
            if (!driver->Find(path)) {
                break;
            }
            platform::ClickResult result = driver->Click(path);
            if (!result.accepted()) {
                lastRefused = result.target + " taken by " + result.takenBy;
                return false;
            }
            Step(2);
        }
        return StepUntil([&] { return app->state != 135 || app->gameProgress != progress; }, 300);
    }

    // The active tree with the texts and buttons, for finding one's way while writing a walk.
    std::string Dump(const std::string& root = "Canvas") const
    {
        std::ostringstream out;
        platform::Object* top = driver->scene().Find(root);
        if (top) {
            DumpObject(*top, 0, out);
        }
        return out.str();
    }

    void Shot(const std::string& name)
    {
        // Pictures are saved only when this variable names a folder, so the calls can stay in the
        // tests.
        const char* folder = std::getenv("WORDVANE_FLOW_SHOTS");
        if (folder) {
            driver->SaveScreenshot(std::string(folder) + "/" + name + ".png");
        }
    }

private:
    // Searches depth first, a parent before its children, and leaves out everything below an
    // inactive or dying object. Only the first text found in a button is compared; if it does not
    // match, the search goes on among the button's children.
    static platform::Object* FindButton(platform::Object& object, const std::string& label)
    {
        if (!object.activeInHierarchy() || object.beingDestroyed()) {
            return nullptr;
        }
        if (object.GetComponent<platform::Button>()) {
            auto* text = object.GetComponentInChildren<platform::Text>();
            if (text && text->text().find(label) != std::string::npos) {
                return &object;
            }
        }
        for (const auto& child : object.children()) {
            if (platform::Object* found = FindButton(*child, label)) {
                return found;
            }
        }
        return nullptr;
    }
    static void DumpObject(const platform::Object& object, int depth, std::ostringstream& out)
    {
        // The object's own flag is enough for the children, as an inactive parent ends the walk
        // before them.
        if (!object.activeSelf() || object.beingDestroyed()) {
            return;
        }
        out << std::string(static_cast<size_t>(depth) * 2, ' ') << object.name();
        if (object.GetComponent<platform::Button>()) {
            out << " [button]";
        }
        if (auto* text = object.GetComponent<platform::Text>()) {
            out << " \"" << text->text() << "\"";
        }
        out << "\n";
        for (const auto& child : object.children()) {
            DumpObject(*child, depth + 1, out);
        }
    }
};

} // namespace wordvane::testing
