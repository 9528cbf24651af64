// The PostgreSQL account database, for several service nodes on one database. Each node keeps a
// bounded pool of connections with its statements prepared once per connection; the schema is
// migrated under an advisory lock, so nodes starting together upgrade it once, in turn.

#include "account_database.h"
#include "connection_pool.h"

#include <charconv>
#include <libpq-fe.h>

namespace wordvane::service {

namespace {

// Each entry upgrades the schema by one version, recorded in schema_migrations.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE accounts(id BIGSERIAL PRIMARY KEY, login TEXT NOT NULL UNIQUE, token_hash TEXT NOT NULL);
CREATE TABLE account_apps(account BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    app TEXT NOT NULL, PRIMARY KEY(account, app));
CREATE TABLE items(account BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    item BIGINT NOT NULL, iter BIGINT NOT NULL, payload BYTEA NOT NULL, PRIMARY KEY(account, item));
)sql",
};

// Any constant both sides agree on; it only has to differ from other users of the same database.
constexpr const char* kMigrationLock = "SELECT pg_advisory_lock(772637451)";
// The lock belongs to the session, not to a transaction, so COMMIT and ROLLBACK leave it held. It
// has to be released with the same key on the connection that took it; a pooled connection that
// kept it would make the next node's migration wait.
constexpr const char* kMigrationUnlock = "SELECT pg_advisory_unlock(772637451)";

// Each value is used three ways: as the index into kStatements, as the index into
// Connection::prepared, and as the number in the statement's name on the server. kStatementCount
// has to stay last, because it sizes both arrays.
enum StatementId {
    kFindAccount,
    kFindAccountCounters,
    kFindAccountItem,
    kInsertAccount,
    kUpdateToken,
    kDeleteAccount,
    kHasApp,
    kAddApp,
    kItemCounters,
    kLoadItem,
    kItemCounter,
    kSaveItem,
    kSaveItemAs,
    kSaveRefusal,
    kPing,
    kStatementCount
};

// The count must match both the highest $n in the text and the number of parameters the caller
// hands to Run.
struct StatementText {
    const char* sql;
    int parameters;
};

// The order must follow StatementId exactly; the compiler does not notice two swapped entries. In
// the saving statements the quota sum leaves out the row being replaced: with a quota of 1000 and
// 700 bytes in other items, a payload of 300 is stored and one of 301 selects no row. A counter
// equal to the stored one does not update either, so that save also reports zero rows.
constexpr StatementText kStatements[kStatementCount] = {
    {"SELECT id, token_hash, EXISTS(SELECT 1 FROM account_apps WHERE account = accounts.id AND app = $2) "
     "FROM accounts WHERE login = $1",
        2},
    // The same with the account's item counters as one text, in item order...
    {"SELECT id, token_hash, EXISTS(SELECT 1 FROM account_apps WHERE account = accounts.id AND app = $2), "
     "(SELECT string_agg(item::text || '=' || iter::text, '&' ORDER BY item) FROM items "
     "WHERE account = accounts.id) "
     "FROM accounts WHERE login = $1",
        2},
    // ...or with one item's payload, NULL when it is not stored (a stored one never is NULL). Its
    // answer comes in binary form, so the payload needs no unescaping.
    {"SELECT accounts.id, accounts.token_hash, "
     "EXISTS(SELECT 1 FROM account_apps WHERE account = accounts.id AND app = $2), items.payload "
     "FROM accounts LEFT JOIN items ON items.account = accounts.id AND items.item = $3::bigint "
     "WHERE accounts.login = $1",
        3},
    {"INSERT INTO accounts(login, token_hash) VALUES($1, $2)", 2},
    {"UPDATE accounts SET token_hash = $2 WHERE login = $1", 2},
    {"DELETE FROM accounts WHERE login = $1", 1},
    {"SELECT 1 FROM account_apps WHERE account = $1 AND app = $2", 2},
    {"INSERT INTO account_apps(account, app) VALUES($1, $2) ON CONFLICT DO NOTHING", 2},
    {"SELECT item, iter FROM items WHERE account = $1 ORDER BY item", 1},
    {"SELECT payload FROM items WHERE account = $1 AND item = $2", 2},
    {"SELECT iter FROM items WHERE account = $1 AND item = $2", 2},
    // One statement decides and writes: a concurrent saver of the same row waits for its lock and
    // the condition is checked again against the row as committed.
    {"INSERT INTO items(account, item, iter, payload) SELECT $1::bigint, $2::bigint, $3::bigint, $4::bytea "
     "WHERE (SELECT coalesce(sum(octet_length(payload)), 0) FROM items WHERE account = $1 AND item <> $2) "
     "+ octet_length($4::bytea) <= $5::bigint "
     "ON CONFLICT (account, item) DO UPDATE SET iter = EXCLUDED.iter, payload = EXCLUDED.payload "
     "WHERE items.iter < EXCLUDED.iter",
        5},
    // The same with the device's credentials and the app checked in the same statement.
    {"INSERT INTO items(account, item, iter, payload) SELECT $1::bigint, $2::bigint, $3::bigint, $4::bytea "
     "WHERE EXISTS(SELECT 1 FROM accounts WHERE id = $1 AND token_hash = $6) "
     "AND EXISTS(SELECT 1 FROM account_apps WHERE account = $1 AND app = $7) "
     "AND (SELECT coalesce(sum(octet_length(payload)), 0) FROM items WHERE account = $1 AND item <> $2) "
     "+ octet_length($4::bytea) <= $5::bigint "
     "ON CONFLICT (account, item) DO UPDATE SET iter = EXCLUDED.iter, payload = EXCLUDED.payload "
     "WHERE items.iter < EXCLUDED.iter",
        7},
    // Why such a save stored nothing.
    {"SELECT EXISTS(SELECT 1 FROM accounts WHERE id = $1 AND token_hash = $2), "
     "EXISTS(SELECT 1 FROM account_apps WHERE account = $1 AND app = $3), "
     "(SELECT iter FROM items WHERE account = $1 AND item = $4)",
        4},
    {"SELECT 1", 0},
};

