// Start-up to the first drawn frame: the whole app as RunApp assembles it (store, fonts, styles,
// interface texts, the intro), beside a bare host that draws one empty frame.

#include <benchmark/benchmark.h>

#include "journeys/journey_app.h"

#include <chrono>
#include <cstdlib>

namespace {

using namespace wordvane;

// A bare headless host created and drawing one empty frame, in seconds (mean of `runs`).
double BareHostSeconds(int runs = 20)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
        platform::HeadlessDriver driver(540, 960, journeys::kFrameStep);
        driver.Step(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void BM_StartupToFirstFrame(benchmark::State& state)
{
    setenv("WORDVANE_RESOURCES", WORDVANE_SOURCE_DIR "/app/resources", 0);
    const journeys::fs::path folder = journeys::MakeTempFolder("wordvane-bench-startup");
    // Nothing listens there: the intro's info request fails at once and is not timed anyway.
    const std::string site = "http://127.0.0.1:9";
    const double bare = BareHostSeconds();
    double total = 0;
    for (auto _ : state) {
        // After the first, each start is a later one of the same profile, as on a phone.
        auto start = std::chrono::steady_clock::now();
        journeys::JourneyApp app((folder / "data").string(), (folder / "cache").string(), site, "fr");
        if (!app.ok()) {
            state.SkipWithError(app.error().c_str());
            break;
        }
        app.Step(1);
        benchmark::DoNotOptimize(app.app().state);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["bare_host_ms"] = bare * 1000;
    if (state.iterations() > 0) {
        state.counters["ratio_to_bare_host"] = total / static_cast<double>(state.iterations()) / bare;
    }
    std::error_code ignored;
    journeys::fs::remove_all(folder, ignored);
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

BENCHMARK_MAIN();
