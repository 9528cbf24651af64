// The SQLite account database: one connection per concurrent caller (WAL lets readers run beside
// the one writer), each with its prepared statements kept, so a request neither waits for another
// request's query nor prepares SQL again. Writers are serialised by SQLite's own lock.

#include "account_database.h"
#include "connection_pool.h"
#include "sqlite_db.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace wordvane::service {

namespace {

// Each entry upgrades the schema by one version; PRAGMA user_version records how far a file got.
// The first one is written so that files made before versions were counted pass through it.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY, login TEXT NOT NULL UNIQUE, token_hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS account_apps(account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    app TEXT NOT NULL, PRIMARY KEY(account, app));
CREATE TABLE IF NOT EXISTS items(account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    item INTEGER NOT NULL, iter INTEGER NOT NULL, payload BLOB NOT NULL, PRIMARY KEY(account, item));
)sql",
    // A state read is the account's "item=counter" pairs joined: each pair is kept as text beside
    // its item and read from an index alone, so a read neither formats numbers nor visits the rows
    // that carry the payloads.
    R"sql(
ALTER TABLE items ADD COLUMN pair TEXT NOT NULL DEFAULT '';
UPDATE items SET pair = item || '=' || iter;
CREATE INDEX items_pairs ON items(account, item, pair);
)sql",
};

constexpr const char* kFindAccount
    = "SELECT id, token_hash, EXISTS(SELECT 1 FROM account_apps WHERE account = accounts.id AND app = ?2) "
      "FROM accounts WHERE login = ?1";
// The same with the account's item counters as one text, read from the index of pairs alone (whose
// order is item order, as the app needs none)...
constexpr const char* kFindAccountCounters
    = "SELECT id, token_hash, EXISTS(SELECT 1 FROM account_apps WHERE account = accounts.id AND app = ?2), "
      "(SELECT group_concat(pair, '&') FROM items INDEXED BY items_pairs WHERE account = accounts.id) "
      "FROM accounts WHERE login = ?1";
// ...or with one item's payload, NULL when it is not stored (a stored one never is NULL).
constexpr const char* kFindAccountItem
    = "SELECT accounts.id, accounts.token_hash, "
      "EXISTS(SELECT 1 FROM account_apps WHERE account = accounts.id AND app = ?2), items.payload "
      "FROM accounts LEFT JOIN items ON items.account = accounts.id AND items.item = ?3 "
      "WHERE accounts.login = ?1";
constexpr const char* kInsertAccount = "INSERT INTO accounts(login, token_hash) VALUES(?1, ?2)";
constexpr const char* kUpdateToken = "UPDATE accounts SET token_hash = ?2 WHERE login = ?1";
constexpr const char* kDeleteAccount = "DELETE FROM accounts WHERE login = ?1";
constexpr const char* kHasApp = "SELECT 1 FROM account_apps WHERE account = ?1 AND app = ?2";
constexpr const char* kAddApp = "INSERT OR IGNORE INTO account_apps(account, app) VALUES(?1, ?2)";
constexpr const char* kItemCounters = "SELECT item, iter FROM items WHERE account = ?1 ORDER BY item";
constexpr const char* kLoadItem = "SELECT payload FROM items WHERE account = ?1 AND item = ?2";
constexpr const char* kItemCounter = "SELECT iter FROM items WHERE account = ?1 AND item = ?2";
// One statement decides and writes, so two savers can never both win nor the lower counter last.
// The pair is written from the same bound numbers as the item and its counter.
constexpr const char* kSaveItem
    = "INSERT INTO items(account, item, iter, payload, pair) SELECT ?1, ?2, ?3, ?4, ?2 || '=' || ?3 "
      "WHERE (SELECT coalesce(sum(length(payload)), 0) FROM items WHERE account = ?1 AND item <> ?2) "
      "+ length(?4) <= ?5 "
      "ON CONFLICT(account, item) DO UPDATE SET iter = excluded.iter, payload = excluded.payload, pair = excluded.pair "
      "WHERE excluded.iter > items.iter";

// The same with the device's credentials and the app checked in the same statement.
constexpr const char* kSaveItemAs
    = "INSERT INTO items(account, item, iter, payload, pair) SELECT ?1, ?2, ?3, ?4, ?2 || '=' || ?3 "
      "WHERE EXISTS(SELECT 1 FROM accounts WHERE id = ?1 AND token_hash = ?6) "
      "AND EXISTS(SELECT 1 FROM account_apps WHERE account = ?1 AND app = ?7) "
      "AND (SELECT coalesce(sum(length(payload)), 0) FROM items WHERE account = ?1 AND item <> ?2) "
      "+ length(?4) <= ?5 "
      "ON CONFLICT(account, item) DO UPDATE SET iter = excluded.iter, payload = excluded.payload, pair = excluded.pair "
      "WHERE excluded.iter > items.iter";