// libpq wants PQfinish even for a handle whose connection attempt failed, so Open can put the
// handle here before checking its status.
struct ConnectionCloser {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
// Values read with PQgetvalue point into the result and die with it, so they must be copied out
// before the ResultPtr goes.
struct ResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultClearer>;

// Prepared statements live in the server session, so the flags are kept beside the handle they
// describe: a fresh connection starts with all of them false and prepares its statements again.
struct Connection {
    std::unique_ptr<PGconn, ConnectionCloser> handle;
    bool prepared[kStatementCount] = {};
};

// A parameter in text form, or binary bytes when binary is set.
struct Parameter {
    // Owned here because Run gives libpq pointers into this string.
    std::string text;
    bool binary = false;
};

// The copy also supplies the terminating zero that libpq needs for a text parameter and a
// string_view does not promise.
Parameter Text(std::string_view value)
{
    return {std::string(value), false};
}
// Sent as decimal text; the server converts it to the type it gave the placeholder, which is why
// some statements spell out ::bigint.
Parameter Number(int64_t value)
{
    return {std::to_string(value), false};
}
// For data that may contain zero bytes: a text parameter would end at the first one, while a
// binary one is sent with its full length.
Parameter Bytes(std::string_view value)
{
    return {std::string(value), true};
}

// A null result counts as failure too, since PQresultStatus reports a fatal error for it.
bool Succeeded(const PGresult* result)
{
    ExecStatusType status = PQresultStatus(result);
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
}

// For answers in text form; binary ones need BinaryInteger. The whole field must be a number, so
// "12a" gives nullopt, and so does a NULL column, which libpq presents as an empty string.
std::optional<int64_t> Integer(const PGresult* result, int row, int column)
{
    const char* text = PQgetvalue(result, row, column);
    int length = PQgetlength(result, row, column);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text, text + length, value);
    if (error != std::errc() || end != text + length)
        return std::nullopt;
    return value;
}

// A bigint (8 bytes) or boolean (1 byte) column of an answer in binary form: big-endian, exactly
// its size.
std::optional<int64_t> BinaryInteger(const PGresult* result, int row, int column, int size)
{
    // Unsigned, because a byte such as 0xFF would otherwise be sign-extended and overwrite the
    // higher bytes already gathered in value.
    const auto* bytes = reinterpret_cast<const unsigned char*>(PQgetvalue(result, row, column));
    int length = PQgetlength(result, row, column);
    if (PQgetisnull(result, row, column) || length != size)
        return std::nullopt;
    // Bytes 0 0 0 0 0 0 1 2 build up to 1 * 256 + 2 = 258. The shifting is done unsigned and the
    // cast at the end restores the sign: eight bytes of 0xFF become -1.
    uint64_t value = 0;
    for (int i = 0; i < length; ++i)
        value = value << 8 | bytes[i];
    return static_cast<int64_t>(value);
}

