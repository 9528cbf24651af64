// Encoding, decoding and summarising stored levels: what the level overview pass and a lesson's end
// cost on the main thread.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/controller.h"
#include "learning/phrase_memory.h"
#include "platform/scene.h"
#include "platform/settings_store.h"
#include "storage/object_encoding.h"

namespace {

constexpr int kNow = 300000000;
// The overview pass of a whole course must fit in one frame at 31 frames a second.
constexpr double kFrameBudgetSeconds = 1.0 / 31;

// Thirty records, each with two full histories of twenty answers of mixed ages.
wordvane::platform::NrbfPhraseList FullLevel()
{
    wordvane::platform::NrbfPhraseList list;
    for (int i = 0; i < 30; ++i) {
        wordvane::platform::NrbfPhraseRecord record;
        record.questionIter = 1000 + i;
        record.answerIter = 1001 + i;
        record.btime = kNow - 3600 * i;
        for (int n = 0; n < 20; ++n) {
            record.learn.Add(static_cast<uint8_t>(((20 - n) << 1) | ((n + i) % 3 != 0)));
            record.listen.Add(static_cast<uint8_t>(((40 - n) << 1) | ((n + i) % 4 != 0)));
        }
        list.Add(record);
    }
    return list;
}

void BM_EncodeLevel(benchmark::State& state)
{
    const auto list = FullLevel();
    for (auto _ : state) {
        benchmark::DoNotOptimize(wordvane::storage::ObjectToString(list));
    }
}
BENCHMARK(BM_EncodeLevel);

void BM_DecodeLevel(benchmark::State& state)
{
    const std::string text = wordvane::storage::ObjectToString(FullLevel());
    for (auto _ : state) {
        benchmark::DoNotOptimize(wordvane::storage::StringToObject(text));
    }
}
BENCHMARK(BM_DecodeLevel);

// The level overview pass over a course of 186 full levels in a real (in-memory) store.
void BM_SummariseCourse(benchmark::State& state)
{
    auto store = wordvane::platform::SettingsStore::OpenInMemory();
    const std::string text = wordvane::storage::ObjectToString(FullLevel());
    for (int level = 0; level < 186; ++level) {
        store->SetString("0_0_level_" + std::to_string(level), text);
    }
    wordvane::platform::Scene scene;
    wordvane::Services services;
    services.store = store.get();
    auto& controller = scene.CreateRoot("Main").AddComponent<wordvane::main>(services);
    controller.globalTime = kNow;
    controller.gameActiveLevels = 186;
    controller.dictTimeIntervals = wordvane::learning::MakeTimeIntervals();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        controller.DictionaryLevelsReset();
        for (int level = 0; level < 186; ++level) {
            controller.DictionaryLevelOverview(level);
        }
        benchmark::DoNotOptimize(controller.levelStates.back().total);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["frame_budget_ms"] = kFrameBudgetSeconds * 1000;
    state.counters["ratio_to_frame_budget"]
        = total / static_cast<double>(state.iterations()) / kFrameBudgetSeconds;
}
BENCHMARK(BM_SummariseCourse)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
