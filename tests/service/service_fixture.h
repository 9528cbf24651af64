/*
 * Builds the input of a service test on disk and wraps a running Service in a gtest fixture. Free
 * functions write the catalog, the packs and the items a client would upload; they need no
 * fixture, so a test that starts the program itself can use them too. ServiceTest owns the
 * temporary folder and the service: SetUp makes the folder, the test fills it with WriteCatalog
 * and AddAccount, and StartService then serves it. Requests go through PostForm and Save, which
 * read the port from the started service.
 */
#pragma once
// A data folder with a tiny catalog and real scrambled packs, and a service serving it on a free
// loopback port. Header-only: every test file of this folder shares it.

#include "account_store.h"
#include "catalog.h"
#include "platform/crypto.h"
#include "platform/pack_format.h"
#include "platform/sync_item.h"
#include "platform/zip_archive.h"
#include "service.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <iterator>
#include <map>
#include <mutex>
#include <span>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace wordvane::service::testing {

namespace fs = std::filesystem;

// The id picks both the file name and the scrambling key, and phrases is the plain text stored
// inside the archive.
struct TinyPack {
    int packId;
    int changedVersion;
    std::string phrases;
};

inline fs::path MakeTempFolder()
{
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string. An empty path
    // means failure.
    std::string pattern = (fs::temp_directory_path() / "wordvane_service_XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// A file that cannot be opened reads as an empty vector.
inline std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A packed level item as the app uploads it: one record whose counters are the item's counter;
// tag tells items of the same counter apart. Made once per pair, since an archive records the time
// it was written and a later copy may differ.
inline std::string LevelItem(int counter, int tag = 0)
{
    static std::mutex guard;
    static std::map<std::pair<int, int>, std::string> made;
    // The lock is held while the item is made, so a second thread asking for the same pair waits
    // and gets the finished bytes, not the empty string that try_emplace puts in first.
    std::lock_guard lock(guard);
    auto [known, added] = made.try_emplace({counter, tag});
    if (!added)
        return known->second;
    platform::NrbfPhraseList records;
    platform::NrbfPhraseRecord record;
    record.questionIter = counter;
    record.btime = tag;
    records.Add(record);
    const std::vector<uint8_t> payload = *platform::WriteLevelPayload(1, records);
    const std::vector<uint8_t> packed = *platform::ZipSingleEntry("packed.dat", payload);
    known->second.assign(packed.begin(), packed.end());
    return known->second;
}

// A valid level item of at least minBytes packed bytes (at most kSyncMaxLevelRecords records with
// full, varied histories, so that it does not pack small); seed makes items of one size differ.
inline std::string LevelItemOfSize(int counter, size_t minBytes, uint32_t seed = 1)
{
    platform::NrbfPhraseList records;
    // The same seed gives the same records. The low bits of such a generator repeat after short
    // periods, so next drops the lowest eight.
    uint32_t noise = seed * 2654435761u + 1;
    auto next = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return noise >> 8;
    };
    std::string packedText;
    for (size_t count = 0; count < platform::kSyncMaxLevelRecords; ++count) {
        platform::NrbfPhraseRecord record;
        record.questionIter = counter;
        // Stays within 0..counter: a counter of 3 takes the remainder by 4, giving 0 to 3. A
        // counter of -1 would divide by zero.
        record.answerIter = static_cast<int32_t>(next() % static_cast<uint32_t>(counter + 1));
        record.btime = static_cast<int32_t>(next() % 1000000);
        record.state = static_cast<uint8_t>(next() % 2);
        for (size_t answer = 0; answer < platform::kSyncMaxHistory; ++answer) {
            record.learn.Add(static_cast<uint8_t>(next()));
            record.listen.Add(static_cast<uint8_t>(next()));
        }
        records.Add(record);
        // Small goals are packed after every record to land just past them; large ones every so often.
        const size_t step = minBytes < 4096 ? 1 : 100;
        // Packing covers all records so far, so doing it after each one would be slow for large
        // goals. With a step of 100 the size is checked at 100, 200 and so on, and also at the
        // last allowed record, where the loop ends even if minBytes was not reached.
        if ((count + 1) % step != 0 && count + 1 < platform::kSyncMaxLevelRecords)
            continue;
        const std::vector<uint8_t> packed
            = *platform::ZipSingleEntry("packed.dat", *platform::WriteLevelPayload(1, records));
        packedText.assign(packed.begin(), packed.end());
        if (packedText.size() >= minBytes)
            break;
    }
    return packedText;
}

// A counter of 7 packs the text "7=000AB".
inline std::string FavouritesItem(int counter)
{
    const std::string text = std::to_string(counter) + "=000AB";
    const std::vector<uint8_t> packed = *platform::ZipSingleEntry(
        "packed.dat", std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return std::string(packed.begin(), packed.end());
}

inline std::vector<uint8_t> TinyPackArchive(const TinyPack& pack)
{
    std::vector<uint8_t> text(pack.phrases.begin(), pack.phrases.end());
    return *platform::ZipSingleEntry("phrases.txt", text);
}

// A failed ASSERT returns from this function only, so the caller runs on with the test already
// marked as failed.
inline void ExecSql(sqlite3* db, const std::string& sql)
{
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    ASSERT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in " << sql;
}

// Writes <folder>/catalog.db and <folder>/packs/ the way the course builder does. The values are
// test constants, so formatting them into SQL here is harmless.
inline void WriteCatalog(
    const fs::path& folder, int version, int firstVersion, const std::vector<TinyPack>& packs)
{
    fs::create_directories(folder / "packs");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "catalog.db").c_str(), &db), SQLITE_OK);
    ExecSql(db, kCatalogSchema);
    ExecSql(db, "INSERT OR REPLACE INTO meta VALUES('version', '" + std::to_string(version) + "')");
    ExecSql(
        db, "INSERT OR REPLACE INTO meta VALUES('first_version', '" + std::to_string(firstVersion) + "')");
    for (const TinyPack& pack : packs) {
        std::vector<uint8_t> bytes = TinyPackArchive(pack);
        // Scrambles the finished archive in place, with a key that depends on the pack id, so the
        // bytes of one pack cannot be stored under another id.
        platform::ScramblePackBytes(bytes, platform::PackKey(platform::ProductSettings {}, pack.packId));
        std::string file = platform::PackFileName(pack.packId);
        WriteBytes(folder / "packs" / file, bytes);
        ExecSql(db,
            "INSERT OR REPLACE INTO packs VALUES(" + std::to_string(pack.packId) + ", "
                + std::to_string(pack.changedVersion) + ", '" + file + "')");
    }
    sqlite3_close(db);
}

