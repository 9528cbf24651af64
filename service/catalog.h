#pragma once
// The course catalog the course builder writes into the data folder: the collection version, which
// pack changed in which version, where each pack file lies, and the dictionary. It is read-only
// while the service runs, so it is held in memory and read again only when the file changes.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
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

    // Whether an app of this course can have written the sync item: a level the catalog holds a
    // pack for (the same number), or the favourites list of a language it holds a pack of.
    bool ServesItem(int64_t itemId) const;

    // The info answer for a client at that version: "base|<current>|<ids changed after it>".
    std::string InfoAnswer(int64_t clientVersion) const;

    // Appends "phrase=translation\n" for each phrase of the comma-joined list with a known
    // translation that such a line can carry (neither holds '=' or a line break), in the order
    // asked, each phrase once.
    void AppendTranslations(
        std::string_view learned, std::string_view native, std::string_view phrases, std::string& answer) const;

    // Reads the file again now (the watcher does this by itself when the file changes).
    void Reload();

private:
    // Looked up by a string_view, without a copy of the key.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };
    template <typename Value>
    using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

    struct Content {
        int64_t version = 0;
        int64_t firstVersion = 0;
        // Pack id -> (changed version, file name), by id.
        std::map<int64_t, std::pair<int64_t, std::string>> packs;
        // The info answers, made once per load: the one for a client at version v is the first
        // whose version lies above max(v, firstVersion), or infoNone when none does. Empty when
        // there are too many versions to keep an answer for each.
        std::vector<std::pair<int64_t, std::string>> infoAnswers;
        std::string infoNone;
        // "learned\nnative" -> phrase -> its whole answer line; only lines an answer can carry.
        TextMap<TextMap<std::string>> translations;
    };
    // Made from the packs, for a client at version since or later.
    static std::string MakeInfoAnswer(const Content& content, int64_t since);
    // The calling thread's copy, valid until its next call.
    const std::shared_ptr<const Content>& Current() const;
    static std::shared_ptr<const Content> Load(const std::string& path);
    // No file, or one that cannot be opened, reads as no content.
    static void ReadTables(const std::string& path, Content& content);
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
