// CPU of the idle part list in a real window (a private Xvfb this program starts and stops) against
// a bare SDL window that only pumps its events at the same frame rate. The bare program is a process
// of its own (forked before anything else starts) with its own window beside the app's; the two run
// in turns of a second, the other one stopped meanwhile, so that a change of the machine's load
// falls on both alike. Counted for each turn, to the nanosecond: the side's threads (for the app,
// the frame thread and every thread started since it was assembled; the service this benchmark
// runs for it is not the app's) and the X server's, which does the presenting. The app opens its
// sound the way the app does; on a machine without a sound card SDL's dummy driver stands in, whose
// device runs a thread at a real device's pace. The figure is the median of the turn pairs' ratios.
// Not a Google Benchmark; it fails unless both sides ran their frames at the rate it names.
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
#include <httplib.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace wordvane;
using Seconds = std::chrono::duration<double>;

namespace {

constexpr int kTurns = 16; // per side
constexpr double kTurnSeconds = 1;
// Scene path that main looks up to place its click. Menu_120 is the menu it waits for through
// stateMenu == 120, so the two must change together.
constexpr const char* kContinue = "Canvas/Menu/Menu_120/Area/ItemsArea/Viewport/Content/Item_5";

// The threads of a process, by id.
std::vector<pid_t> Threads(pid_t pid)
{
    std::vector<pid_t> ids;
    std::string folder = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                ids.push_back(static_cast<pid_t>(std::atol(entry->d_name)));
            }
        }
        closedir(dir);
    }
    return ids;
}

// Seconds a thread has run, to the nanosecond (the scheduler's own sum).
double ThreadSeconds(pid_t pid, pid_t tid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
    unsigned long long ns = 0;
    in >> ns;
    return static_cast<double>(ns) / 1e9;
}

// The CPU of every thread of `pid` but the ones in `skip`.
double ProcessSeconds(pid_t pid, const std::set<pid_t>& skip = {})
{
    double total = 0;
    for (pid_t tid : Threads(pid)) {
        if (!skip.count(tid)) {
            total += ThreadSeconds(pid, tid);
        }
    }
    return total;
}

// Reads the app's CPU on a thread of its own, which is not counted, while the frame thread waits:
// the reading (a few dozen files) must not fall on the side it measures.
class Reader {
public:
    Reader(pid_t pid, std::set<pid_t> skip)
        : pid_(pid)
        , skip_(std::move(skip))
        , thread_([this] { Run(); })
    {
    }
    ~Reader()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // The CPU of the counted threads, and of the one given.
    std::pair<double, double> Read(pid_t thread)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        thread_id_ = thread;
        asked_ = true;
        wake_.notify_all();
        wake_.wait(lock, [this] { return !asked_; });
        return {total_, one_};
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        skip_.insert(static_cast<pid_t>(gettid()));
        while (true) {
            wake_.wait(lock, [this] { return quit_ || asked_; });
            if (quit_) {
                return;
            }
            total_ = ProcessSeconds(pid_, skip_);
            one_ = ThreadSeconds(pid_, thread_id_);
            asked_ = false;
            wake_.notify_all();
        }
    }
    pid_t pid_;
    std::set<pid_t> skip_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool asked_ = false;
    bool quit_ = false;
    pid_t thread_id_ = 0;
    double total_ = 0;
    double one_ = 0;
    std::thread thread_;
};

struct Side {
    double cpu = 0; // seconds of CPU: the side's threads
    double frameThread = 0; // of which the thread running the frames
    double server = 0; // the X server's, while the side ran
    long frames = 0;
    double seconds = 0;
    std::uint64_t presents = 0;
    std::uint64_t drawn = 0; // frames drawn
    std::uint64_t keptOnCounts = 0; // frames kept without reading an object

    double Total() const { return seconds > 0 ? (cpu + server) / seconds : 0; }
    double Fps() const { return seconds > 0 ? frames / seconds : 0; }
};

// What the bare program shares with the benchmark that forked it.
struct BareShared {
    std::atomic<long> frames {0};
    std::atomic<int> rate {0};
    std::atomic<int> state {0}; // 1: its window is up; -1: it failed
};

