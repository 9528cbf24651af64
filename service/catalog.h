#pragma once
// The course catalog the course builder writes into the data folder: the collection version, which
// pack changed in which version, where each pack file lies, and the dictionary.

#include "sqlite_db.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wordvane::service {

// The tables as the course builder creates them in <data>/catalog.db.
inline constexpr const char* kCatalogSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS packs(id INTEGER PRIMARY KEY, changed_version INTEGER NOT NULL, file TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS translations(learned TEXT, native TEXT, phrase TEXT, translation TEXT,
    PRIMARY KEY(learned, native, phrase));
)sql";

class Catalog {
public:
    explicit Catalog(std::string dataFolder);

    struct Changes {
        int64_t version = 0;
        std::vector<int64_t> packIds;
    };
    // The current version and the packs changed after the client's version (and after the first
    // build, which every client has seen as "nothing yet"). No catalog reads as version 0, no packs.
    Changes ChangedSince(int64_t clientVersion);

    // The full path of the pack's file, when the catalog names one that lies directly in the packs folder.
    std::optional<std::string> PackPath(int64_t packId);

    // The known translations of the phrases, in the order asked, each phrase once.
    std::vector<std::pair<std::string, std::string>> Translate(
        std::string_view learned, std::string_view native, const std::vector<std::string>& phrases);

private:
    // The catalog may appear (or be rebuilt) while the service runs, so it is opened on first use.
    sqlite3* Database();
    std::optional<int64_t> MetaInteger(sqlite3* db, const char* key);

    std::string dataFolder_;
    std::mutex mutex_;
    SqlitePtr db_;
    // Inode and device of the file db_ reads.
    std::pair<uint64_t, uint64_t> fileId_;
};

// Whether a catalog file name may be joined to the packs folder.
bool IsPlainFileName(std::string_view name);

} // namespace wordvane::service
