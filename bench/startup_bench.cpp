// Start-up to the first drawn frame, two ways, the app and its baseline taking turns, medians:
// - in process: the whole app as RunApp assembles it (store, fonts, styles, interface texts, the
//   intro) beside bare SDL started without a display and drawing one frame;
// - as processes, from the spawn to the first frame presented (not to the exit): `wordvane
//   --control` answering "frames 1" beside a bare SDL C program saying it presented.

#include "journeys/journey_app.h"
#include "support/closed_port.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace wordvane;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// SDL's video started without a display, a software renderer drawing one cleared frame, and SDL
// stopped again: what any headless SDL program pays. Seconds, mean of `runs`; negative on failure.
double BareSdlSeconds(int runs = 1)
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
            return -1;
        }
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (!renderer) {
            return -1;
        }
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }
    return Since(start) / runs;
}

void BM_StartupToFirstFrame(benchmark::State& state)
{
    setenv("WORDVANE_RESOURCES", WORDVANE_SOURCE_DIR "/app/resources", 0);
    const journeys::fs::path folder = journeys::MakeTempFolder("wordvane-bench-startup");
    // Nothing listens there: the intro's info request fails at once and is not timed anyway.
    const std::string site = test::ClosedLoopbackUrl();
    if (BareSdlSeconds() <= 0) {
        state.SkipWithError("bare SDL could not start");
        return;
    }
    std::vector<double> apps;
    std::vector<double> bares;
    for (auto _ : state) {
        // After the first, each start is a later one of the same profile, as on a phone.
        auto start = Clock::now();
        journeys::JourneyApp app((folder / "data").string(), (folder / "cache").string(), site, "fr");
        if (!app.ok()) {
            state.SkipWithError(app.error().c_str());
            break;
        }
        app.driver().Step();
        const double seconds = Since(start);
        if (app.driver().runtime().renderer().frame() == 0) {
            state.SkipWithError("the first frame was not drawn");
            break;
        }
        const double bare = BareSdlSeconds();
        if (bare <= 0) {
            state.SkipWithError("bare SDL could not start");
            break;
        }
        state.SetIterationTime(seconds);
        apps.push_back(seconds);
        bares.push_back(bare);
    }
    if (!apps.empty()) {
        state.counters["app_ms"] = Median(apps) * 1000;
        state.counters["bare_sdl_ms"] = Median(bares) * 1000;
        state.counters["ratio_to_bare_sdl"] = Median(apps) / Median(bares);
    }
    std::error_code ignored;
    journeys::fs::remove_all(folder, ignored);
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Runs a program with `input` on its standard input; the seconds from the spawn to the end of the
// first line it writes (its first frame presented), negative when it wrote none or did not end well.
double ProcessSeconds(const std::vector<std::string>& arguments, const std::string& input)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        return -1;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return -1;
    }
    // The commands fit the pipe's buffer, so they are written before the child runs.
    const bool written = write(in[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(in[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The app's diagnostics are not part of what is measured.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    double seconds = -1;
    char buffer[4096];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
        if (seconds < 0 && std::find(buffer, buffer + got, '\n') != buffer + got) {
            seconds = Since(start);
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void BM_ProcessToFirstFrame(benchmark::State& state)
{
    setenv("WORDVANE_RESOURCES", WORDVANE_SOURCE_DIR "/app/resources", 0);
    const journeys::fs::path folder = journeys::MakeTempFolder("wordvane-bench-process");
    const std::string bin = std::string(WORDVANE_BINARY_DIR) + "/bin/";
    const std::vector<std::string> app = {bin + "wordvane", "--control", "--data-dir", (folder / "data").string(),
        "--cache-dir", (folder / "cache").string(), "--site-url", test::ClosedLoopbackUrl(), "--lang", "fr"};
    const std::string commands = "frames 1\nquit\n";
    const std::vector<std::string> bare = {bin + "bare_sdl_frame"};
    // One start makes the store, so that every timed one is a later start.
    if (ProcessSeconds(app, commands) < 0 || ProcessSeconds(bare, "") < 0) {
        state.SkipWithError("wordvane or bare_sdl_frame did not run to its end");
        return;
    }
    std::vector<double> apps;
    std::vector<double> bares;
    for (auto _ : state) {
        const double appSeconds = ProcessSeconds(app, commands);
        const double bareSeconds = ProcessSeconds(bare, "");
        if (appSeconds < 0 || bareSeconds < 0) {
            state.SkipWithError("a run failed");
            break;
        }
        state.SetIterationTime(appSeconds);
        apps.push_back(appSeconds);
        bares.push_back(bareSeconds);
    }
    if (!apps.empty()) {
        state.counters["app_process_ms"] = Median(apps) * 1000;
        state.counters["bare_sdl_process_ms"] = Median(bares) * 1000;
        state.counters["ratio_to_bare_sdl_process"] = Median(apps) / Median(bares);
    }
    std::error_code ignored;
    journeys::fs::remove_all(folder, ignored);
}
BENCHMARK(BM_ProcessToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(41);

} // namespace

BENCHMARK_MAIN();