// Each operation holds one lease from start to end, so a follow-up query runs on the same
// connection as the first. Outside Migrate there are no explicit transactions: each statement
// commits by itself, and whatever must be decided atomically has to fit into one statement.
class PostgresAccountDatabase final : public AccountDatabase {
public:
    // The pool's opener captures this, so the object must stay at its address for as long as the
    // pool may open connections.
    PostgresAccountDatabase(std::string url, size_t maxConnections)
        : url_(std::move(url))
        , pool_(maxConnections, [this](std::string* error) { return Open(error); }, Keep)
    {
    }

    // Runs the missing steps in order and returns false at the first that fails, keeping the steps
    // already committed; the next start resumes after them.
    bool Migrate(std::string* error)
    {
        // One lease for the whole migration, because lock and unlock must happen in the same
        // session.
        Lease lease = Acquire(error);
        if (!lease)
            return false;
        PGconn* connection = lease->handle.get();
        // PQexec accepts several statements in one string, which the migration steps depend on;
        // PQexecPrepared takes just one. Null means failure, with the server's message in error.
        auto simple = [&](const char* sql) {
            ResultPtr result(PQexec(connection, sql));
            if (!Succeeded(result.get())) {
                if (error)
                    *error = PQerrorMessage(connection);
                return ResultPtr();
            }
            return result;
        };
        // Blocks while another node is migrating.
        if (!simple(kMigrationLock))
            return false;
        // Wrapped in a lambda so that its early returns still reach the unlock below.
        bool done = [&] {
            if (!simple("CREATE TABLE IF NOT EXISTS schema_migrations(version INTEGER PRIMARY KEY)"))
                return false;
            // Read after the lock is held: a node that had to wait sees the versions the other one
            // recorded and skips them. An empty table gives 0.
            ResultPtr current = simple("SELECT coalesce(max(version), 0) FROM schema_migrations");
            if (!current)
                return false;
            int64_t applied = Integer(current.get(), 0, 0).value_or(0);
            // Version n is made by kMigrations[n - 1]. With one entry, applied 0 runs index 0 and
            // records version 1; applied 1 runs nothing. A recorded step is not run again, so
            // schema changes belong in a new entry at the end, not in an old one.
            for (int64_t next = applied; next < static_cast<int64_t>(std::size(kMigrations)); ++next) {
                // The step and its version row share one transaction, so neither can be committed
                // without the other.
                std::string step = std::string("BEGIN;") + kMigrations[next]
                    + "INSERT INTO schema_migrations VALUES(" + std::to_string(next + 1) + ");COMMIT;";
                if (!simple(step.c_str())) {
                    // After an error PQexec skips the rest of the string, COMMIT included, and the
                    // transaction stays open in a failed state where the server refuses further
                    // commands. Without the rollback the unlock would be refused as well.
                    simple("ROLLBACK");
                    return false;
                }
            }
            return true;
        }();
        simple(kMigrationUnlock);
        return done;
    }

