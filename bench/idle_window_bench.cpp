// CPU of the idle part list in a real window (a private Xvfb this program starts and stops) against
// a bare SDL window that only pumps its events at the same frame rate. Counted: this process (all
// its threads) and the X server, which does the presenting. Not a Google Benchmark: one measured
// stretch of real time per side; it fails unless frames ran at the rate it names.
#include "core/app_scene.h"
#include "core/controller.h"
#include "course_builder.h"
#include "desktop/xvfb_display.h"
#include "online/audio_center_interface.h"
#include "platform/audio_output.h"
#include "platform/clock.h"
#include "platform/device_language.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/settings_store.h"
#include "platform/url_opener.h"
#include "service.h"

#include <SDL2/SDL.h>
#include <chrono>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace wordvane;
using Seconds = std::chrono::duration<double>;

namespace {

// Real time per side. The server's CPU is read in clock ticks, so the stretch must be long: at 100
// ticks a second, one tick over 8 s is 0.125 % of a core.
constexpr double kMeasureSeconds = 8;
// Scene path that main looks up to place its click. Menu_120 is the menu it waits for through
// stateMenu == 120, so the two must change together.
constexpr const char* kContinue = "Canvas/Menu/Menu_120/Area/ItemsArea/Viewport/Content/Item_5";

// User plus system time of every thread of this process, ended ones included. Child processes are
// not in it, so Measure adds the X server separately.
double ProcessCpu()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds used so far by a process that is still running; getrusage would count a child only
// once it had ended and been waited for. Gives 0 when the stat file cannot be read or parsed.
double ChildCpu(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field is the command name in parentheses, which may itself hold spaces or ')'.
    // Splitting starts after the last ')' so that such a name cannot shift the fields.
    size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    // Skipping ") " makes the first token field 3, which is why the loop below counts from 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field; ++i) {
        // Fields 14 and 15 are user and system time in clock ticks: 250 and 150 ticks at 100 a
        // second come to 4 seconds.
        if (i == 14 || i == 15) {
            ticks += std::stod(field);
        }
        if (i == 15) {
            break;
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Counts the calling thread only, so both readings of a difference must come from the thread that
// runs the frames, as they do in Measure.
double ThreadCpu()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// The three CPU figures are fractions of one core: 0.05 is 5 %, and cpu can pass 1 when several
// threads are busy. frameThread and server are shares of cpu, not additions to it.
struct Measured {
    double cpu = 0; // seconds of CPU per second of real time: this process plus the X server
    double frameThread = 0; // of which the thread running the frames
    double server = 0; // of which the X server
    long frames = 0;
    double seconds = 0;
    // Not set by Measure: main fills it from the runtime's counter for the app and leaves 0 for
    // the bare window.
    std::uint64_t presents = 0;
};

// Calls frame until the time is up and turns the growth of each CPU counter into a rate. The loop
// has no pause of its own, so frame must do the waiting, or the result is a thread spinning at
// full speed.
template <typename Frame>
Measured Measure(pid_t server, Frame frame)
{
    Measured m;
    double thread0 = ThreadCpu();
    double server0 = ChildCpu(server);
    double cpu0 = ProcessCpu() + server0;
    auto start = std::chrono::steady_clock::now();
    while (Seconds(std::chrono::steady_clock::now() - start).count() < kMeasureSeconds) {
        frame();
        ++m.frames;
    }
    // Time is checked only between frames, so the last one runs past the limit. Dividing by the
    // time really spent keeps the rates right: 0.4 s of CPU over 8.03 s, not over 8.
    m.seconds = Seconds(std::chrono::steady_clock::now() - start).count();
    m.cpu = (ProcessCpu() + ChildCpu(server) - cpu0) / m.seconds;
    m.frameThread = (ThreadCpu() - thread0) / m.seconds;
    m.server = (ChildCpu(server) - server0) / m.seconds;
    return m;
}

// A folder of its own for the course, the service and the app's data, gone at the end.
struct TempFolder {
    // Stays empty when the folder could not be made; main checks this before using File.
    std::string path;
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "wordvane-idle-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so it needs a writable buffer. The path
        // is taken over only on success, so the destructor removes nothing but a folder made here.
        if (mkdtemp(pattern.data())) {
            path = pattern;
        }
    }
    ~TempFolder()
    {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ignored;
        if (!path.empty()) {
            std::filesystem::remove_all(path, ignored);
        }
    }
    std::string File(const std::string& name) const { return path + "/" + name; }
};

// Returns the exit code so that main can leave with "return Fail(...)", which still runs the
// destructors of the display, the folder and the rest.
int Fail(const std::string& why)
{
    std::fprintf(stderr, "idle_window_bench: %s\n", why.c_str());
    return 1;
}

} // namespace

int main()
{
    if (!desktop_test::ProgramExists("Xvfb")) {
        return Fail("Xvfb is not installed (scripts/install-deps.sh installs it)");
    }
    desktop_test::XvfbDisplay display(1280, 1024, false, 600);
    if (!display.ok()) {
        return Fail(display.error());
    }
    // Declared before the service and so destroyed after it: the files outlive the object that
    // uses them.
    TempFolder root;
    if (root.path.empty()) {
        return Fail("no temporary folder");
    }
    course::CourseBuildOptions courseOptions;
    // The same folder is given to the service below, which is how it finds this course. The two
    // levels are matched by gameLevelsMax further down.
    courseOptions.dataDir = root.File("service");
    courseOptions.levels = 2;
    courseOptions.jobs = 2;
    course::CourseBuildResult built = course::BuildCourse(courseOptions);
    if (!built.ok) {
        return Fail("course: " + built.error);
    }
    service::ServiceOptions serviceOptions;
    serviceOptions.dataFolder = root.File("service");
    service::Service service(serviceOptions);
    std::string error;
    if (!service.Start(&error)) {
        return Fail("service: " + error);
    }

    // Result and rate sit outside the block because the bare side needs them after the app and its
    // window are gone.
    Measured app;
    int rate = 0;
    {
        // The app as RunApp assembles it, in a real window on the real clock.
        platform::RuntimeOptions hostOptions;
        hostOptions.width = 540;
        hostOptions.height = 960;
        std::unique_ptr<platform::Runtime> host = platform::Runtime::Create(hostOptions, &error);
        if (!host) {
            return Fail("window: " + error);
        }
        platform::AppFolders folders = platform::ResolveAppFolders(root.File("data"), root.File("cache"));
        auto store = platform::SettingsStore::Open(folders.dataPath + "settings.db");
        platform::HttpClient http;
        platform::Resources resources = platform::Resources::Find();
        platform::RecordingUrlOpener urls;
        platform::Clock* clock = &host->clock();
        // The callback keeps a plain pointer to the host's clock, so the audio output must not be
        // used after the host is gone.
        auto audio = platform::AudioOutput::OpenSilent([clock] { return clock->realtimeSinceStartup(); });
        AudioCenterInterface::Options bridgeOptions;
        bridgeOptions.resourcesRoot = resources.Root();
        bridgeOptions.audio = audio.get();
        auto bridge = AudioCenterInterface::Create(std::move(bridgeOptions));
        Services services;
        // Services receives plain pointers to locals of this block, which must all outlive the
        // controller's use of them.
        services.store = store.get();
        services.clock = clock;
        services.input = &host->input();
        platform::Runtime* runtime = host.get();
        services.setTargetFrameRate = [runtime](int fps) { runtime->SetTargetFrameRate(fps); };
        services.http = &http;
        services.resources = &resources;
        services.random = &platform::Random::Shared();
        services.urls = &urls;
        services.audio = audio.get();
        services.folders = folders;
        services.deviceLanguage = platform::DetectDeviceLanguage("en");
        BuildCanvas(host->scene());
        wordvane::main& controller = AddController(host->scene(), services);
        std::string base = service.BaseUrl();
        // The paths below begin with a slash, so a base ending in one would give two in a row.
        while (!base.empty() && base.back() == '/') {
            base.pop_back();
        }
        controller.siteUrl = base + "/wordvanemulti/";
        controller.dataUrl = base + "/account/";
        controller.dictionaryUrl = base + "/dictionary/";
        controller.gameLevelsMax.at(0) = 2;
        host->onFrame = [&http] { http.Poll(); };

        // Runs frames until the condition holds or the time is up, then asks once more, so a
        // condition met by the very last frame still counts. A condition that is always false
        // makes it a timed wait with frames running.
        auto until = [&](const std::function<bool()>& done, double seconds) {
            auto deadline = std::chrono::steady_clock::now() + Seconds(seconds);
            while (!done() && std::chrono::steady_clock::now() < deadline) {
                host->Step();
            }
            return done();
        };
        // The first start's language menu, continued with a click where it is drawn.
        if (!until([&] { return controller.state == 35 && controller.stateMenu == 120; }, 20)) {
            return Fail("the language menu did not open");
        }
        // Lets the menu come to rest before its button is measured for the click.
        until([] { return false; }, 1.5);
        platform::Object* button = host->scene().Find(kContinue);
        if (!button) {
            return Fail("no continue button");
        }
        platform::Rect r = button->rectTransform().CanvasBounds();
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event {};
            event.type = type;
            event.button.button = SDL_BUTTON_LEFT;
            // Canvas coordinates start at the centre with y upwards, window ones at the top left
            // with y downwards. In a 540 x 960 window, a button at x -100, y -300, sized 200 x 80,
            // is clicked at 270, 740. No scale is applied, so a canvas unit must equal a window
            // pixel.
            event.button.x = static_cast<int>(r.x + r.width / 2 + host->screenWidth() / 2.0f);
            event.button.y = static_cast<int>(host->screenHeight() / 2.0f - (r.y + r.height / 2));
            SDL_PushEvent(&event);
            // A frame after each event lets the press be handled before the release arrives.
            host->Step();
        }
        if (!until([&] { return controller.state == 105; }, 20)) {
            return Fail("the part list did not open (state " + std::to_string(controller.state) + ")");
        }
        // Settled: slides done, pictures loaded.
        until([] { return false; }, 2);
        if (controller.state != 105 || controller.stateMenu != 0) {
            return Fail("the part list is not idle");
        }
        // Read once the list has settled, as the app may have changed the rate through
        // setTargetFrameRate. It paces the bare side and is the rate both are checked against.
        rate = host->targetFrameRate();
        std::uint64_t presentsBefore = host->presentedFrames();
        app = Measure(display.serverPid(), [&] { host->Step(); });
        app.presents = host->presentedFrames() - presentsBefore;
        if (controller.state != 105) {
            return Fail("the part list was left while measuring");
        }

        http.AbortAll();
        for (const auto& object : host->scene().roots()) {
            object->Destroy();
        }
        host->scene().ApplyDestroyQueue();
        // The bridge was given a plain pointer to the audio output, so it goes first.
        bridge.reset();
        audio.reset();
    }

