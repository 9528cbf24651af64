// The service's costly answers beside a no-op endpoint on the same server, over loopback HTTP:
// the state of an account holding 1000 items, and pack downloads (ratio_to_noop). One keep-alive
// connection, so these are per-request costs; how the service scales with many connections is
// measured separately.

#include "account_store.h"
#include "catalog.h"
#include "platform/crypto.h"
#include "platform/pack_format.h"
#include "platform/zip_archive.h"
#include "service.h"
#include "sqlite_db.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <memory>
#include <random>
#include <stdlib.h>

using namespace wordvane;
namespace fs = std::filesystem;

namespace {

// Measures two service requests against a no-op route on the same server. The first benchmark to
// ask for a client makes Shared() build the fixture, which fills a temporary folder with a
// catalog, one pack and one account, then starts the service on it. Each benchmark posts over its
// own client and checks the answers. The two costly ones also time their whole loop and hand the
// total to ReportRatio, which divides the time per request by the cached no-op time.
constexpr int kPackId = 1200;
constexpr size_t kPackPayloadBytes = 1024 * 1024;
const std::string kLogin = "bench@example.org";
// Used both to create the account and as the token field of each credential form, so the two must
// stay the same value.
const std::string kToken = platform::Md5Hex("bench password");

// One data folder and one running service for the whole run.
struct BenchService {
    BenchService()
    {
        std::string pattern = (fs::temp_directory_path() / "wordvane_bench_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so folder can be set from pattern only after this
        // call.
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        // Both databases and the pack are written before the service starts, so it opens files
        // that are already filled.
        WriteCatalog();
        WriteAccount();
        service::ServiceOptions options;
        options.dataFolder = folder.string();
        server = std::make_unique<service::Service>(options);
        // Added before Start, so the route table does not change while requests are being served.
        server->Http().Post("/bench/noop", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("ok", "text/plain");
        });
        std::string error;
        if (!server->Start(&error))
            std::abort();
    }
    ~BenchService()
    {
        // Stopped before the folder goes, so requests are not being served from files under
        // deletion.
        server->Stop();
        fs::remove_all(folder);
    }

    void WriteCatalog()
    {
        fs::create_directories(folder / "packs");
        // The fixed seed gives the same bytes on every run, and random bytes hardly compress, so
        // the pack stays close to 1 MiB.
        std::mt19937 random(1);
        std::vector<uint8_t> voices(kPackPayloadBytes);
        for (uint8_t& byte : voices)
            byte = static_cast<uint8_t>(random());
        std::vector<uint8_t> pack = *platform::ZipSingleEntry("0.ogg", voices);
        platform::ScramblePackBytes(pack, platform::PackKey(platform::ProductSettings {}, kPackId));
        // The temporary stream is closed at the end of this statement, which flushes the whole
        // pack to disk.
        std::ofstream(folder / "packs" / platform::PackFileName(kPackId), std::ios::binary)
            .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
        // BM_PackDownload compares each body with this size, taken from the zipped and scrambled
        // bytes rather than the raw payload.
        packBytes = pack.size();

        std::string error;
        auto db = service::OpenDatabase(
            (folder / "catalog.db").string(), service::OpenMode::ReadWriteCreate, &error);
        service::Execute(db.get(), service::kCatalogSchema);
        service::Execute(db.get(), "INSERT INTO meta VALUES('version', '1'), ('first_version', '1')");
        service::Statement insert(db.get(), "INSERT INTO packs VALUES(?1, 1, ?2)");
        insert.Bind(1, int64_t {kPackId}).Bind(2, platform::PackFileName(kPackId));
        insert.Run();
    }

    void WriteAccount()
    {
        std::string error;
        auto store = service::AccountStore::Open((folder / "accounts.db").string(), &error);
        if (!store || store->AddAccount(kLogin, kToken) != service::AccountStore::Change::Done)
            std::abort();
        int64_t account = *store->Verify(kLogin, kToken);
        store->AddApp(account, platform::kDefaultApplicationId);
        std::string payload(600, 'p');
        // Item numbers go up by hundreds and values by one: 0 gets 1, 100 gets 2, and the last,
        // 99900, gets 1000. BM_UserStateWith1000Items expects its answer to begin with the first
        // two pairs.
        for (int level = 0; level < 1000; ++level)
            store->SaveItem(account, level * 100, level + 1, payload);
    }

