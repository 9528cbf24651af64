/*
 * Turns the command line into a running app and hands back its exit code. RunApp parses the
 * options, takes the lock on the data folder, finds the resources, opens the host, then fills a
 * Services bundle with borrowed pointers and builds the scene and controller on it. After that
 * either a control session or the host's own frame loop drives the app. Because the bundle and the
 * callbacks hold raw pointers into RunApp's locals, the order of creation and the shutDown
 * sequence matter: what borrows goes before what it borrows.
 */
#include "core/application.h"

#include "core/app_scene.h"
#include "core/control_protocol.h"
#include "core/controller.h"
#include "online/audio_center_interface.h"
#include "platform/audio_output.h"
#include "platform/device_language.h"
#include "platform/files.h"
#include "platform/headless_driver.h"
#include "platform/http_client.h"
#include "platform/instance_lock.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/service_settings.h"
#include "platform/settings_store.h"
#include "platform/url_opener.h"

#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace wordvane {

namespace {

// At the default step of 1/61 second, 60 frames cover about 0.98 seconds of the manual clock.
constexpr int kHeadlessDefaultFrames = 60;

// The trailing %c catches leftovers: "540x960" converts two fields and passes, "540x960p" converts
// three and "540" only one, so both are refused. The outputs are written only on success, which
// leaves the caller's defaults in place after a failure.
bool ParseSize(const std::string& text, int& width, int& height)
{
    int w = 0;
    int h = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w <= 0 || h <= 0) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

// Uses the same trailing-character test as ParseSize: "60" passes, "60x" and "-1" do not. Zero is
// accepted, and RunApp gives it a meaning of its own.
bool ParseCount(const std::string& text, int& value)
{
    int parsed = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%d%c", &parsed, &extra) != 1 || parsed < 0) {
        return false;
    }
    value = parsed;
    return true;
}

// A frame length in seconds: "0.05" or "1/61"; longer than a second is refused.
bool ParseFrameStep(const std::string& text, double& step)
{
    double value = 0;
    int divisor = 0;
    char extra = 0;
    // The fraction form is tried first, because "%lf" would read the 1 of "1/61" and stop at the
    // slash. "0.05" fails at the literal 1 and goes on to the decimal form. "1/61x" converts two
    // fields here, then fails below as well, since the slash counts as a leftover character.
    if (std::sscanf(text.c_str(), "1/%d%c", &divisor, &extra) == 1) {
        if (divisor <= 0) {
            return false;
        }
        value = 1.0 / divisor;
    } else if (std::sscanf(text.c_str(), "%lf%c", &value, &extra) != 1) {
        return false;
    }
    // "%lf" also reads "nan" and "inf", so finiteness is tested along with the range. A step of
    // exactly 1 is accepted.
    if (!std::isfinite(value) || value <= 0 || value > 1) {
        return false;
    }
    step = value;
    return true;
}

// from_chars takes no sign or leading blank for an unsigned value and reports overflow, so "-1",
// "+1" and numbers beyond 64 bits are refused. The end pointer must reach the end of the text,
// which refuses "12x".
bool ParseSeed(const std::string& text, uint64_t& seed)
{
    uint64_t value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return false;
    }
    seed = value;
    return true;
}

// The app's paths are appended with their own leading slash, so "host/app//" has to become
// "host/app" first or the joined address would hold doubled slashes.
std::string WithoutTrailingSlash(std::string url)
{
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

} // namespace

// Ties the two together in both directions: the controller can ask the host to quit, and the host
// asks the controller before it closes. Each lambda keeps a raw pointer, so neither may be called
// once the other object is gone.
void ConnectWindowClose(platform::Runtime& host, main& controller)
{
    platform::Runtime* runtime = &host;
    controller.services.quit = [runtime] { runtime->RequestQuit(); };
    main* app = &controller;
    host.onCloseRequest = [app] { return app->CloseRequest(); };
}

// Printed to standard output for --help and to standard error after a bad command line. An option
// added to ParseAppOptions needs its line here by hand, since nothing links the two.
std::string AppUsage()
{
    return "Usage: wordvane [options]\n"
           "  --site-url URL        base address of the web service (the app's paths go below it;\n"
           "                        default: \"site URL\" in $XDG_CONFIG_HOME/wordvane/service)\n"
           "  --dictionary-url URL  address of the translation requests (default: \"dictionary URL\"\n"
           "                        there, else below the site)\n"
           "  --data-dir DIR        folder for the settings store and the level packs\n"
           "  --cache-dir DIR       folder for temporary files\n"
           "  --size WxH            window size in pixels (default: fits the screen, then as last time)\n"
           "  --headless            run without a window, on a manual clock\n"
           "  --frames N            stop after N frames (headless default: 60)\n"
           "  --screenshot-dir DIR  where the screenshot key (F9) saves pictures (default: DATA/screenshots)\n"
           "  --lang CODE           use this language instead of the device's (\"ru\", \"es\", ...)\n"
           "  --control             headless, driven by commands on standard input (see the README)\n"
           "  --frame-step SECONDS  length of a headless frame, \"0.05\" or \"1/61\" (default 1/61)\n"
           "  --seed N              seed of the random generator\n"
           "  --version             print the version\n"
           "  --help                show this text\n";
}

