/*
 * Answers catalog queries from an immutable in-memory snapshot of the data folder's catalog.db, so
 * a query never touches the database. Reload builds a complete snapshot first, then swaps it in
 * under the lock together with a new generation number. A watcher thread calls Reload whenever the
 * file's identity differs from the one last loaded. Queries reach the snapshot through Current,
 * which keeps a reference per thread, so a reload in the middle of a query cannot free what that
 * query is reading.
 */
#include "catalog.h"
#include "sqlite_db.h"

#include "platform/sync_item.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace wordvane::service {

namespace {

// Unique across every catalog of the process, so a thread's cached copy can never be mistaken for
// the content of another catalog that took the same address.
std::atomic<uint64_t> nextGeneration {1};

// Also looked at without any event, in case one was missed (a folder on a network file system).
constexpr int kRecheckMilliseconds = 2000;

// The newline keeps pairs apart that would otherwise join to the same text: ("ab", "c") becomes
// "ab\nc" and ("a", "bc") becomes "a\nbc". Loading and lookup must both build their keys here.
std::string PairKey(std::string_view learned, std::string_view native)
{
    std::string key;
    key.reserve(learned.size() + native.size() + 1);
    key.append(learned).append(1, '\n').append(native);
    return key;
}

bool CarriedInALine(std::string_view text)
{
    return !text.empty() && text.find_first_of("=\r\n") == std::string_view::npos;
}

// Beyond this many versions with changed packs an info answer is made for each request instead.
constexpr size_t kMaxKeptInfoAnswers = 256;

// Accepts only a text that is an integer from end to end: "12" gives 12, while "", "12a", " 12"
// and a number beyond 64 bits give nullopt.
std::optional<int64_t> ParseInteger(const std::string& text)
{
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A file that cannot be examined reads as all zeros, which is also the initial fileId_. So a file
// that stays absent counts as unchanged, and one that disappears counts as changed.
std::array<int64_t, 5> FileIdentity(const std::string& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {static_cast<int64_t>(info.st_dev), static_cast<int64_t>(info.st_ino),
        static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
        static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

} // namespace

Catalog::Catalog(std::string dataFolder)
    : dataFolder_(std::move(dataFolder))
{
    // Loads before the watcher starts, so content_ is set before any query or thread can look at
    // it.
    Reload();
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Watches the folder, not the file, because a watch on the file would stay with the old inode
    // when a new one is renamed over it. If no watch can be set, the timed check in Watch does the
    // work alone.
    if (inotify_ >= 0
        && inotify_add_watch(inotify_, dataFolder_.c_str(),
               IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE)
            < 0) {
        ::close(inotify_);
        inotify_ = -1;
    }
    // Without the pipe the thread could not be told to stop, so none is started and the content
    // then changes only when Reload is called.
    if (::pipe2(stopPipe_, O_CLOEXEC) == 0)
        watcher_ = std::thread([this] { Watch(); });
}

Catalog::~Catalog()
{
    // The byte wakes the poll at once. The join must come before the descriptors are closed, since
    // the thread still polls and reads them.
    if (watcher_.joinable()) {
        char stop = 0;
        ssize_t ignored = ::write(stopPipe_[1], &stop, 1);
        (void)ignored;
        watcher_.join();
    }
    for (int fd : {inotify_, stopPipe_[0], stopPipe_[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void Catalog::Watch()
{
    for (;;) {
        pollfd waits[2] = {{stopPipe_[0], POLLIN, 0}, {inotify_, POLLIN, 0}};
        // Without inotify only the pipe is polled; the second entry's revents then stays 0, so the
        // test for events below is still valid.
        int ready = ::poll(waits, inotify_ >= 0 ? 2 : 1, kRecheckMilliseconds);
        if (ready > 0 && (waits[0].revents & POLLIN))
            return;
        if (ready > 0 && (waits[1].revents & POLLIN)) {
            // The events serve only to wake the loop, so they are read and dropped until the
            // non-blocking descriptor is empty. Left unread, they would make the next poll return
            // immediately.
            alignas(inotify_event) char events[4096];
            while (::read(inotify_, events, sizeof events) > 0) {
            }
        }
        // The identity decides, not the event, so a change to another file in the folder costs one
        // stat and no reload.
        std::array<int64_t, 5> identity = FileIdentity(dataFolder_ + "/catalog.db");
        bool changed;
        {
            std::lock_guard lock(mutex_);
            changed = identity != fileId_;
        }
        if (changed)
            Reload();
    }
}

void Catalog::ReadTables(const std::string& path, Content& content)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return;
    std::string error;
    SqlitePtr db = OpenDatabase(path, OpenMode::ReadOnly, &error);
    if (!db)
        return;
    // One read transaction, so a builder writing meanwhile is seen entirely or not at all.
    Execute(db.get(), "BEGIN");
    // The values are stored as text. One that is not an integer is skipped and leaves its version
    // at 0.
    Statement meta(db.get(), "SELECT key, value FROM meta WHERE key IN ('version', 'first_version')");
    while (meta.Step()) {
        std::optional<int64_t> value = ParseInteger(meta.Text(1));
        if (!value)
            continue;
        (meta.Text(0) == "version" ? content.version : content.firstVersion) = *value;
    }
    Statement packs(db.get(), "SELECT id, changed_version, file FROM packs");
    while (packs.Step())
        content.packs[packs.Int(0)] = {packs.Int(1), packs.Text(2)};
    Statement translations(db.get(), "SELECT learned, native, phrase, translation FROM translations");
    while (translations.Step()) {
        std::string phrase = translations.Text(2);
        std::string translation = translations.Text(3);
        // A phrase or translation holding a separator of the answer cannot be answered unambiguously.
        if (!CarriedInALine(phrase) || !CarriedInALine(translation))
            continue;
        // The finished line is stored, for example "Haus=house\n", so answering only has to append
        // it. It must be built before phrase is moved into the map.
        std::string line = phrase + "=" + translation + "\n";
        content.translations[PairKey(translations.Text(0), translations.Text(1))].emplace(
            std::move(phrase), std::move(line));
    }
    Execute(db.get(), "COMMIT");
}

std::shared_ptr<const Catalog::Content> Catalog::Load(const std::string& path)
{
    auto content = std::make_shared<Content>();
    ReadTables(path, *content);

    // Sorted and without duplicates, because InfoAnswer searches the kept answers by binary
    // search. Packs changed in versions 5, 3 and 5 give 3 and 5: the answer kept under 3 lists all
    // three packs, the one under 5 lists two.
    std::vector<int64_t> versions;
    for (const auto& [id, pack] : content->packs)
        versions.push_back(pack.first);
    std::sort(versions.begin(), versions.end());
    versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
    // No version is greater than the maximum, so this answer has an empty id list.
    content->infoNone = MakeInfoAnswer(*content, std::numeric_limits<int64_t>::max());
    if (versions.size() <= kMaxKeptInfoAnswers) {
        // A client below version v and at or above the one before it is sent the packs changed in v or later.
        for (int64_t version : versions) {
            // No client is below the lowest version there is.
            if (version > std::numeric_limits<int64_t>::min())
                content->infoAnswers.emplace_back(version, MakeInfoAnswer(*content, version - 1));
        }
    }
    return content;
}

void Catalog::Reload()
{
    std::string path = dataFolder_ + "/catalog.db";
    // Taken before the load: if the file is replaced meanwhile, the recorded identity is the old
    // one and the watcher loads again. Taken afterwards, it could mark old content as current.
    std::array<int64_t, 5> identity = FileIdentity(path);
    // The slow part runs without the lock, so threads fetching the current content are not held up
    // by it.
    std::shared_ptr<const Content> loaded = Load(path);
    std::lock_guard lock(mutex_);
    fileId_ = identity;
    content_ = std::move(loaded);
    // Stored while the lock is held, so a thread holding the lock sees content and generation that
    // belong together.
    generation_.store(nextGeneration.fetch_add(1), std::memory_order_release);
}

// The cache belongs to the thread and is shared by all catalogs it queries, so a call on another
// catalog replaces it too. Each query should call this once and work on that one snapshot.
const std::shared_ptr<const Catalog::Content>& Catalog::Current() const
{
    struct Cached {
        uint64_t generation = 0;
        std::shared_ptr<const Content> content;
    };
    thread_local Cached cached;
    uint64_t now = generation_.load(std::memory_order_acquire);
    if (cached.generation != now || !cached.content) {
        std::lock_guard lock(mutex_);
        cached.content = content_;
        // Read again under the lock, since a reload may have happened after the first look. The
        // mutex already gives the ordering, so relaxed is enough.
        cached.generation = generation_.load(std::memory_order_relaxed);
    }
    return cached.content;
}

Catalog::Changes Catalog::ChangedSince(int64_t clientVersion) const
{
    const Content& content = *Current();
    Changes changes;
    changes.version = content.version;
    // With first version 3 and packs changed in 3 and 5, a client at 0 is raised to 3 and gets
    // only the pack of version 5.
    int64_t since = std::max(clientVersion, content.firstVersion);
    for (const auto& [id, pack] : content.packs) {
        if (pack.first > since)
            changes.packIds.push_back(id);
    }
    return changes;
}

// Ids come in ascending order from the map: at version 7, packs 12 and 15 give "base|7|12,15", and
// no changed pack gives "base|7|".
std::string Catalog::MakeInfoAnswer(const Content& content, int64_t since)
{
    std::string text = "base|" + std::to_string(content.version) + "|";
    bool first = true;
    for (const auto& [id, pack] : content.packs) {
        if (pack.first <= since)
            continue;
        if (!first)
            text += ",";
        first = false;
        text += std::to_string(id);
    }
    return text;
}

std::string Catalog::InfoAnswer(int64_t clientVersion) const
{
    const Content& content = *Current();
    int64_t since = std::max(clientVersion, content.firstVersion);
    // Packs without kept answers need theirs made now; without packs, the search below ends at
    // infoNone.
    if (content.infoAnswers.empty() && !content.packs.empty())
        return MakeInfoAnswer(content, since);
    // With answers kept for 3 and 5, since 3 finds the one for 5, and since 5 finds none and takes
    // infoNone.
    auto above = std::upper_bound(content.infoAnswers.begin(), content.infoAnswers.end(), since,
        [](int64_t version, const auto& answer) { return version < answer.first; });
    return above == content.infoAnswers.end() ? content.infoNone : above->second;
}

// Two dots are refused anywhere in the name, so "a..b" fails as well.
bool IsPlainFileName(std::string_view name)
{
    return !name.empty() && name.find('/') == std::string_view::npos
        && name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

// An unknown pack and an unacceptable file name both give nullopt. Whether the file exists is not
// checked here.
std::optional<std::string> Catalog::PackPath(int64_t packId) const
{
    const Content& content = *Current();
    auto pack = content.packs.find(packId);
    if (pack == content.packs.end() || !IsPlainFileName(pack->second.second))
        return std::nullopt;
    return dataFolder_ + "/packs/" + pack->second.second;
}

bool Catalog::ServesItem(int64_t itemId) const
{
    const Content& content = *Current();
    if (content.packs.count(itemId) > 0)
        return true;
    // An app keeps one favourites list per learned language, the one below 100000.
    if (itemId >= 100000 || !platform::IsFavouritesItem(itemId))
        return false;
    // The last two digits stand for the language, in pack ids too: a favourites item ending in 07
    // matches pack 1207.
    const int64_t language = itemId % 100;
    return std::any_of(content.packs.begin(), content.packs.end(),
        [language](const auto& pack) { return pack.first % 100 == language; });
}

void Catalog::AppendTranslations(
    std::string_view learned, std::string_view native, std::string_view phrases, std::string& answer) const
{
    const Content& content = *Current();
    // Language codes are short: the key rarely needs more than the string's own room.
    auto pair = content.translations.find(PairKey(learned, native));
    if (pair == content.translations.end())
        return;
    // Each phrase once: a repeated phrase finds the same line again.
    std::vector<const std::string*> lines;
    std::unordered_set<const std::string*> given;
    // Comparing with those already given is cheaper than a set up to a level's worth of phrases.
    constexpr size_t kScanned = 64;
    // Runs up to and including the end, so "a,b" yields pieces at 0 and 2 and stops at 4. Empty
    // pieces find nothing, because loading drops empty phrases.
    for (size_t start = 0; start <= phrases.size();) {
        size_t comma = phrases.find(',', start);
        if (comma == std::string_view::npos)
            comma = phrases.size();
        auto line = pair->second.find(phrases.substr(start, comma - start));
        start = comma + 1;
        if (line == pair->second.end())
            continue;
        // A stored phrase has exactly one line in the snapshot, so comparing addresses is enough
        // to recognise a repeat.
        const std::string* text = &line->second;
        bool repeated;
        if (lines.size() < kScanned) {
            repeated = std::find(lines.begin(), lines.end(), text) != lines.end();
        } else {
            // Filled once, when 64 lines have been given; from then on insert itself reports a
            // repeat.
            if (given.empty())
                given.insert(lines.begin(), lines.end());
            repeated = !given.insert(text).second;
        }
        if (repeated)
            continue;
        lines.push_back(text);
        answer += *text;
    }
}

} // namespace wordvane::service