// Why such a save stored nothing.
constexpr const char* kSaveRefusal
    = "SELECT EXISTS(SELECT 1 FROM accounts WHERE id = ?1 AND token_hash = ?2), "
      "EXISTS(SELECT 1 FROM account_apps WHERE account = ?1 AND app = ?3), "
      "(SELECT iter FROM items WHERE account = ?1 AND item = ?4)";

struct Connection {
    // Declared before the statements, so it is destroyed after them: they are finalized while the
    // connection is still open.
    SqlitePtr db;
    // The key is the address of the SQL, not its text. Pass the constants of this file, never a
    // string built at run time, whose address could later hold other SQL.
    std::unordered_map<const char*, std::unique_ptr<Statement>> statements;

    // Prepares the SQL on its first use on this connection and afterwards hands out the same
    // statement, cleared of its old bindings. The reference stays good when the map grows, because
    // the map holds pointers; SaveItem relies on this when it uses two statements in turn.
    Statement& Use(const char* sql)
    {
        std::unique_ptr<Statement>& statement = statements[sql];
        if (!statement)
            statement = std::make_unique<Statement>(db.get(), sql);
        statement->Reset();
        return *statement;
    }
};

// Creates the file owner-only before SQLite opens it; SQLite gives its -wal and -shm files the
// same mode. A file left readable by others from before is narrowed.
bool PrepareOwnerOnlyFile(const std::string& path, std::string* error)
{
    // The mode counts only when the file is created, and without O_TRUNC an existing database
    // keeps its contents.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = "cannot create " + path;
        return false;
    }
    struct stat info { };
    // A mode of 0644 leaves 044 after the mask and is narrowed, while 0600 leaves 0 and is not
    // touched. Only the owner may change a mode, so a file of another user is left as it is.
    if (::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0 && info.st_uid == ::geteuid())
        ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

class SqliteAccountDatabase final : public AccountDatabase {
public:
    explicit SqliteAccountDatabase(std::string path)
        : path_(std::move(path))
    {
    }

    // Brings the schema up to date in a single transaction, so the tables and the version number
    // change together: a failed step rolls back and leaves the file at the version it had.
    bool Migrate(std::string* error)
    {
        Lease lease = Acquire(error);
        if (!lease)
            return false;
        sqlite3* db = lease->db.get();
        // IMMEDIATE takes the write lock first, so two processes starting at once migrate in turn.
        if (!Execute(db, "BEGIN IMMEDIATE", error))
            return false;
        Statement version(db, "PRAGMA user_version");
        int64_t current = version.Step() ? version.Int(0) : 0;
        // A statement that returned a row stays active until it is reset, so the read is ended
        // before the schema steps and the COMMIT.
        version.Reset();
        constexpr int64_t kLatest = static_cast<int64_t>(std::size(kMigrations));
        // The stored version is also the index of the first entry still to run. With one entry, a
        // new file at 0 runs entry 0, and a file at 1 runs nothing. A higher number also runs
        // nothing and is not lowered.
        for (int64_t next = current; next < kLatest; ++next) {
            if (!Execute(db, kMigrations[next], error)) {
                Execute(db, "ROLLBACK");
                return false;
            }
        }
        if (current < kLatest
            && !Execute(db, ("PRAGMA user_version = " + std::to_string(kLatest)).c_str(), error)) {
            Execute(db, "ROLLBACK");
            return false;
        }
        // Reached with nothing to migrate as well, since the write lock taken above must be
        // released.
        return Execute(db, "COMMIT", error);
    }

    Lookup FindAccount(std::string_view login, std::string_view applicationId, Account& account, Also also) override
    {
        Lease lease = Acquire();
        if (!lease)
            return Lookup::Failed;
        const char* sql = also.kind == Also::Kind::Counters ? kFindAccountCounters
            : also.kind == Also::Kind::Item                 ? kFindAccountItem
                                                            : kFindAccount;
        Statement& query = lease->Use(sql);
        query.Bind(1, login).Bind(2, applicationId);
        if (also.kind == Also::Kind::Item)
            query.Bind(3, also.item);
        StepResult step = query.StepChecked();
        if (step == StepResult::Failed)
            return Lookup::Failed;
        if (step == StepResult::Done)
            return Lookup::Missing;
        account.id = query.Int(0);
        account.tokenHash = query.Text(1);
        account.hasApp = query.Int(2) != 0;
        account.counterList.clear();
        account.itemFound = false;
        account.payload.clear();
        if (also.kind == Also::Kind::Item && !query.IsNull(3)) {
            account.itemFound = true;
            account.payload = query.BlobText(3);
        }
        if (also.kind == Also::Kind::Counters && !query.IsNull(3)) {
            account.counterList = query.Text(3);
            if (!IsCounterList(account.counterList))
                return Lookup::Failed;
        }
        return Lookup::Found;
    }

