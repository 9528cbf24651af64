/*
 * Serves the pack list and phrase translations from an in-memory copy of catalog.db, and swaps in
 * a new copy when the file changes. A watcher thread compares the file's identity with that of the
 * last load and calls Reload, which publishes a fresh Content under mutex_ with a new generation
 * number. Readers go through Current, which keeps a copy of the pointer per thread and takes the
 * lock only when the generation has moved. A published Content is not modified, so a reader can go
 * on using the one it holds during a reload.
 */
#include "catalog.h"
#include "sqlite_db.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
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

// The newlines keep the parts apart: without them "a" with "bc" and "ab" with "c" would give the
// same key. They are the 2 added to the reserved size.
std::string TranslationKey(std::string_view learned, std::string_view native, std::string_view phrase)
{
    std::string key;
    key.reserve(learned.size() + native.size() + phrase.size() + 2);
    key.append(learned).append(1, '\n').append(native).append(1, '\n').append(phrase);
    return key;
}

std::optional<int64_t> ParseInteger(const std::string& text)
{
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12" reads as 12, while "12a", " 12", an empty text and a
    // value beyond 64 bits give null.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::array<int64_t, 5> FileIdentity(const std::string& path)
{
    struct stat info { };
    // A missing file is all zeros, which equals itself, so the watcher does not reload on every
    // round while the file is absent.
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
    // Loaded before the watcher starts, so content_ is set by the time anyone can call Current.
    Reload();
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The folder is watched rather than the file, so a catalog.db that is created later or moved
    // into place is noticed too.
    if (inotify_ >= 0
        && inotify_add_watch(inotify_, dataFolder_.c_str(),
               IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE)
            < 0) {
        ::close(inotify_);
        inotify_ = -1;
    }
    // The pipe is the only way to stop the thread, so without it none is started.
    if (::pipe2(stopPipe_, O_CLOEXEC) == 0)
        watcher_ = std::thread([this] { Watch(); });
}

Catalog::~Catalog()
{
    if (watcher_.joinable()) {
        char stop = 0;
        ssize_t ignored = ::write(stopPipe_[1], &stop, 1);
        (void)ignored;
        // The thread polls these descriptors, so it must have ended before they are closed.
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
        // Without inotify only the stop pipe is polled, and the timeout alone drives the
        // comparison below.
        int ready = ::poll(waits, inotify_ >= 0 ? 2 : 1, kRecheckMilliseconds);
        if (ready > 0 && (waits[0].revents & POLLIN))
            return;
        if (ready > 0 && (waits[1].revents & POLLIN)) {
            alignas(inotify_event) char events[4096];
            // Unread events would make the next poll return at once. Their content does not
            // matter, as the identity decides, and the non-blocking descriptor ends the loop once
            // it is empty.
            while (::read(inotify_, events, sizeof events) > 0) {
            }
        }
        std::array<int64_t, 5> identity = FileIdentity(dataFolder_ + "/catalog.db");
        bool changed;
        {
            std::lock_guard lock(mutex_);
            // Only the comparison is done under the lock; Reload takes mutex_ itself, so this
            // scope must end first.
            changed = identity != fileId_;
        }
        if (changed)
            Reload();
    }
}

std::shared_ptr<const Catalog::Content> Catalog::Load(const std::string& path)
{
    auto content = std::make_shared<Content>();
    struct stat info { };
    // A file that is missing or does not open gives an empty Content, not null, so readers need no
    // null check.
    if (::stat(path.c_str(), &info) != 0)
        return content;
    std::string error;
    SqlitePtr db = OpenDatabase(path, OpenMode::ReadOnly, &error);
    if (!db)
        return content;
    // One read transaction, so a builder writing meanwhile is seen entirely or not at all.
    Execute(db.get(), "BEGIN");
    Statement meta(db.get(), "SELECT key, value FROM meta WHERE key IN ('version', 'first_version')");
    while (meta.Step()) {
        std::optional<int64_t> value = ParseInteger(meta.Text(1));
        if (!value)
            continue;
        (meta.Text(0) == "version" ? content->version : content->firstVersion) = *value;
    }
    Statement packs(db.get(), "SELECT id, changed_version, file FROM packs");
    while (packs.Step())
        content->packs[packs.Int(0)] = {packs.Int(1), packs.Text(2)};
    Statement translations(db.get(), "SELECT learned, native, phrase, translation FROM translations");
    while (translations.Step()) {
        content->translations.emplace(
            TranslationKey(translations.Text(0), translations.Text(1), translations.Text(2)),
            translations.Text(3));
    }
    Execute(db.get(), "COMMIT");
    return content;
}

void Catalog::Reload()
{
    std::string path = dataFolder_ + "/catalog.db";
    // Read before loading: if the file changes in between, the older identity is kept and the
    // watcher's next comparison reloads. The other order could record the new identity for old
    // content.
    std::array<int64_t, 5> identity = FileIdentity(path);
    // Loading happens outside the lock, so readers keep getting the previous content meanwhile.
    std::shared_ptr<const Content> loaded = Load(path);
    std::lock_guard lock(mutex_);
    fileId_ = identity;
    content_ = std::move(loaded);
    generation_.store(nextGeneration.fetch_add(1), std::memory_order_release);
}

std::shared_ptr<const Catalog::Content> Catalog::Current() const
{
    struct Cached {
        uint64_t generation = 0;
        std::shared_ptr<const Content> content;
    };
    // One slot per thread, shared by all catalogs, so a thread alternating between two refreshes
    // it at each switch. The slot also keeps an old Content alive until the thread calls again.
    thread_local Cached cached;
    uint64_t now = generation_.load(std::memory_order_acquire);
    if (cached.generation != now || !cached.content) {
        std::lock_guard lock(mutex_);
        cached.content = content_;
        // Read again under the lock, so that the number belongs to the content just copied even if
        // a reload came after the first read.
        cached.generation = generation_.load(std::memory_order_relaxed);
    }
    return cached.content;
}

Catalog::Changes Catalog::ChangedSince(int64_t clientVersion) const
{
    std::shared_ptr<const Content> content = Current();
    Changes changes;
    changes.version = content->version;
    // A client older than firstVersion is treated as being at it. With firstVersion 5 and a client
    // at 3, a pack changed in 5 is left out and one changed in 6 is listed.
    int64_t since = std::max(clientVersion, content->firstVersion);
    for (const auto& [id, pack] : content->packs) {
        if (pack.first > since)
            changes.packIds.push_back(id);
    }
    return changes;
}

bool IsPlainFileName(std::string_view name)
{
    // Any ".." is refused, even inside a name such as "a..b".
    return !name.empty() && name.find('/') == std::string_view::npos
        && name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> Catalog::PackPath(int64_t packId) const
{
    std::shared_ptr<const Content> content = Current();
    auto pack = content->packs.find(packId);
    // An unknown id and a refused file name look the same to the caller. Whether the file exists
    // is not checked here.
    if (pack == content->packs.end() || !IsPlainFileName(pack->second.second))
        return std::nullopt;
    return dataFolder_ + "/packs/" + pack->second.second;
}

std::vector<std::pair<std::string, std::string>> Catalog::Translate(
    std::string_view learned, std::string_view native, const std::vector<std::string>& phrases) const
{
    std::vector<std::pair<std::string, std::string>> found;
    std::shared_ptr<const Content> content = Current();
    std::unordered_set<std::string_view> asked;
    for (const std::string& phrase : phrases) {
        // A repeated phrase is answered once, at its first place, and one without a translation is
        // left out, so the result can be shorter than phrases and must be matched by text, not by
        // position.
        if (!asked.insert(phrase).second)
            continue;
        auto translation = content->translations.find(TranslationKey(learned, native, phrase));
        if (translation != content->translations.end())
            found.emplace_back(phrase, translation->second);
    }
    return found;
}

} // namespace wordvane::service