// Needs the catalog from WriteCatalog: sqlite3_open would create a missing file, but without the
// translations table the prepare fails. The texts are bound, not formatted into the SQL, so quotes
// in a phrase do no harm.
inline void AddTranslation(const fs::path& folder, const std::string& learned, const std::string& native,
    const std::string& phrase, const std::string& translation)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "catalog.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO translations VALUES(?1, ?2, ?3, ?4)", -1, &insert, nullptr),
        SQLITE_OK);
    sqlite3_bind_text(insert, 1, learned.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, native.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, phrase.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, translation.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    // sqlite3_close refuses to close a connection that still has an unfinalized statement.
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// AddAccount stores this value and the requests send it, so both sides must derive it in the same
// way.
inline std::string Token(const std::string& password)
{
    return platform::Md5Hex(password);
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = MakeTempFolder();
        ASSERT_FALSE(folder_.empty());
    }

    void TearDown() override
    {
        // A test may end without having started a service. The service stops before its folder is
        // removed, since it works on the files there.
        if (service_)
            service_->Stop();
        service_.reset();
        fs::remove_all(folder_);
    }

    void StartService(size_t maxBodyBytes = ServiceOptions::kDefaultMaxBodyBytes)
    {
        ServiceOptions options;
        options.maxBodyBytes = maxBodyBytes;
        StartService(options);
    }

    // The data folder is overwritten whatever the caller set. On a second call the new Service is
    // constructed before the assignment destroys the old one, and is started after that.
    void StartService(ServiceOptions options)
    {
        options.dataFolder = folder_.string();
        service_ = std::make_unique<Service>(options);
        std::string error;
        ASSERT_TRUE(service_->Start(&error)) << error;
        ASSERT_GT(service_->Port(), 0);
    }

    // Writes to the account database directly, so it works before StartService.
    void AddAccount(const std::string& login, const std::string& password)
    {
        std::string error;
        auto store = AccountStore::Open((folder_ / "accounts.db").string(), &error);
        ASSERT_NE(store, nullptr) << error;
        ASSERT_EQ(store->AddAccount(login, Token(password)), AccountStore::Change::Done);
    }

    // Each call makes its own client, so threads of a test share no connection. The service must
    // have been started. The timeouts, in seconds, keep a silent server from hanging the test.
    std::unique_ptr<httplib::Client> Client() const
    {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", service_->Port());
        client->set_connection_timeout(5);
        client->set_read_timeout(10);
        client->set_write_timeout(10);
        return client;
    }

    httplib::Result PostForm(const std::string& path, const httplib::Params& fields) const
    {
        return Client()->Post(path.c_str(), fields);
    }

    // The counter goes out as "iter" and is not compared with the counters inside the payload, so
    // a test can send a pair that disagrees. Only "data" carries a file name and content type, as
    // a file upload does.
    httplib::Result Save(const std::string& login, const std::string& token, int item, int counter,
        const std::string& payload) const
    {
        httplib::MultipartFormDataItems form = {
            {"login", login, "", ""},
            {"token", token, "", ""},
            {"level", std::to_string(item), "", ""},
            {"iter", std::to_string(counter), "", ""},
            {"data", payload, "level.dat", "application/octet-stream"},
        };
        return Client()->Post("/wordvanemulti/user/save", form);
    }

    // Declared before service_, so the service is destroyed first.
    fs::path folder_;
    std::unique_ptr<Service> service_;
};

} // namespace wordvane::service::testing
