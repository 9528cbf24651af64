// The store's share of a frame while another program holds the settings file's write lock: a
// setting written and the per-frame retry of the writes that wait (goal: a few milliseconds, not
// the lock's whole length), beside the same frame with the file free.

#include "platform/settings_store.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <sqlite3.h>
#include <stdlib.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using wordvane::platform::SettingsStore;

struct Folder {
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "wordvane-lock-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
};

void FrameOfWrites(benchmark::State& state)
{
    const bool locked = state.range(0) != 0;
    Folder folder;
    const std::string file = folder.path + "/settings.db";
    auto store = SettingsStore::Open(file);
    store->SetInt("user", 0);
    sqlite3* other = nullptr;
    if (locked) {
        sqlite3_open(file.c_str(), &other);
        sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    int value = 0;
    for (auto _ : state) {
        store->SetInt("0_scale", ++value % 6);
        benchmark::DoNotOptimize(store->Flush());
    }
    state.counters["waiting"] = store->Pending() ? 1 : 0;
    if (other) {
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    state.SetLabel(locked ? "file locked by another program" : "file free");
}
BENCHMARK(FrameOfWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
