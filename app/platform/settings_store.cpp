#include "platform/settings_store.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sqlite3.h>
#include <system_error>

// The store is one SQLite table. A key's value column keeps the SQLite type it was written with
// (the column has no declared type), so an integer and a string never read as each other.

namespace wordvane::platform {
namespace {

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

enum class OpenOutcome { Ok, Damaged, Failed };

bool IsDamageCode(int code)
{
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Statement Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return Statement(raw);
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
    explicit SqliteSettingsStore(Database db)
        : db_(std::move(db))
    {
        get_ = Prepare(db_.get(), "SELECT value FROM settings WHERE key = ?1");
        set_ = Prepare(db_.get(),
            "INSERT INTO settings(key, value) VALUES(?1, ?2) "
            "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        delete_ = Prepare(db_.get(), "DELETE FROM settings WHERE key = ?1");
        all_ = Prepare(db_.get(), "SELECT key, value FROM settings ORDER BY key");
    }

    bool Ready() const { return get_ && set_ && delete_ && all_; }

    int32_t GetInt(std::string_view key, int32_t def) const override
    {
        Lookup lookup(get_.get(), key);
        if (!lookup.found || sqlite3_column_type(get_.get(), 0) != SQLITE_INTEGER)
            return def;
        return static_cast<int32_t>(sqlite3_column_int64(get_.get(), 0));
    }

    std::string GetString(std::string_view key, std::string_view def) const override
    {
        Lookup lookup(get_.get(), key);
        if (!lookup.found || sqlite3_column_type(get_.get(), 0) != SQLITE_TEXT)
            return std::string(def);
        return ColumnText(get_.get(), 0);
    }

    bool HasKey(std::string_view key) const override
    {
        Lookup lookup(get_.get(), key);
        return lookup.found;
    }

    void SetInt(std::string_view key, int32_t value) override
    {
        BindKey(set_.get(), key);
        sqlite3_bind_int64(set_.get(), 2, value);
        Finish(set_.get(), "write", key);
    }

    void SetString(std::string_view key, std::string_view value) override
    {
        BindKey(set_.get(), key);
        sqlite3_bind_text64(set_.get(), 2, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        Finish(set_.get(), "write", key);
    }

    void DeleteKey(std::string_view key) override
    {
        BindKey(delete_.get(), key);
        Finish(delete_.get(), "delete", key);
    }

    std::vector<std::pair<std::string, Value>> All() const override
    {
        std::vector<std::pair<std::string, Value>> result;
        sqlite3_stmt* statement = all_.get();
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string key = ColumnText(statement, 0);
            if (sqlite3_column_type(statement, 1) == SQLITE_INTEGER)
                result.emplace_back(std::move(key), static_cast<int32_t>(sqlite3_column_int64(statement, 1)));
            else
                result.emplace_back(std::move(key), ColumnText(statement, 1));
        }
        sqlite3_reset(statement);
        return result;
    }

private:
    // Steps a bound lookup once and resets it when it goes out of scope.
    struct Lookup {
        Lookup(sqlite3_stmt* statement, std::string_view key)
            : statement(statement)
        {
            BindKey(statement, key);
            found = sqlite3_step(statement) == SQLITE_ROW;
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
        sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    static std::string ColumnText(sqlite3_stmt* statement, int column)
    {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        int size = sqlite3_column_bytes(statement, column);
        return text ? std::string(text, static_cast<size_t>(size)) : std::string();
    }

    void Finish(sqlite3_stmt* statement, const char* what, std::string_view key)
    {
        int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "wordvane: settings store: could not %s key \"%.*s\": %s\n", what,
                static_cast<int>(key.size()), key.data(), sqlite3_errmsg(db_.get()));
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }

    Database db_;
    Statement get_;
    Statement set_;
    Statement delete_;
    Statement all_;
};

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

    // WAL with full sync: every single write is committed to disk before it returns.
    std::string check;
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
    rc = RunFixed(db.get(), "PRAGMA quick_check", &check);
    if (rc != SQLITE_OK || check != "ok") {
        error = rc != SQLITE_OK ? sqlite3_errmsg(db.get()) : check;
        return (rc == SQLITE_OK || IsDamageCode(rc)) ? OpenOutcome::Damaged : OpenOutcome::Failed;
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
    for (int attempt = 1; fs::exists(candidate, ec) || fs::exists(candidate + "-wal", ec); ++attempt)
        candidate = base + "-" + std::to_string(attempt);
    fs::rename(path, candidate, ec);
    if (ec)
        return false;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::error_code sidecar;
        if (fs::exists(path + suffix, sidecar))
            fs::rename(path + suffix, candidate + suffix, sidecar);
    }
    movedTo = candidate;
    return true;
}

std::unique_ptr<SettingsStore> MakeStore(Database db)
{
    auto store = std::make_unique<SqliteSettingsStore>(std::move(db));
    if (!store->Ready())
        return nullptr;
    return store;
}

} // namespace

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);

    Database db;
    std::string error;
    OpenOutcome outcome = OpenDatabase(path, db, error);
    if (outcome == OpenOutcome::Damaged) {
        std::string movedTo;
        if (MoveAside(path, movedTo)) {
            std::fprintf(stderr,
                "wordvane: settings store %s is damaged or not a database (%s); "
                "it was moved to %s and a fresh store is used\n",
                path.c_str(), error.c_str(), movedTo.c_str());
            outcome = OpenDatabase(path, db, error);
        } else {
            std::fprintf(stderr,
                "wordvane: settings store %s is damaged or not a database (%s) and could not "
                "be moved aside\n",
                path.c_str(), error.c_str());
        }
    }
    if (outcome == OpenOutcome::Ok) {
        if (auto store = MakeStore(std::move(db)))
            return store;
    }
    // The app must run even without its file: settings then last until the app ends.
    std::fprintf(stderr, "wordvane: settings store %s cannot be used (%s); settings will not be kept\n",
        path.c_str(), error.c_str());
    return OpenInMemory();
}

std::unique_ptr<SettingsStore> SettingsStore::OpenInMemory()
{
    Database db;
    std::string error;
    if (OpenDatabase(":memory:", db, error) != OpenOutcome::Ok) {
        std::fprintf(stderr, "wordvane: no settings store can be created: %s\n", error.c_str());
        return nullptr;
    }
    return MakeStore(std::move(db));
}

} // namespace wordvane::platform