// The bare SDL program: a window that only pumps its events at the rate it is given.
[[noreturn]] void RunBare(BareShared& shared, int displayPipe)
{
    char name[64] = {};
    ssize_t got = read(displayPipe, name, sizeof name - 1);
    close(displayPipe);
    if (got <= 0) {
        _exit(1);
    }
    setenv("DISPLAY", name, 1);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_Window* window = nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0) {
        window = SDL_CreateWindow("bare", 0, 0, 540, 960, 0);
    }
    if (!window) {
        shared.state = -1;
        _exit(1);
    }
    platform::FrameLimiter limiter;
    int rate = 0;
    for (long frame = 0;; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        if (shared.rate != rate) {
            rate = shared.rate;
            limiter.SetTargetFrameRate(rate);
        }
        limiter.Wait();
        shared.frames.fetch_add(1, std::memory_order_relaxed);
        if (frame == 30) {
            shared.state = 1;
        }
    }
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
    // Forked first, while this process runs no other thread: the child is the bare program alone.
    void* memory = mmap(nullptr, sizeof(BareShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int displayPipe[2];
    if (memory == MAP_FAILED || pipe(displayPipe) != 0) {
        return Fail("no shared memory or pipe for the bare program");
    }
    BareShared& shared = *new (memory) BareShared;
    shared.rate = 30; // until the app's own rate is known
    const pid_t bare = fork();
    if (bare < 0) {
        return Fail("the bare program could not be started");
    }
    if (bare == 0) {
        close(displayPipe[1]);
        RunBare(shared, displayPipe[0]);
    }
    close(displayPipe[0]);
    struct Reaper {
        pid_t pid;
        ~Reaper()
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reaper {bare};
    auto stopBare = [bare] {
        kill(bare, SIGSTOP);
        int status = 0;
        waitpid(bare, &status, WUNTRACED);
    };

    // Wide enough for the two windows side by side: the bare one at the left, the app's centred.
    desktop_test::XvfbDisplay display(1920, 1024, false, 600);
    if (!display.ok()) {
        return Fail(display.error());
    }
    const std::string displayName = display.name() + "\n";
    if (write(displayPipe[1], displayName.c_str(), displayName.size() - 1) <= 0) {
        return Fail("the bare program was not told its display");
    }
    close(displayPipe[1]);
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         shared.state == 0 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (shared.state != 1) {
        return Fail("the bare program's window did not come up");
    }
    stopBare();
    TempFolder root;
    if (root.path.empty()) {
        return Fail("no temporary folder");
    }
    course::CourseBuildOptions courseOptions;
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

    // The service starts its threads once it serves: one answered request makes sure they are all
    // there before they are set aside.
    {
        httplib::Client client("127.0.0.1", service.Port());
        if (!client.Post("/health")) {
            return Fail("service: no answer to a first request");
        }
    }
    // Whatever runs in this process by now (the service, the display's watchdog) is not the app.
    const pid_t self = getpid();
    std::set<pid_t> notApp;
    for (pid_t tid : Threads(self)) {
        if (tid != self) {
            notApp.insert(tid);
        }
    }

    Side app;
    Side bareSide;
    std::vector<double> pairRatios;
    int rate = 0;
    std::string audioDriver = "none";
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
        auto audioClock = [clock] { return clock->realtimeSinceStartup(); };
        auto audio = platform::AudioOutput::Open(audioClock);
        if (!audio->HasDevice() && !std::getenv("SDL_AUDIODRIVER")) {
            std::fprintf(stderr, "idle_window_bench: no sound card; SDL's dummy audio driver stands in for one\n");
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            audio = platform::AudioOutput::Open(audioClock);
        }
        if (audio->HasDevice() && SDL_GetCurrentAudioDriver()) {
            audioDriver = SDL_GetCurrentAudioDriver();
        }
        AudioCenterInterface::Options bridgeOptions;
        bridgeOptions.resourcesRoot = resources.Root();
        bridgeOptions.audio = audio.get();
        auto bridge = AudioCenterInterface::Create(std::move(bridgeOptions));
        Services services;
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
        services.soundOff = !audio->HasDevice();
        services.folders = folders;
        services.deviceLanguage = platform::DetectDeviceLanguage("en");
        BuildCanvas(host->scene());
        wordvane::main& controller = AddController(host->scene(), services);
        std::string base = service.BaseUrl();
        while (!base.empty() && base.back() == '/') {
            base.pop_back();
        }
        controller.siteUrl = base + "/wordvanemulti/";
        controller.dataUrl = base + "/account/";
        controller.dictionaryUrl = base + "/dictionary/";
        controller.gameLevelsMax.at(0) = 2;
        host->onFrame = [&http] { http.Poll(); };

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
            event.button.x = static_cast<int>(r.x + r.width / 2 + host->screenWidth() / 2.0f);
            event.button.y = static_cast<int>(host->screenHeight() / 2.0f - (r.y + r.height / 2));
            SDL_PushEvent(&event);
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
        rate = host->targetFrameRate();
        shared.rate = rate;
        const pid_t server = display.serverPid();
        Reader reader(self, notApp);
        auto appTurn = [&] {
            const double server0 = ProcessSeconds(server);
            const auto [cpu0, thread0] = reader.Read(self);
            const std::uint64_t presents0 = host->presentedFrames();
            const std::uint64_t drawn0 = host->renderer().frame();
            const std::uint64_t counted0 = host->renderer().keptUnchanged();
            const auto start = std::chrono::steady_clock::now();
            while (Seconds(std::chrono::steady_clock::now() - start).count() < kTurnSeconds) {
                host->Step();
                ++app.frames;
            }
            app.seconds += Seconds(std::chrono::steady_clock::now() - start).count();
            const auto [cpu1, thread1] = reader.Read(self);
            app.cpu += cpu1 - cpu0;
            app.frameThread += thread1 - thread0;
            app.server += ProcessSeconds(server) - server0;
            app.presents += host->presentedFrames() - presents0;
            app.drawn += host->renderer().frame() - drawn0;
            app.keptOnCounts += host->renderer().keptUnchanged() - counted0;
        };
        auto bareTurn = [&] {
            const double server0 = ProcessSeconds(server);
            const double cpu0 = ProcessSeconds(bare);
            const double thread0 = ThreadSeconds(bare, bare);
            const long frames0 = shared.frames;
            const auto start = std::chrono::steady_clock::now();
            kill(bare, SIGCONT);
            std::this_thread::sleep_for(Seconds(kTurnSeconds));
            stopBare();
            bareSide.seconds += Seconds(std::chrono::steady_clock::now() - start).count();
            bareSide.frames += shared.frames - frames0;
            bareSide.cpu += ProcessSeconds(bare) - cpu0;
            bareSide.frameThread += ThreadSeconds(bare, bare) - thread0;
            bareSide.server += ProcessSeconds(server) - server0;
        };
        // In turns, each side first as often as second. Each pair of turns ran under about the same
        // load, so the middle of the pairs' ratios is the figure a passing burst of other work moves least.
        for (int turn = 0; turn < kTurns; ++turn) {
            const Side appBefore = app;
            const Side bareBefore = bareSide;
            if (turn % 2 == 0) {
                appTurn();
                bareTurn();
            } else {
                bareTurn();
                appTurn();
            }
            const double appCpu = (app.cpu + app.server - appBefore.cpu - appBefore.server) / (app.seconds - appBefore.seconds);
            const double bareCpu = (bareSide.cpu + bareSide.server - bareBefore.cpu - bareBefore.server)
                / (bareSide.seconds - bareBefore.seconds);
            if (bareCpu > 0) {
                pairRatios.push_back(appCpu / bareCpu);
            }
        }
        if (controller.state != 105) {
            return Fail("the part list was left while measuring");
        }
        http.AbortAll();
        for (const auto& object : host->scene().roots()) {
            object->Destroy();
        }
        host->scene().ApplyDestroyQueue();
        bridge.reset();
        audio.reset();
    }

    service.Stop();

    // What is reported must be what was measured: both sides ran their frames at the named rate.
    for (const Side* m : {&app, &bareSide}) {
        if (m->Fps() < rate * 0.8 || m->Fps() > rate * 1.2) {
            return Fail("frames ran at " + std::to_string(m->Fps()) + " per second, not " + std::to_string(rate));
        }
    }
    if (app.presents * 10 > static_cast<std::uint64_t>(app.frames)) {
        std::fprintf(stderr, "idle_window_bench: note: %llu of %ld idle frames were presented\n",
            static_cast<unsigned long long>(app.presents), app.frames);
    }
    if (pairRatios.size() != static_cast<size_t>(kTurns)) {
        return Fail("a bare turn used no CPU at all");
    }
    std::sort(pairRatios.begin(), pairRatios.end());
    const double ratio = (pairRatios[kTurns / 2 - 1] + pairRatios[kTurns / 2]) / 2;
    const double totals = bareSide.Total() > 0 ? app.Total() / bareSide.Total() : 0;
    std::printf("%d turns of %.0f s a side; the app's sound: %s\n", kTurns, kTurnSeconds, audioDriver.c_str());
    std::printf("%-26s %6s %7s %9s %11s %13s %11s\n", "", "fps", "frames", "presents", "cpu_%_core",
        "frame_thread", "x_server");
    auto row = [](const char* name, const Side& m, const std::string& presents) {
        std::printf("%-26s %6.1f %7ld %9s %11.3f %13.3f %11.3f\n", name, m.Fps(), m.frames, presents.c_str(),
            m.Total() * 100, m.frameThread / m.seconds * 100, m.server / m.seconds * 100);
    };
    row("idle part list (window)", app, std::to_string(app.presents));
    row("bare SDL, events only", bareSide, "-");
    std::printf("app frames: %llu drawn, %llu kept without reading an object, %llu kept after comparing\n",
        static_cast<unsigned long long>(app.drawn), static_cast<unsigned long long>(app.keptOnCounts),
        static_cast<unsigned long long>(app.frames) - app.drawn - app.keptOnCounts);
    std::printf("pairs of turns: app / bare from %.2f to %.2f; all turns together: %.2f\n", pairRatios.front(),
        pairRatios.back(), totals);
    std::printf("ratio_to_bare_events=%.2f (the median pair; goal <= 1.2)\n", ratio);
    return 0;
}