// Walks the arguments once: flags are handled and skipped first, then the options with a value
// share one lookup and one check for a missing value. A repeated option keeps its last value. The
// first bad argument ends the parse, and error may be null if the caller does not want the reason.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& arguments, std::string* error)
{
    AppOptions options;
    auto fail = [&](const std::string& message) -> std::optional<AppOptions> {
        if (error) {
            *error = message;
        }
        return std::nullopt;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--version") {
            options.version = true;
            continue;
        }
        if (name == "--headless") {
            options.headless = true;
            continue;
        }
        if (name == "--control") {
            options.control = true;
            options.headless = true;
            continue;
        }
        // A new option with a value must be added to this list as well as to the chain below; a
        // name missing here is reported as unknown.
        bool takesValue = name == "--site-url" || name == "--dictionary-url" || name == "--data-dir"
            || name == "--cache-dir" || name == "--size" || name == "--frames" || name == "--screenshot-dir"
            || name == "--lang" || name == "--frame-step" || name == "--seed";
        if (!takesValue) {
            return fail("unknown option " + name);
        }
        if (i + 1 >= arguments.size()) {
            return fail(name + " needs a value");
        }
        // Moves the index past the value, so that the loop does not read it as an option. The
        // value is taken as it stands, even if it begins with dashes.
        const std::string& value = arguments[++i];
        if (name == "--site-url") {
            options.siteUrl = value;
        } else if (name == "--dictionary-url") {
            options.dictionaryUrl = value;
        } else if (name == "--data-dir") {
            options.dataDir = value;
        } else if (name == "--cache-dir") {
            options.cacheDir = value;
        } else if (name == "--size") {
            if (!ParseSize(value, options.width, options.height)) {
                return fail("--size wants WxH, for example 540x960");
            }
            options.sizeGiven = true;
        } else if (name == "--frames") {
            if (!ParseCount(value, options.frames)) {
                return fail("--frames wants a number of frames");
            }
        } else if (name == "--screenshot-dir") {
            options.screenshotDir = value;
        } else if (name == "--frame-step") {
            if (!ParseFrameStep(value, options.frameStep)) {
                return fail("--frame-step wants seconds above 0 and at most 1, for example 0.05 or 1/61");
            }
        } else if (name == "--seed") {
            uint64_t seed = 0;
            if (!ParseSeed(value, seed)) {
                return fail("--seed wants a non-negative whole number");
            }
            // Stored only when given, so a seed of 0 stays distinct from no seed at all.
            options.seed = seed;
        } else {
            // Only --lang can get here, because takesValue has turned away every other name.
            options.language = value;
        }
    }
    return options;
}