    // Fetches the account, the app flag and the optional extra in one round trip. Missing means
    // the login does not exist; Failed means the answer is unknown. The account's contents count
    // only after Found, as a failure may leave it partly filled.
    Lookup FindAccount(std::string_view login, std::string_view applicationId, Account& account, Also also) override
    {
        Lease lease = Acquire();
        // Cleared before any query, so a reused Account carries no extras over from an earlier
        // lookup.
        account.counterList.clear();
        account.itemFound = false;
        account.payload.clear();
        if (also.kind == Also::Kind::Item) {
            ResultPtr result
                = Run(lease, kFindAccountItem, {Text(login), Text(applicationId), Number(also.item)}, true);
            if (!result)
                return Lookup::Failed;
            if (PQntuples(result.get()) == 0)
                return Lookup::Missing;
            // In binary form the BIGSERIAL id takes eight bytes and the EXISTS flag one; any other
            // size is treated as a failed lookup.
            std::optional<int64_t> id = BinaryInteger(result.get(), 0, 0, 8);
            std::optional<int64_t> hasApp = BinaryInteger(result.get(), 0, 2, 1);
            if (!id || !hasApp || PQgetisnull(result.get(), 0, 1))
                return Lookup::Failed;
            account.id = *id;
            account.tokenHash.assign(
                PQgetvalue(result.get(), 0, 1), static_cast<size_t>(PQgetlength(result.get(), 0, 1)));
            account.hasApp = *hasApp != 0;
            // The LEFT JOIN returns the account's row even without the item. A stored but empty
            // payload is not NULL, so it still sets itemFound.
            if (!PQgetisnull(result.get(), 0, 3)) {
                account.itemFound = true;
                account.payload.assign(
                    PQgetvalue(result.get(), 0, 3), static_cast<size_t>(PQgetlength(result.get(), 0, 3)));
            }
            return Lookup::Found;
        }
        bool counters = also.kind == Also::Kind::Counters;
        // Both statements return the same first three columns, so the reading below serves both;
        // the counters come as a fourth.
        ResultPtr result
            = Run(lease, counters ? kFindAccountCounters : kFindAccount, {Text(login), Text(applicationId)});
        if (!result)
            return Lookup::Failed;
        int rows = PQntuples(result.get());
        if (rows == 0)
            return Lookup::Missing;
        std::optional<int64_t> id = Integer(result.get(), 0, 0);
        if (!id)
            return Lookup::Failed;
        account.id = *id;
        account.tokenHash = PQgetvalue(result.get(), 0, 1);
        // PostgreSQL writes a boolean as "t" or "f" in text form.
        account.hasApp = std::string_view(PQgetvalue(result.get(), 0, 2)) == "t";
        // string_agg over no rows is NULL, so an account without items keeps an empty list. Items
        // 3 and 12 with counters 7 and 1 arrive as "3=7&12=1".
        if (counters && !PQgetisnull(result.get(), 0, 3)) {
            account.counterList.assign(
                PQgetvalue(result.get(), 0, 3), static_cast<size_t>(PQgetlength(result.get(), 0, 3)));
            if (!IsCounterList(account.counterList))
                return Lookup::Failed;
        }
        return Lookup::Found;
    }

    // Leaves the duplicate check to the UNIQUE constraint instead of looking first: of two
    // simultaneous inserts of one login, one gets Done and the other Exists.
    Change InsertAccount(std::string_view login, std::string_view tokenHash) override
    {
        Lease lease = Acquire();
        bool duplicate = false;
        ResultPtr result = Run(lease, kInsertAccount, {Text(login), Text(tokenHash)}, false, &duplicate);
        if (!result)
            return duplicate ? Change::Exists : Change::Failed;
        return Change::Done;
    }

    Change UpdateTokenHash(std::string_view login, std::string_view tokenHash) override
    {
        Lease lease = Acquire();
        return ChangeResult(Run(lease, kUpdateToken, {Text(login), Text(tokenHash)}));
    }

    // The foreign keys cascade, so the account's apps and items go in the same statement.
    Change DeleteAccount(std::string_view login) override
    {
        Lease lease = Acquire();
        return ChangeResult(Run(lease, kDeleteAccount, {Text(login)}));
    }

    // nullopt means the question could not be answered, which callers must keep apart from false.
    std::optional<bool> HasApp(int64_t account, std::string_view applicationId) override
    {
        Lease lease = Acquire();
        ResultPtr result = Run(lease, kHasApp, {Number(account), Text(applicationId)});
        if (!result)
            return std::nullopt;
        return PQntuples(result.get()) > 0;
    }

    // Adding an app twice succeeds, as the conflict is ignored. An account id that does not exist
    // violates the foreign key and gives false.
    bool AddApp(int64_t account, std::string_view applicationId) override
    {
        Lease lease = Acquire();
        return Run(lease, kAddApp, {Number(account), Text(applicationId)}) != nullptr;
    }