    fs::path folder;
    size_t packBytes = 0;
    std::unique_ptr<service::Service> server;
};

BenchService& Shared()
{
    // Built on the first call and destroyed at normal exit, which stops the service and deletes
    // the folder.
    static BenchService shared;
    return shared;
}

std::unique_ptr<httplib::Client> KeepAliveClient()
{
    auto client = std::make_unique<httplib::Client>("127.0.0.1", Shared().server->Port());
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    return client;
}

void Check(benchmark::State& state, const httplib::Result& result)
{
    // An empty result means the request itself failed. SkipWithError does not leave the calling
    // benchmark, so callers test the result again before reading its body.
    if (!result || result->status != 200)
        state.SkipWithError("request failed");
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The no-op endpoint's time per request over one keep-alive connection, measured once.
double NoopSeconds()
{
    // The lambda runs on the first call only; later calls reuse its value, including the -1.0 that
    // marks a failed request.
    static const double seconds = [] {
        auto client = KeepAliveClient();
        httplib::Params form {{"login", kLogin}, {"token", kToken}};
        constexpr int kRequests = 500;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRequests; ++i) {
            auto result = client->Post("/bench/noop", form);
            if (!result || result->status != 200)
                return -1.0;
        }
        return Since(start) / kRequests;
    }();
    return seconds;
}

void ReportRatio(benchmark::State& state, double seconds)
{
    const double noop = NoopSeconds();
    // Also keeps the division below from having a zero divisor.
    if (noop <= 0 || state.iterations() == 0) {
        state.SkipWithError("the no-op endpoint failed");
        return;
    }
    state.counters["noop_us"] = noop * 1e6;
    // For example, 2 s over 1000 iterations is 2 ms each; with a no-op time of 0.1 ms the ratio is
    // 20.
    state.counters["ratio_to_noop"] = seconds / static_cast<double>(state.iterations()) / noop;
}

} // namespace

// Baseline: the same credential form posted to an endpoint that does nothing.
static void BM_NoopEndpoint(benchmark::State& state)
{
    auto client = KeepAliveClient();
    httplib::Params form {{"login", kLogin}, {"token", kToken}};
    for (auto _ : state)
        Check(state, client->Post("/bench/noop", form));
}
// The server works on other threads, so the benchmark thread's CPU time would miss most of the
// cost; wall time includes it.
BENCHMARK(BM_NoopEndpoint)->UseRealTime();

static void BM_UserStateWith1000Items(benchmark::State& state)
{
    auto client = KeepAliveClient();
    httplib::Params form {{"login", kLogin}, {"token", kToken}};
    // Taken after the client exists, so building the fixture is not counted.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto result = client->Post("/wordvanemulti/user/state", form);
        Check(state, result);
        // rfind with position 0 tests only the start of the body, without searching the rest.
        if (result && result->body.rfind("ok|0=1&100=2&", 0) != 0)
            state.SkipWithError("unexpected state answer");
    }
    // Since(start) is evaluated before ReportRatio runs, so a first no-op measurement made inside
    // it does not add to this time.
    ReportRatio(state, Since(start));
}
BENCHMARK(BM_UserStateWith1000Items)->UseRealTime();

static void BM_PackDownload(benchmark::State& state)
{
    auto client = KeepAliveClient();
    const std::string path = "/wordvanemulti/base/" + std::string(platform::kDefaultApplicationId) + "/"
        + std::to_string(kPackId);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto result = client->Post(path.c_str(), httplib::Params {});
        Check(state, result);
        if (result && result->body.size() != Shared().packBytes)
            state.SkipWithError("short pack");
    }
    ReportRatio(state, Since(start));
    // Total bytes over all iterations, from which the library reports throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Shared().packBytes));
}
BENCHMARK(BM_PackDownload)->UseRealTime();

BENCHMARK_MAIN();