    Measured bare;
    {
        SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, 0);
        if (!window) {
            return Fail(std::string("bare window: ") + SDL_GetError());
        }
        platform::FrameLimiter limiter;
        limiter.SetTargetFrameRate(rate);
        bare = Measure(display.serverPid(), [&] {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
            // This wait paces the bare side; without it the loop would spin and make the baseline
            // far too costly.
            limiter.Wait();
        });
        SDL_DestroyWindow(window);
    }
    // Stopped only after both measurements, so whatever the running service costs this process is
    // in both figures.
    service.Stop();

    // What is reported must be what was measured: both sides ran their frames at the named rate.
    for (const Measured* m : {&app, &bare}) {
        double fps = m->frames / m->seconds;
        // Within 20 %: a rate of 30 accepts 24 to 36. A rate of 0 fails as well, since at least
        // one frame was run.
        if (fps < rate * 0.8 || fps > rate * 1.2) {
            return Fail("frames ran at " + std::to_string(fps) + " per second, not " + std::to_string(rate));
        }
    }
    // A note, not a failure, when over a tenth of the frames were presented: of 240 frames, 24
    // pass silently and 25 are reported.
    if (app.presents * 10 > static_cast<std::uint64_t>(app.frames)) {
        std::fprintf(stderr, "idle_window_bench: note: %llu of %ld idle frames were presented\n",
            static_cast<unsigned long long>(app.presents), app.frames);
    }
    // 0 stands for "no baseline to divide by", not for an app that costs nothing.
    const double ratio = bare.cpu > 0 ? app.cpu / bare.cpu : 0;
    std::printf("%-26s %6s %7s %9s %11s %13s %11s\n", "", "fps", "frames", "presents", "cpu_%_core",
        "frame_thread", "x_server");
    auto row = [](const char* name, const Measured& m, const std::string& presents) {
        std::printf("%-26s %6.1f %7ld %9s %11.2f %13.2f %11.2f\n", name, m.frames / m.seconds, m.frames,
            presents.c_str(), m.cpu * 100, m.frameThread * 100, m.server * 100);
    };
    row("idle part list (window)", app, std::to_string(app.presents));
    row("bare SDL, events only", bare, "-");
    // The goal is only printed; a higher ratio does not change the exit code.
    std::printf("ratio_to_bare_events=%.2f (goal <= 1.2)\n", ratio);
    return 0;
}