    // All or nothing: one unreadable row discards the list. An empty vector means no items are
    // stored, and an unknown account looks the same.
    std::optional<std::vector<std::pair<int64_t, int64_t>>> ItemCounters(int64_t account) override
    {
        Lease lease = Acquire();
        ResultPtr result = Run(lease, kItemCounters, {Number(account)});
        if (!result)
            return std::nullopt;
        std::vector<std::pair<int64_t, int64_t>> counters;
        int rows = PQntuples(result.get());
        counters.reserve(static_cast<size_t>(rows));
        for (int row = 0; row < rows; ++row) {
            std::optional<int64_t> item = Integer(result.get(), row, 0);
            std::optional<int64_t> counter = Integer(result.get(), row, 1);
            if (!item || !counter)
                return std::nullopt;
            counters.emplace_back(*item, *counter);
        }
        return counters;
    }

    // Asks for a binary answer so the bytea arrives as raw bytes rather than escaped text. payload
    // is left as it was unless the result is Found.
    Load LoadItem(int64_t account, int64_t item, std::string& payload) override
    {
        Lease lease = Acquire();
        ResultPtr result = Run(lease, kLoadItem, {Number(account), Number(item)}, true);
        if (!result)
            return Load::Failed;
        if (PQntuples(result.get()) == 0)
            return Load::Missing;
        payload.assign(PQgetvalue(result.get(), 0, 0), static_cast<size_t>(PQgetlength(result.get(), 0, 0)));
        return Load::Found;
    }

    Save SaveItem(int64_t account, int64_t item, int64_t counter, std::string_view payload,
        int64_t quotaBytes) override
    {
        Lease lease = Acquire();
        ResultPtr result = Run(lease, kSaveItem,
            {Number(account), Number(item), Number(counter), Bytes(payload), Number(quotaBytes)});
        if (!result)
            return Save::Failed;
        // The affected row count comes as text: "1" for an insert or an update, "0" when the quota
        // or the counter condition held the write back.
        if (std::string_view(PQcmdTuples(result.get())) == "1")
            return Save::Saved;
        // Refused: only the reason is left to find out.
        ResultPtr stored = Run(lease, kItemCounter, {Number(account), Number(item)});
        if (!stored)
            return Save::Failed;
        // The stored counter is read by a second statement, so it is the row's state after the
        // refusal and may already include another saver's write. No row at all is passed on as
        // nullopt.
        return Refusal(PQntuples(stored.get()) > 0 ? Integer(stored.get(), 0, 0) : std::nullopt, counter);
    }

    // With the token hash and app tested inside the write, no earlier check can have gone stale by
    // the time the row is stored. A database failure returns the default VerifiedSave.
    VerifiedSave SaveItemAs(int64_t account, std::string_view tokenHash, std::string_view applicationId,
        int64_t item, int64_t counter, std::string_view payload, int64_t quotaBytes) override
    {
        Lease lease = Acquire();
        VerifiedSave outcome;
        ResultPtr result = Run(lease, kSaveItemAs,
            {Number(account), Number(item), Number(counter), Bytes(payload), Number(quotaBytes), Text(tokenHash),
                Text(applicationId)});
        if (!result)
            return outcome;
        // One written row proves that credentials, app, quota and counter all passed, so no second
        // query is needed.
        if (std::string_view(PQcmdTuples(result.get())) == "1")
            return {VerifiedSave::Credentials::Matched, true, Save::Saved};
        // The numbering differs from the save: here the hash is $2, the app $3 and the item $4.
        ResultPtr reason = Run(lease, kSaveRefusal, {Number(account), Text(tokenHash), Text(applicationId), Number(item)});
        if (!reason || PQntuples(reason.get()) != 1)
            return outcome;
        return VerifiedRefusal(std::string_view(PQgetvalue(reason.get(), 0, 0)) == "t",
            std::string_view(PQgetvalue(reason.get(), 0, 1)) == "t",
            PQgetisnull(reason.get(), 0, 2) ? std::nullopt : Integer(reason.get(), 0, 2), counter);
    }

    // Takes the same path as real queries, so true means a connection was obtained and the server
    // answered on it.
    bool Ping() override
    {
        Lease lease = Acquire();
        return Run(lease, kPing, {}) != nullptr;
    }

private:
    using Lease = ConnectionPool<Connection>::Lease;

    // The lease may come back empty. Run turns that into a null result, so its callers need no
    // check; code that uses the handle directly, as Migrate does, must test the lease first.
    Lease Acquire(std::string* error = nullptr) { return pool_.Acquire(error); }

