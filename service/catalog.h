#pragma once
// The course catalog the course builder writes into the data folder: the collection version, which
// pack changed in which version, where each pack file lies, and the dictionary. It is read-only
// while the service runs, so it is held in memory and read again only when the file changes.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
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
    // Loads the catalog at once and watches the folder for a rebuilt one.
    explicit Catalog(std::string dataFolder);
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    struct Changes {
        int64_t version = 0;
        std::vector<int64_t> packIds;
    };
    // The current version and the packs changed after the client's version (and after the first
    // build, which every client has seen as "nothing yet"). No catalog reads as version 0, no packs.
    Changes ChangedSince(int64_t clientVersion) const;

    // The full path of the pack's file, when the catalog names one that lies directly in the packs folder.
    std::optional<std::string> PackPath(int64_t packId) const;

    // The known translations of the phrases, in the order asked, each phrase once.
    std::vector<std::pair<std::string, std::string>> Translate(
        std::string_view learned, std::string_view native, const std::vector<std::string>& phrases) const;

    // Reads the file again now (the watcher does this by itself when the file changes).
    void Reload();

private:
    struct Content {
        int64_t version = 0;
        int64_t firstVersion = 0;
        // Pack id -> (changed version, file name), by id.
        std::map<int64_t, std::pair<int64_t, std::string>> packs;
        // "learned\nnative\nphrase" -> translation; the codes and phrases hold no line feed.
        std::unordered_map<std::string, std::string> translations;
    };
    std::shared_ptr<const Content> Current() const;
    static std::shared_ptr<const Content> Load(const std::string& path);
    void Watch();

    std::string dataFolder_;
    mutable std::mutex mutex_;
    std::shared_ptr<const Content> content_;
    // Each thread keeps the content it read last and takes the lock only when this moved on.
    std::atomic<uint64_t> generation_ {0};

    int inotify_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread watcher_;
    // Identity of the file last loaded: device, inode, size, modification time.
    std::array<int64_t, 5> fileId_ {};
};

// Whether a catalog file name may be joined to the packs folder.
bool IsPlainFileName(std::string_view name);

} // namespace wordvane::service