    Change InsertAccount(std::string_view login, std::string_view tokenHash) override
    {
        Lease lease = Acquire();
        if (!lease)
            return Change::Failed;
        Statement& insert = lease->Use(kInsertAccount);
        insert.Bind(1, login).Bind(2, tokenHash);
        if (!RunWrite(insert))
            return sqlite3_extended_errcode(lease->db.get()) == SQLITE_CONSTRAINT_UNIQUE ? Change::Exists
                                                                                       : Change::Failed;
        return Change::Done;
    }

    Change UpdateTokenHash(std::string_view login, std::string_view tokenHash) override
    {
        return ChangeByLogin(kUpdateToken, login, tokenHash);
    }

    // The account's apps and items go with it through ON DELETE CASCADE, which works only because
    // Open turns foreign keys on.
    Change DeleteAccount(std::string_view login) override { return ChangeByLogin(kDeleteAccount, login, {}); }

    // An empty optional means the query failed; false means it ran and found no such pair.
    std::optional<bool> HasApp(int64_t account, std::string_view applicationId) override
    {
        Lease lease = Acquire();
        if (!lease)
            return std::nullopt;
        Statement& query = lease->Use(kHasApp);
        query.Bind(1, account).Bind(2, applicationId);
        StepResult step = query.StepChecked();
        if (step == StepResult::Failed)
            return std::nullopt;
        return step == StepResult::Row;
    }

    bool AddApp(int64_t account, std::string_view applicationId) override
    {
        Lease lease = Acquire();
        if (!lease)
            return false;
        Statement& insert = lease->Use(kAddApp);
        insert.Bind(1, account).Bind(2, applicationId);
        return RunWrite(insert);
    }

    // All or nothing: an error halfway drops the rows read so far, so a caller never takes a
    // partial list for the whole. An account without items gives an empty list.
    std::optional<std::vector<std::pair<int64_t, int64_t>>> ItemCounters(int64_t account) override
    {
        Lease lease = Acquire();
        if (!lease)
            return std::nullopt;
        Statement& query = lease->Use(kItemCounters);
        query.Bind(1, account);
        std::vector<std::pair<int64_t, int64_t>> counters;
        for (;;) {
            StepResult step = query.StepChecked();
            if (step == StepResult::Failed)
                return std::nullopt;
            if (step == StepResult::Done)
                return counters;
            counters.emplace_back(query.Int(0), query.Int(1));
        }
    }

    Load LoadItem(int64_t account, int64_t item, std::string& payload) override
    {
        Lease lease = Acquire();
        if (!lease)
            return Load::Failed;
        Statement& query = lease->Use(kLoadItem);
        query.Bind(1, account).Bind(2, item);
        StepResult step = query.StepChecked();
        if (step == StepResult::Failed)
            return Load::Failed;
        if (step == StepResult::Done)
            return Load::Missing;
        payload = query.BlobText(0);
        return Load::Found;
    }

    Save SaveItem(int64_t account, int64_t item, int64_t counter, std::string_view payload,
        int64_t quotaBytes) override
    {
        Lease lease = Acquire();
        if (!lease)
            return Save::Failed;
        Statement& upsert = lease->Use(kSaveItem);
        upsert.Bind(1, account).Bind(2, item).Bind(3, counter).BindBlob(4, payload.data(), payload.size());
        upsert.Bind(5, quotaBytes);
        if (!RunWrite(upsert))
            return Save::Failed;
        if (sqlite3_changes(lease->db.get()) == 1)
            return Save::Saved;
        // Refused: only the reason is left to find out.
        Statement& stored = lease->Use(kItemCounter);
        stored.Bind(1, account).Bind(2, item);
        StepResult step = stored.StepChecked();
        if (step == StepResult::Failed)
            return Save::Failed;
        return Refusal(step == StepResult::Row ? std::optional<int64_t>(stored.Int(0)) : std::nullopt, counter);
    }