    std::unique_ptr<Connection> Open(std::string* error) const
    {
        auto connection = std::make_unique<Connection>();
        // The location's own connect_timeout, when it names one, wins over this default.
        const char* keywords[] = {"connect_timeout", "dbname", nullptr};
        const char* values[] = {"5", url_.c_str(), nullptr};
        // The final 1 lets dbname hold a whole connection string or URI, whose settings override
        // the entries before it. Both arrays end at their nullptr.
        connection->handle.reset(PQconnectdbParams(keywords, values, 1));
        // libpq normally returns a handle even when connecting failed, so the status decides; the
        // message must be copied before the handle is freed.
        if (!connection->handle || PQstatus(connection->handle.get()) != CONNECTION_OK) {
            if (error)
                *error = connection->handle ? PQerrorMessage(connection->handle.get())
                                            : "cannot connect to the database";
            return nullptr;
        }
        // The server's notices ("already exists, skipping") are no news to anyone reading our output.
        PQsetNoticeProcessor(connection->handle.get(), [](void*, const char*) {}, nullptr);
        return connection;
    }

    // A broken connection is dropped; the next caller opens a fresh one.
    static bool Keep(Connection& connection)
    {
        // A connection still inside a transaction is rejected as well, since the next caller's
        // statements would become part of it.
        return PQstatus(connection.handle.get()) == CONNECTION_OK
            && PQtransactionStatus(connection.handle.get()) == PQTRANS_IDLE;
    }

    // Null on any failure; duplicate tells a unique-key violation apart.
    ResultPtr Run(Lease& lease, StatementId id, const std::vector<Parameter>& parameters,
        bool binaryResult = false, bool* duplicate = nullptr)
    {
        if (!lease)
            return nullptr;
        PGconn* connection = lease->handle.get();
        std::string name = "s" + std::to_string(static_cast<int>(id));
        // Prepared on first use, so a connection pays just for the statements it runs.
        if (!lease->prepared[id]) {
            ResultPtr prepared(PQprepare(connection, name.c_str(), kStatements[id].sql,
                kStatements[id].parameters, nullptr));
            if (!Succeeded(prepared.get()))
                return nullptr;
            // Set after success only, so a failed prepare is tried again on the next call.
            lease->prepared[id] = true;
        }
        // Three parallel arrays, one entry per parameter, in the order of $1, $2 and so on. The
        // pointers stay valid because parameters outlives the call.
        std::vector<const char*> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        for (const Parameter& parameter : parameters) {
            values.push_back(parameter.text.c_str());
            lengths.push_back(static_cast<int>(parameter.text.size()));
            formats.push_back(parameter.binary ? 1 : 0);
        }
        ResultPtr result(PQexecPrepared(connection, name.c_str(), static_cast<int>(parameters.size()),
            values.data(), lengths.data(), formats.data(), binaryResult ? 1 : 0));
        // The error code has to be read here, before the result is cleared on return. It can be
        // absent when the failure arose in the client, such as a lost connection; duplicate is
        // then false.
        if (!Succeeded(result.get())) {
            if (duplicate && result) {
                const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
                *duplicate = state && std::string_view(state) == "23505";
            }
            return nullptr;
        }
        return result;
    }

    // For statements that match on the unique login, so the count is "1" or "0". Writing a token
    // hash equal to the old one still counts the row and gives Done.
    static Change ChangeResult(const ResultPtr& result)
    {
        if (!result)
            return Change::Failed;
        return std::string_view(PQcmdTuples(result.get())) == "1" ? Change::Done : Change::Missing;
    }

    // Declared before pool_ so that it is built first and destroyed last; Open reads it on the
    // pool's behalf.
    std::string url_;
    // Waiting for a connection beats opening more than the server allows for all nodes together.
    ConnectionPool<Connection> pool_;
};

} // namespace

// The schema is up to date before the caller gets the database; on failure the result is null and
// the pool is torn down again. The 64 connections are per node, so three nodes may need up to 192
// from the server.
std::unique_ptr<AccountDatabase> OpenPostgresAccountDatabase(const std::string& url, std::string* error)
{
    auto database = std::make_unique<PostgresAccountDatabase>(url, 64);
    if (!database->Migrate(error))
        return nullptr;
    return database;
}

} // namespace wordvane::service
