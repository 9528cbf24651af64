#include "platform/settings_store.h"

#include "platform/files.h"
#include "platform/store_pages.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

// The store is one SQLite table. A key's value column keeps the SQLite type it was written with
// (the column has no declared type), so an integer and a string never read as each other.

namespace wordvane::platform {
namespace {

// sqlite3_close_v2 accepts null and also a handle whose open failed, so both can be held in a
// Database.
struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Damaged means the content is bad and moving the file aside may help. Failed covers everything
// else, such as a locked or unwritable file, where the file must stay where it is.
enum class OpenOutcome { Ok, Damaged, Failed };

// A write waits this long for another process's lock: a quarter of a frame at 60 frames a second.
constexpr int kWriteWaitMs = 4;
// A read, and the last try of queued writes when the store closes, may wait longer: a read cannot
// be put off, and at the end no frame is held up.
constexpr int kLongWaitMs = 2000;

bool IsBusy(int code)
{
    return (code & 0xff) == SQLITE_BUSY;
}

bool IsDamageCode(int code)
{
    // Extended result codes carry the primary code in their low byte. SQLITE_CORRUPT_INDEX is 779,
    // and 779 & 0xff gives 11, which is SQLITE_CORRUPT. Without the mask such codes would count as
    // Failed once OpenDatabase has turned extended codes on.
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Returns null when the SQL does not compile, for example because the table lacks an expected
// column. The persistent flag tells SQLite that the statement will be kept and reused many times.
Statement Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return Statement(raw);
}

std::string ColumnText(sqlite3_stmt* statement, int column)
{
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    int size = sqlite3_column_bytes(statement, column);
    return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

// Runs a fixed statement to its end; returns the SQLite result code of the failure, or SQLITE_OK.
int RunFixed(sqlite3* db, const char* sql, std::string* firstText = nullptr)
{
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement statement(raw);
    if (rc != SQLITE_OK)
        return rc;
    bool first = true;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        // Only the first row's first column is kept, but the loop still steps to the end, so an
        // error in a later row is also returned.
        if (first && firstText) {
            const unsigned char* text = sqlite3_column_text(statement.get(), 0);
            *firstText = text ? reinterpret_cast<const char*>(text) : "";
        }
        first = false;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

class SqliteSettingsStore final : public SettingsStore {
public:
    SqliteSettingsStore(Database db, std::string path, bool lasting)
        : db_(std::move(db))
        , path_(std::move(path))
        , lasting_(lasting)
    {
        get_ = Prepare(db_.get(), "SELECT value FROM settings WHERE key = ?1");
        set_ = Prepare(db_.get(),
            "INSERT INTO settings(key, value) VALUES(?1, ?2) "
            "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        delete_ = Prepare(db_.get(), "DELETE FROM settings WHERE key = ?1");
        all_ = Prepare(db_.get(), "SELECT key, value FROM settings ORDER BY key");
        sqlite3_busy_timeout(db_.get(), kWriteWaitMs);
    }

    ~SqliteSettingsStore() override
    {
        if (!queue_.empty()) {
            sqlite3_busy_timeout(db_.get(), kLongWaitMs);
            if (Flush() != FlushResult::Done)
                std::fprintf(stderr, "wordvane: settings store: %zu writes were not kept\n", queue_.size());
        }
    }

    // A constructor cannot return a failure, so MakeStore asks here whether all four statements
    // compiled before it hands the store out.
    bool Ready() const { return get_ && set_ && delete_ && all_; }

    int32_t GetInt(std::string_view key, int32_t def) const override
    {
        if (const Queued* queued = QueuedValue(key)) {
            const int32_t* number = queued->has_value() ? std::get_if<int32_t>(&**queued) : nullptr;
            return number ? *number : def;
        }
        Lookup lookup(db_.get(), get_.get(), key);
        if (!lookup.found || sqlite3_column_type(get_.get(), 0) != SQLITE_INTEGER)
            return def;
        return static_cast<int32_t>(sqlite3_column_int64(get_.get(), 0));
    }

    std::string GetString(std::string_view key, std::string_view def) const override
    {
        if (const Queued* queued = QueuedValue(key)) {
            const std::string* text = queued->has_value() ? std::get_if<std::string>(&**queued) : nullptr;
            return text ? *text : std::string(def);
        }
        Lookup lookup(db_.get(), get_.get(), key);
        if (!lookup.found || sqlite3_column_type(get_.get(), 0) != SQLITE_TEXT)
            return std::string(def);
        return ColumnText(get_.get(), 0);
    }

    bool HasKey(std::string_view key) const override
    {
        if (const Queued* queued = QueuedValue(key))
            return queued->has_value();
        Lookup lookup(db_.get(), get_.get(), key);
        return lookup.found;
    }

    bool SetInt(std::string_view key, int32_t value) override
    {
        if (Queueing())
            return Queue(key, Value(value));
        BindKey(set_.get(), key);
        sqlite3_bind_int64(set_.get(), 2, value);
        return Finish(set_.get(), "write", key, Value(value));
    }

    bool SetString(std::string_view key, std::string_view value) override
    {
        if (Queueing())
            return Queue(key, Value(std::string(value)));
        BindKey(set_.get(), key);
        sqlite3_bind_text64(set_.get(), 2, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        return Finish(set_.get(), "write", key, Value(std::string(value)));
    }

    bool DeleteKey(std::string_view key) override
    {
        if (Queueing())
            return Queue(key, std::nullopt);
        BindKey(delete_.get(), key);
        return Finish(delete_.get(), "delete", key, std::nullopt);
    }

    bool Pending() const override { return !queue_.empty(); }

    FlushResult Flush() override
    {
        if (queue_.empty())
            return FlushResult::Done;
        if (depth_ > 0)
            return FlushResult::Waiting;
        int rc = RunFixed(db_.get(), "BEGIN IMMEDIATE");
        if (IsBusy(rc))
            return FlushResult::Waiting;
        if (rc != SQLITE_OK)
            return DropQueue();
        for (const auto& [key, value] : queue_) {
            sqlite3_stmt* statement = value ? set_.get() : delete_.get();
            BindKey(statement, key);
            if (value) {
                if (const int32_t* number = std::get_if<int32_t>(&*value))
                    sqlite3_bind_int64(statement, 2, *number);
                else
                    sqlite3_bind_text64(statement, 2, std::get<std::string>(*value).data(),
                        std::get<std::string>(*value).size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            rc = sqlite3_step(statement);
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            if (rc != SQLITE_DONE)
                break;
        }
        if (rc == SQLITE_DONE)
            rc = RunFixed(db_.get(), "COMMIT");
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            EndTransaction("ROLLBACK");
            return IsBusy(rc) ? FlushResult::Waiting : DropQueue();
        }
        queue_.clear();
        written_.clear();
        return FlushResult::Done;
    }

    bool Lasting() const override { return lasting_; }
    const std::string& Path() const override { return path_; }
    const std::string& DamagedCopy() const override { return damagedCopy_; }
    size_t SalvagedKeys() const override { return salvagedKeys_; }

    // Takes over what could still be read from a damaged file, in one transaction.
    void Salvage(const std::string& damagedCopy, const std::map<std::string, Value>& rows)
    {
        damagedCopy_ = damagedCopy;
        SettingsBatch batch(this);
        for (const auto& [key, value] : rows) {
            if (const int32_t* number = std::get_if<int32_t>(&value))
                SetInt(key, *number);
            else
                SetString(key, std::get<std::string>(value));
        }
        salvagedKeys_ = batch.Commit() ? rows.size() : 0;
    }

    bool Begin() override
    {
        if (depth_ == 0) {
            failed_ = false;
            // Behind queued writes, or behind another process's lock, the transaction is queued
            // too: the queue reaches the file in one transaction, so it still lands as a whole.
            const int rc = queue_.empty() ? RunFixed(db_.get(), "BEGIN IMMEDIATE") : SQLITE_BUSY;
            if (IsBusy(rc)) {
                queued_ = true;
                queuedFrom_ = queue_.size();
            } else if (rc != SQLITE_OK) {
                std::fprintf(stderr, "wordvane: settings store: could not begin a transaction: %s\n",
                    sqlite3_errmsg(db_.get()));
                return false;
            }
        }
        ++depth_;
        return true;
    }

    bool Commit() override
    {
        if (depth_ == 0)
            return false;
        if (--depth_ > 0)
            return !failed_;
        if (queued_) {
            queued_ = false;
            if (failed_)
                Unqueue(queuedFrom_);
            return !failed_;
        }
        // Some failures end the transaction inside SQLite already; nothing of it may be kept then.
        if (failed_ || sqlite3_get_autocommit(db_.get())) {
            EndTransaction("ROLLBACK");
            return false;
        }
        if (RunFixed(db_.get(), "COMMIT") != SQLITE_OK) {
            std::fprintf(
                stderr, "wordvane: settings store: could not commit: %s\n", sqlite3_errmsg(db_.get()));
            EndTransaction("ROLLBACK");
            return false;
        }
        return true;
    }

    void Rollback() override
    {
        if (depth_ == 0)
            return;
        failed_ = true;
        if (--depth_ > 0)
            return;
        if (queued_) {
            queued_ = false;
            Unqueue(queuedFrom_);
        } else {
            EndTransaction("ROLLBACK");
        }
    }

    // Changes on this connection fail from here on, so the setters and DeleteKey return false
    // through Finish, while lookups keep working.
    void RefuseWrites() override { RunFixed(db_.get(), "PRAGMA query_only=1"); }

    std::vector<std::pair<std::string, Value>> All() const override
    {
        std::map<std::string, Value> rows;
        sqlite3_stmt* statement = all_.get();
        for (int rc = StepRead(db_.get(), statement); rc == SQLITE_ROW; rc = sqlite3_step(statement)) {
            std::string key = ColumnText(statement, 0);
            if (sqlite3_column_type(statement, 1) == SQLITE_INTEGER)
                rows.emplace(std::move(key), static_cast<int32_t>(sqlite3_column_int64(statement, 1)));
            else
                rows.emplace(std::move(key), ColumnText(statement, 1));
        }
        sqlite3_reset(statement);
        for (const auto& [key, value] : written_) {
            if (value)
                rows[key] = *value;
            else
                rows.erase(key);
        }
        return {rows.begin(), rows.end()};
    }

private:
    using Queued = std::optional<Value>;

    // A read cannot wait for a later frame: when it meets a lock (rare: readers of a WAL file do
    // not wait for its writer), it waits longer once.
    static int StepRead(sqlite3* db, sqlite3_stmt* statement)
    {
        int rc = sqlite3_step(statement);
        if (IsBusy(rc)) {
            sqlite3_reset(statement);
            sqlite3_busy_timeout(db, kLongWaitMs);
            rc = sqlite3_step(statement);
            sqlite3_busy_timeout(db, kWriteWaitMs);
        }
        return rc;
    }

    // Steps a bound lookup once and resets it when it goes out of scope.
    struct Lookup {
        Lookup(sqlite3* db, sqlite3_stmt* statement, std::string_view key)
            : statement(statement)
        {
            BindKey(statement, key);
            found = StepRead(db, statement) == SQLITE_ROW;
        }
        ~Lookup()
        {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
        sqlite3_stmt* statement;
        bool found = false;
    };

    static void BindKey(sqlite3_stmt* statement, std::string_view key)
    {
        // The length is passed because a string_view need not end in a null character.
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away after
        // the bind.
        sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    bool Queueing() const { return queued_ || !queue_.empty(); }

    const Queued* QueuedValue(std::string_view key) const
    {
        auto found = written_.find(key);
        return found == written_.end() ? nullptr : &found->second;
    }

    bool Queue(std::string_view key, Queued value)
    {
        // The rest of a queued transaction that failed is not written at all, as in the file.
        if (queued_ && failed_)
            return false;
        if (queue_.empty())
            std::fprintf(stderr, "wordvane: settings store %s is locked by another program; writes wait\n",
                path_.c_str());
        written_[std::string(key)] = value;
        queue_.emplace_back(std::string(key), std::move(value));
        return true;
    }

    // Forgets the queued writes from `from` on.
    void Unqueue(size_t from)
    {
        queue_.resize(std::min(from, queue_.size()));
        written_.clear();
        for (const auto& [key, value] : queue_)
            written_[key] = value;
    }

    FlushResult DropQueue()
    {
        std::fprintf(stderr, "wordvane: settings store: %zu waiting writes could not be kept: %s\n",
            queue_.size(), sqlite3_errmsg(db_.get()));
        queue_.clear();
        written_.clear();
        return FlushResult::Failed;
    }

    bool Finish(sqlite3_stmt* statement, const char* what, std::string_view key, Queued value)
    {
        // After a failure SQLite may have ended the transaction; later writes of it would then be
        // kept one by one, so the rest of a failed transaction is not written at all.
        if (depth_ > 0 && (failed_ || sqlite3_get_autocommit(db_.get()))) {
            failed_ = true;
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            return false;
        }
        int rc = sqlite3_step(statement);
        if (IsBusy(rc) && depth_ == 0) {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            return Queue(key, std::move(value));
        }
        const bool done = rc == SQLITE_DONE;
        if (!done) {
            std::fprintf(stderr, "wordvane: settings store: could not %s key \"%.*s\": %s\n", what,
                static_cast<int>(key.size()), key.data(), sqlite3_errmsg(db_.get()));
            if (depth_ > 0)
                failed_ = true;
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return done;
    }

    void EndTransaction(const char* sql)
    {
        // Autocommit is on when no transaction is open. SQLite may have ended it by itself after
        // an error, and a ROLLBACK would then be an error of its own.
        if (!sqlite3_get_autocommit(db_.get()))
            RunFixed(db_.get(), sql);
    }

    Database db_;
    std::string path_;
    bool lasting_;
    std::string damagedCopy_;
    size_t salvagedKeys_ = 0;
    int depth_ = 0;
    bool failed_ = false;
    // Writes that wait for another process's lock, in order, and the latest of each key.
    std::vector<std::pair<std::string, Queued>> queue_;
    std::map<std::string, Queued, std::less<>> written_;
    // The open transaction is queued; its writes begin at this entry.
    bool queued_ = false;
    size_t queuedFrom_ = 0;
    Statement get_;
    Statement set_;
    Statement delete_;
    Statement all_;
};

// The table, when there is one, as this store makes it: a text key that is the primary key, and a
// value column without a declared type, so that a value keeps the type it was written with. Any
// other shape (one another program made, or a damaged schema) would fail the store's statements
// or change its values.
bool HasStoreShape(sqlite3* db)
{
    Statement info = Prepare(db, "PRAGMA table_info(settings)");
    if (!info)
        return false;
    int columns = 0;
    bool key = false;
    bool value = false;
    int rc;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        ++columns;
        const std::string name = ColumnText(info.get(), 1);
        const std::string type = ColumnText(info.get(), 2);
        const int primary = sqlite3_column_int(info.get(), 5);
        if (name == "key")
            key = primary == 1 && strcasecmp(type.c_str(), "TEXT") == 0;
        else if (name == "value")
            value = primary == 0 && type.empty();
    }
    // No table yet: a new file, made below.
    return rc == SQLITE_DONE && (columns == 0 || (columns == 2 && key && value));
}

OpenOutcome OpenDatabase(const std::string& path, Database& out, std::string& error)
{
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) {
        error = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return IsDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), 3000);

    // Checked before anything is written, so that a damaged file is kept as it was found.
    std::string check;
    rc = RunFixed(db.get(), "PRAGMA quick_check", &check);
    if (rc != SQLITE_OK || check != "ok") {
        error = rc != SQLITE_OK ? sqlite3_errmsg(db.get()) : check;
        return (rc == SQLITE_OK || IsDamageCode(rc)) ? OpenOutcome::Damaged : OpenOutcome::Failed;
    }
    if (!HasStoreShape(db.get())) {
        error = "its settings table has another shape";
        return OpenOutcome::Damaged;
    }
    // WAL with full sync: every single write is committed to disk before it returns.
    const char* setup[] = {
        "PRAGMA journal_mode=WAL",
        "PRAGMA synchronous=FULL",
        "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
    };
    for (const char* sql : setup) {
        rc = RunFixed(db.get(), sql);
        if (rc != SQLITE_OK) {
            error = sqlite3_errmsg(db.get());
            return IsDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
        }
    }
    out = std::move(db);
    return OpenOutcome::Ok;
}

std::string UtcStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    char buffer[32];
    // The stamp has 16 characters plus the terminator, which fits the buffer. It contains no
    // colons or spaces and sorts by time as plain text.
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
    return buffer;
}

// Moves the damaged file and its journal files aside under one fresh name; never deletes.
bool MoveAside(const std::string& path, std::string& movedTo)
{
    namespace fs = std::filesystem;
    std::string base = path + ".damaged-" + UtcStamp();
    std::string candidate = base;
    std::error_code ec;
    // Two moves within one second share a stamp, so the names go on as base, base-1, base-2 until
    // one is free. The -wal name is tested too, because a leftover journal must not be overwritten
    // or paired with another database.
    for (int attempt = 1; fs::exists(candidate, ec) || fs::exists(candidate + "-wal", ec); ++attempt)
        candidate = base + "-" + std::to_string(attempt);
    fs::rename(path, candidate, ec);
    if (ec)
        return false;
    // The journal files keep their suffixes, so SQLite still finds them beside the moved database,
    // and no old journal stays next to the fresh one. A failure here is ignored, since the main
    // file has already moved.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::error_code sidecar;
        if (fs::exists(path + suffix, sidecar))
            fs::rename(path + suffix, candidate + suffix, sidecar);
    }
    movedTo = candidate;
    return true;
}

std::unique_ptr<SqliteSettingsStore> MakeStore(Database db, std::string path, bool lasting)
{
    auto store = std::make_unique<SqliteSettingsStore>(std::move(db), std::move(path), lasting);
    if (!store->Ready())
        return nullptr;
    return store;
}

// The store holds the account token: its file and the journal files SQLite derives from it (they
// take the file's mode) are the owner's only, also when an older version made them readable.
void MakeOwnerOnly(const std::string& path)
{
    // O_EXCL makes this succeed only for a new file, which is thus never readable by others, not
    // even briefly. An existing file makes it fail and goes on to the loop below.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string file = path + suffix;
        struct stat info { };
        // Only regular files with group or other bits are changed, and the owner's bits stay as
        // they are: 0644 & 077 is 044, so the mode becomes 0644 & 0700, which is 0600.
        if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
            ::chmod(file.c_str(), info.st_mode & 0700);
    }
}

// Opens a file for reading only. Immutable: nothing beside the file (journal, shared memory) is
// made or opened, which is exactly what a folder that refuses writes cannot give, and a damaged
// file kept aside stays as it was found.
Database OpenImmutable(const std::string& path)
{
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK)
        return nullptr;
    // A damaged page is refused where it is read rather than trusted.
    RunFixed(db.get(), "PRAGMA cell_size_check=ON");
    return db;
}

// Far more than a store of every level of every profile holds.
constexpr uintmax_t kMostBytesReadByPage = 512u * 1024 * 1024;

// Rows of the settings table that read as values this store writes, until the first one that
// cannot be read.
void ReadRows(sqlite3* db, const char* sql, std::map<std::string, SettingsStore::Value>& rows)
{
    Statement statement = Prepare(db, sql);
    if (!statement)
        return;
    sqlite3_stmt* row = statement.get();
    while (sqlite3_step(row) == SQLITE_ROW) {
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT)
            continue;
        std::string key = ColumnText(row, 0);
        if (sqlite3_column_type(row, 1) == SQLITE_INTEGER) {
            const sqlite3_int64 number = sqlite3_column_int64(row, 1);
            if (number >= INT32_MIN && number <= INT32_MAX)
                rows.emplace(std::move(key), static_cast<int32_t>(number));
        } else if (sqlite3_column_type(row, 1) == SQLITE_TEXT) {
            rows.emplace(std::move(key), ColumnText(row, 1));
        }
    }
}

// Every row of a store file that still reads. The keys are in order in the file, so a damaged
// page stops a scan from the first key and one from the last key at either side of it.
// Then the pages are read one by one for the rows below a lost page, which SQLite cannot reach.
std::map<std::string, SettingsStore::Value> ReadableRows(const std::string& path)
{
    std::map<std::string, SettingsStore::Value> rows;
    if (Database db = OpenImmutable(path)) {
        ReadRows(db.get(), "SELECT key, value FROM settings", rows);
        ReadRows(db.get(), "SELECT key, value FROM settings ORDER BY key DESC", rows);
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMostBytesReadByPage)
        return rows;
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ForEachStoreCell(file, [&rows](const StoreCell& cell) {
        if (cell.valueIsText)
            rows.emplace(cell.key, cell.text);
        else if (cell.number >= INT32_MIN && cell.number <= INT32_MAX)
            rows.emplace(cell.key, static_cast<int32_t>(cell.number));
    });
    return rows;
}

} // namespace

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::string& path)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        files::CreateFolders(parent.string());

    Database db;
    std::string error;
    MakeOwnerOnly(path);
    OpenOutcome outcome = OpenDatabase(path, db, error);
    std::string damagedCopy;
    if (outcome == OpenOutcome::Damaged) {
        if (MoveAside(path, damagedCopy)) {
            std::fprintf(stderr,
                "wordvane: settings store %s is damaged or not a database (%s); "
                "it was moved to %s and a fresh store is used\n",
                path.c_str(), error.c_str(), damagedCopy.c_str());
            MakeOwnerOnly(path);
            outcome = OpenDatabase(path, db, error);
        } else {
            std::fprintf(stderr,
                "wordvane: settings store %s is damaged or not a database (%s) and could not "
                "be moved aside\n",
                path.c_str(), error.c_str());
        }
    }
    // A file that opened read-only cannot keep anything either.
    if (outcome == OpenOutcome::Ok && sqlite3_db_readonly(db.get(), "main") == 1) {
        error = "the file cannot be written";
        outcome = OpenOutcome::Failed;
    }
    if (outcome == OpenOutcome::Ok) {
        if (auto store = MakeStore(std::move(db), path, true)) {
            if (!damagedCopy.empty()) {
                store->Salvage(damagedCopy, ReadableRows(damagedCopy));
                std::fprintf(stderr, "wordvane: %zu keys of %s were still readable and kept\n",
                    store->SalvagedKeys(), damagedCopy.c_str());
            }
            return store;
        }
    }
    // The app must run even without its file: settings then last until the app ends, and the
    // app tells the learner so.
    std::fprintf(stderr, "wordvane: settings store %s cannot be written (%s); settings will not be kept\n",
        path.c_str(), error.c_str());
    db.reset();
    Database memory;
    if (OpenDatabase(":memory:", memory, error) != OpenOutcome::Ok) {
        std::fprintf(stderr, "wordvane: no settings store can be created: %s\n", error.c_str());
        return nullptr;
    }
    std::unique_ptr<SqliteSettingsStore> store = MakeStore(std::move(memory), path, false);
    // What a store that cannot be written still shows: the values it can read, kept in memory.
    if (store)
        store->Salvage(damagedCopy, ReadableRows(damagedCopy.empty() ? path : damagedCopy));
    return store;
}

std::unique_ptr<SettingsStore> SettingsStore::OpenInMemory()
{
    Database db;
    std::string error;
    if (OpenDatabase(":memory:", db, error) != OpenOutcome::Ok) {
        std::fprintf(stderr, "wordvane: no settings store can be created: %s\n", error.c_str());
        return nullptr;
    }
    return MakeStore(std::move(db), std::string(), false);
}

} // namespace wordvane::platform