int RunApp(int argc, char** argv)
{
    // Skips the program name; with an argc of 0 the range is simply empty.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string error;
    std::optional<AppOptions> options = ParseAppOptions(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "wordvane: %s\n%s", error.c_str(), AppUsage().c_str());
        // Exit codes: 2 for a bad command line, 1 for a failed setup, picture or answer stream, 0
        // otherwise, including when the app is already running.
        return 2;
    }
    if (options->help) {
        std::fputs(AppUsage().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("wordvane %s\n", WORDVANE_VERSION);
        return 0;
    }

    // Standard output carries only the answers of a control session: whatever else would write to
    // it, libraries included, writes to standard error instead.
    std::FILE* answers = nullptr;
    if (options->control) {
        // Text still buffered must leave through the real standard output before the descriptor is
        // redirected.
        std::fflush(stdout);
        // The copy has to be made before dup2 below; afterwards descriptor 1 leads to standard
        // error and the real output could no longer be reached through it.
        int answerFd = dup(STDOUT_FILENO);
        answers = answerFd >= 0 ? fdopen(answerFd, "w") : nullptr;
        if (!answers || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            std::fprintf(stderr, "wordvane: cannot set up the answer stream\n");
            return 1;
        }
        // A reader that went away ends the session through a failed write, not a signal.
        std::signal(SIGPIPE, SIG_IGN);
    }
    // Seeded before the controller exists, since services.random hands it this same shared
    // generator.
    if (options->seed) {
        platform::Random::Shared().Seed(*options->seed);
    }

    platform::AppFolders folders = platform::ResolveAppFolders(options->dataDir, options->cacheDir);
    // Two apps on one settings store would each overwrite what the other saved.
    platform::InstanceLock::Outcome locked = platform::InstanceLock::Outcome::Unavailable;
    // Held until RunApp returns. The store is declared later and so destroyed earlier, which means
    // the settings are closed before another start can take the lock.
    std::unique_ptr<platform::InstanceLock> instance = platform::InstanceLock::Take(folders.dataPath, &locked);
    if (locked == platform::InstanceLock::Outcome::HeldRaised || locked == platform::InstanceLock::Outcome::Held) {
        std::fprintf(stderr, "wordvane: the app is already running on the data folder %s%s\n",
            folders.dataPath.c_str(),
            locked == platform::InstanceLock::Outcome::HeldRaised ? "; its window was brought forward" : "");
        return 0;
    }
    // No lock and no other holder: the app warns and carries on, so instance may be null from here
    // on.
    if (!instance) {
        std::fprintf(stderr, "wordvane: no lock can be kept in the data folder %s; another start could overwrite "
                             "this one's settings\n",
            folders.dataPath.c_str());
    }
    platform::Resources resources = platform::Resources::Find();
    // Without its texts the app would show empty screens.
    if (!resources.Exists("Languages/0/interface")) {
        std::fprintf(stderr,
            "wordvane: the app's resources were not found (looked for \"resources\" beside the program and "
            "\"../share/wordvane/resources\" from it; WORDVANE_RESOURCES may name the folder)\n");
        return 1;
    }
    platform::RuntimeOptions hostOptions;
    hostOptions.width = options->width;
    hostOptions.height = options->height;
    hostOptions.headless = options->headless;
    // Pictures of the screenshot key never land in whatever folder the app was started from.
    hostOptions.screenshotDirectory
        = options->screenshotDir.empty() ? folders.dataPath + "screenshots" : options->screenshotDir;
    hostOptions.fixedStep = options->frameStep;
    // These three settings concern a real window only. A size given with --size turns the fitting
    // to the display off.
    if (!options->headless) {
        hostOptions.fitToDisplay = !options->sizeGiven;
        hostOptions.windowSettingsPath = platform::WindowSettingsPath();
        hostOptions.iconPath = resources.Root() + "/Pictures/appIcon.svg";
    }
    std::unique_ptr<platform::Runtime> host = platform::Runtime::Create(hostOptions, &error);
    if (!host) {
        std::fprintf(stderr, "wordvane: cannot open the screen: %s\n", error.c_str());
        return 1;
    }

    std::unique_ptr<platform::SettingsStore> store
        = platform::SettingsStore::Open(folders.dataPath + "settings.db");
    // The in-memory store keeps the rest of the code free of a null check; the run works, but its
    // settings end with it.
    if (!store) {
        std::fprintf(stderr, "wordvane: no settings store can be created; settings last until exit\n");
        store = platform::SettingsStore::OpenInMemory();
    }
    platform::HttpClient http;
    std::unique_ptr<platform::UrlOpener> urls;
    // A headless run gets the recording opener in place of the system's one.
    if (options->headless) {
        urls = std::make_unique<platform::RecordingUrlOpener>();
    } else {
        urls = platform::MakeSystemUrlOpener();
    }

    // Headless runs hear nothing but still time their sounds on the host's clock.
    platform::Clock* hostClock = &host->clock();
    // Keeps a raw pointer to the host's clock, so the audio output has to be destroyed before the
    // host.
    platform::AudioOutput::TimeSource audioClock = [hostClock] { return hostClock->realtimeSinceStartup(); };
    std::unique_ptr<platform::AudioOutput> audio = options->headless
        ? platform::AudioOutput::OpenSilent(audioClock)
        : platform::AudioOutput::Open(audioClock);

    AudioCenterInterface::Options bridgeOptions;
    bridgeOptions.resourcesRoot = resources.Root();
    // A borrowed pointer again: shutDown resets the bridge before the audio.
    bridgeOptions.audio = audio.get();
    // A desktop window is never sent away by the back key (Escape): only its close button ends the
    // app. A phone build hands the bridge its move-to-background here.
    std::unique_ptr<AudioCenterInterface> bridge = AudioCenterInterface::Create(std::move(bridgeOptions));

    // The bundle owns none of the objects it points to. Its quit callback is filled in later, by
    // ConnectWindowClose, through the controller's own member.
    Services services;
    services.store = store.get();
    services.clock = &host->clock();
    services.input = &host->input();
    platform::Runtime* runtime = host.get();
    services.setTargetFrameRate = [runtime](int rate) { runtime->SetTargetFrameRate(rate); };
    services.http = &http;
    services.resources = &resources;
    services.random = &platform::Random::Shared();
    services.urls = urls.get();
    services.audio = audio.get();
    // Set only for a windowed run without a sound device; a headless run is silent too but keeps
    // its sounds on, so their timing still happens.
    services.soundOff = !options->headless && !audio->HasDevice();
    services.folders = folders;
    services.deviceLanguage = platform::DetectDeviceLanguage(options->language);

    BuildCanvas(host->scene());
    main& controller = AddController(host->scene(), services);
    // The options win over the settings file; a site given on the command line also sets the
    // dictionary below it, whatever the file says.
    std::string problem;
    std::optional<platform::ServiceSettings> chosen
        = platform::ReadServiceSettings(platform::ServiceSettingsPath(), &problem);
    if (!problem.empty()) {
        std::fprintf(stderr, "wordvane: service settings ignored: %s\n", problem.c_str());
    }
    // The file counts only when no site was given. With --dictionary-url alone, the site comes
    // from the file and the dictionary from the command line.
    if (chosen && options->siteUrl.empty()) {
        options->siteUrl = chosen->siteUrl;
        if (options->dictionaryUrl.empty()) {
            options->dictionaryUrl = chosen->dictionaryUrl;
        }
    }
    // The addresses are set after the controller is made but before its first frame, when the
    // scene starts it. A base of "host/app/" gives "host/app/wordvanemulti/" and
    // "host/app/account/". Without a site the controller keeps the addresses it was made with.
    if (!options->siteUrl.empty()) {
        std::string base = WithoutTrailingSlash(options->siteUrl);
        controller.siteUrl = base + "/wordvanemulti/";
        controller.dataUrl = base + "/account/";
        controller.privacyUrl = base + "/wordvanemulti/privacy-policy.html";
        controller.dictionaryUrl = base + "/dictionary/";
    }
    // Must follow the block above, which also writes dictionaryUrl and would undo this choice.
    if (!options->dictionaryUrl.empty()) {
        controller.dictionaryUrl = options->dictionaryUrl;
    }

    platform::InstanceLock* lock = instance.get();
    // The lock is tested because the app may run without one. The callback refers to http, so the
    // host must not run a frame after http is gone.
    host->onFrame = [&http, lock, runtime] {
        http.Poll();
        if (lock && lock->RaiseRequested()) {
            runtime->BringToFront();
        }
    };
    host->onFocus = [&controller] { controller.OnApplicationFocus(true); };
    ConnectWindowClose(*host, controller);
    // The requests and the scene's objects go first, while every service they borrow still
    // exists; then the sounds, and the host with its clock last.
    auto shutDown = [&](platform::Scene& scene) {
        http.AbortAll();
        for (const auto& root : scene.roots()) {
            root->Destroy();
        }
        // Applied by hand, because no further frame runs after the loop has ended.
        scene.ApplyDestroyQueue();
        bridge.reset();
        audio.reset();
    };
    int status = 0;
    if (options->control) {
        // The driver now owns the host and the host variable is null, so the scene is reached
        // through the driver below. The runtime object itself does not move, and raw pointers to
        // it stay valid. The driver is local to this block, so it goes before the store and the
        // other services.
        platform::HeadlessDriver driver(std::move(host));
        ControlSession session(driver, controller, *store);
        status = RunControlLoop(session, std::cin, answers);
        std::fclose(answers);
        shutDown(driver.scene());
        return status;
    }
    int frames = options->frames;
    // In a window 0 is passed on unchanged and runs until the window closes.
    if (options->headless && frames == 0) {
        frames = kHeadlessDefaultFrames;
    }
    host->Run(frames);
    // A plain headless run leaves one picture of its last frame, named after the count: 60 frames
    // give "frame_60.png". A folder that cannot be created is not reported here, since saving the
    // picture then fails and sets the status.
    if (options->headless && !options->screenshotDir.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(options->screenshotDir, ignored);
        std::string path = options->screenshotDir + "/frame_" + std::to_string(frames) + ".png";
        if (host->SaveScreenshot(path)) {
            std::printf("%s\n", path.c_str());
        } else {
            std::fprintf(stderr, "wordvane: could not save %s\n", path.c_str());
            status = 1;
        }
    }
    shutDown(host->scene());
    // The host was declared before the store and http, so left to scope it would outlive them
    // while its callbacks still refer to http.
    host.reset();
    return status;
}

} // namespace wordvane