    VerifiedSave SaveItemAs(int64_t account, std::string_view tokenHash, std::string_view applicationId,
        int64_t item, int64_t counter, std::string_view payload, int64_t quotaBytes) override
    {
        Lease lease = Acquire();
        VerifiedSave outcome;
        if (!lease)
            return outcome;
        Statement& upsert = lease->Use(kSaveItemAs);
        upsert.Bind(1, account).Bind(2, item).Bind(3, counter).BindBlob(4, payload.data(), payload.size());
        upsert.Bind(5, quotaBytes).Bind(6, tokenHash).Bind(7, applicationId);
        if (!RunWrite(upsert))
            return outcome;
        if (sqlite3_changes(lease->db.get()) == 1)
            return {VerifiedSave::Credentials::Matched, true, Save::Saved};
        Statement& reason = lease->Use(kSaveRefusal);
        reason.Bind(1, account).Bind(2, tokenHash).Bind(3, applicationId).Bind(4, item);
        if (reason.StepChecked() != StepResult::Row)
            return outcome;
        return VerifiedRefusal(reason.Int(0) != 0, reason.Int(1) != 0,
            reason.IsNull(2) ? std::nullopt : std::optional<int64_t>(reason.Int(2)), counter);
    }

    bool Ping() override
    {
        Lease lease = Acquire();
        if (!lease)
            return false;
        // The count gives one row even for an empty schema, so anything but a row means the
        // database could not be read.
        Statement& query = lease->Use("SELECT count(*) FROM sqlite_master");
        return query.StepChecked() == StepResult::Row;
    }

private:
    using Lease = ConnectionPool<Connection>::Lease;

    // Each commit waits for the disk; writers of this process take turns here rather than in
    // SQLite's busy handler, which lets a writer lose the race again and again until its timeout.
    static bool RunWrite(Statement& statement)
    {
        static std::mutex writes;
        std::lock_guard lock(writes);
        return statement.Run();
    }

    Lease Acquire(std::string* error = nullptr) { return pool_.Acquire(error); }

    std::unique_ptr<Connection> Open(std::string* error) const
    {
        auto connection = std::make_unique<Connection>();
        connection->db = OpenDatabase(path_, OpenMode::ReadWriteCreate, error);
        if (!connection->db
            || !Execute(connection->db.get(), "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;"
                                               // An acknowledged save survives a power cut: each commit waits for its
                                               // write-ahead log to reach the disk.
                                               "PRAGMA synchronous = FULL;"
                                               // Every worker's connection reads the same pages:
                                               // mapped, they are shared and need no read call.
                                               "PRAGMA mmap_size = 1073741824;",
                error))
            return nullptr;
        return connection;
    }

    // Cached statements are reset at once, so none holds a read snapshot while idle.
    static bool Keep(Connection& connection)
    {
        for (auto& [sql, statement] : connection.statements)
            statement->Reset();
        return true;
    }

    Change ChangeByLogin(const char* sql, std::string_view login, std::string_view value)
    {
        Lease lease = Acquire();
        if (!lease)
            return Change::Failed;
        Statement& statement = lease->Use(sql);
        statement.Bind(1, login);
        if (!value.empty())
            statement.Bind(2, value);
        if (!RunWrite(statement))
            return Change::Failed;
        return sqlite3_changes(lease->db.get()) == 1 ? Change::Done : Change::Missing;
    }

    std::string path_;
    // Comes after path_, which Open reads. The callback keeps this object's address, so the object
    // must stay where it was built.
    ConnectionPool<Connection> pool_ {0, [this](std::string* error) { return Open(error); }, Keep};
};

} // namespace

// The order matters: the file gets its mode before SQLite first opens it, and the database is
// handed out only with its schema complete.
std::unique_ptr<AccountDatabase> OpenSqliteAccountDatabase(const std::string& path, std::string* error)
{
    if (!PrepareOwnerOnlyFile(path, error))
        return nullptr;
    auto database = std::make_unique<SqliteAccountDatabase>(path);
    if (!database->Migrate(error))
        return nullptr;
    return database;
}

bool IsPostgresLocation(std::string_view location)
{
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

// Whatever lacks a Postgres prefix is taken as a file path.
std::unique_ptr<AccountDatabase> OpenAccountDatabase(const std::string& location, std::string* error)
{
    if (IsPostgresLocation(location))
        return OpenPostgresAccountDatabase(location, error);
    return OpenSqliteAccountDatabase(location, error);
}

} // namespace wordvane::service
