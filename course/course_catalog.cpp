/*
 * Keeps the course catalog in SQLite: versions, packs, translations and the hashes that tell the
 * builder what it can skip. Open configures the connection and creates missing tables before
 * handing out a CourseCatalog, which owns the handle until destruction. Readers map missing values
 * to 0, an empty string or nullopt. Writers share one pattern: begin a transaction, prepare and
 * bind, step, then commit, with Abandon rolling back after any failure inside it, so related rows
 * change together.
 */
#include "course_catalog.h"

#include <charconv>
#include <sqlite3.h>

namespace wordvane::course {
namespace {

// Finalizes a statement when its owner goes out of scope, on early returns too. Open statements
// would keep sqlite3_close from closing the connection.
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Returns null on failure and leaves the reason in the connection, where Abandon picks it up. SQL
// that refers to a missing table already fails here.
Statement Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return nullptr;
    return Statement(statement);
}

// SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as PackHashKey(id) may be
// passed. Parameter indices start at 1, unlike the column indices of ColumnText.
void BindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* statement, int column)
{
    // NULL becomes an empty string. The text is fetched before its byte count because the fetch
    // may convert the value and change its length.
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement, column))
                : std::string();
}

// The service's tables, and one of the builder's own for what it needs to stay incremental.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS packs(id INTEGER PRIMARY KEY, changed_version INTEGER NOT NULL, file TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS translations(learned TEXT, native TEXT, phrase TEXT, translation TEXT,
    PRIMARY KEY(learned, native, phrase));
CREATE TABLE IF NOT EXISTS builder_state(key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

// Must match the key that the join in Packs builds in SQL: id 42 gives "pack_hash_42" in both. If
// they differed, every pack would appear to have no hash and be rebuilt.
std::string PackHashKey(int id)
{
    return "pack_hash_" + std::to_string(id);
}

} // namespace

std::unique_ptr<CourseCatalog> CourseCatalog::Open(const std::string& path, std::string& error)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // SQLite can return a handle even when opening fails, so the message is read from it first
        // and the handle is then closed.
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // From here the object owns the connection, and the error return below closes it through the
    // destructor.
    std::unique_ptr<CourseCatalog> catalog(new CourseCatalog(db));
    // A running service may be reading the catalog while the course is rebuilt. It opens the
    // file read-only, so the plain rollback journal rather than WAL, whose shared-memory file a
    // read-only reader cannot always create.
    sqlite3_busy_timeout(db, 5000);
    if (!catalog->Execute("PRAGMA journal_mode=DELETE") || !catalog->Execute(kSchema)) {
        error = "cannot prepare " + path + ": " + catalog->lastError();
        return nullptr;
    }
    return catalog;
}

CourseCatalog::CourseCatalog(sqlite3* db)
    : db_(db)
{
}

CourseCatalog::~CourseCatalog()
{
    sqlite3_close(db_);
}

bool CourseCatalog::Execute(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is allocated by SQLite: it is copied first and then released with
        // sqlite3_free.
        lastError_ = message ? message : "unknown SQLite error";
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool CourseCatalog::Abandon()
{
    // Saved before the rollback, which would replace the connection's message.
    lastError_ = sqlite3_errmsg(db_);
    Execute("ROLLBACK");
    return false;
}

// Gives 0 for a missing key, a failed query or text that is not entirely an integer: "12" gives
// 12, "12x" gives 0. A new catalog thus has version 0, and BuildCourse numbers its first packs 1.
int CourseCatalog::MetaInt(const char* key) const
{
    Statement statement = Prepare(db_, "SELECT value FROM meta WHERE key = ?");
    if (!statement)
        return 0;
    // SQLITE_STATIC skips the copy, which works because key outlives the statement.
    sqlite3_bind_text(statement.get(), 1, key, -1, SQLITE_STATIC);
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        return 0;
    std::string text = ColumnText(statement.get(), 0);
    int value = 0;
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    return failure == std::errc() && end == text.data() + text.size() ? value : 0;
}

int CourseCatalog::Version() const
{
    return MetaInt("version");
}

int CourseCatalog::FirstVersion() const
{
    return MetaInt("first_version");
}

// No value means no row or a failed query; an empty stored string is still a value.
std::optional<std::string> CourseCatalog::StateValue(const std::string& key) const
{
    Statement statement = Prepare(db_, "SELECT value FROM builder_state WHERE key = ?");
    if (!statement)
        return std::nullopt;
    BindText(statement.get(), 1, key);
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        return std::nullopt;
    return ColumnText(statement.get(), 0);
}

std::map<int, CatalogPack> CourseCatalog::Packs() const
{
    std::map<int, CatalogPack> packs;
    // The left join keeps packs that have no hash row. Their NULL becomes an empty contentHash,
    // which BuildCourse treats as stale.
    Statement statement = Prepare(db_,
        "SELECT p.id, p.changed_version, p.file, s.value FROM packs p "
        "LEFT JOIN builder_state s ON s.key = 'pack_hash_' || p.id");
    if (!statement)
        return packs;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        CatalogPack pack;
        pack.id = sqlite3_column_int(statement.get(), 0);
        pack.changedVersion = sqlite3_column_int(statement.get(), 1);
        pack.file = ColumnText(statement.get(), 2);
        pack.contentHash = ColumnText(statement.get(), 3);
        packs.emplace(pack.id, pack);
    }
    return packs;
}

bool CourseCatalog::RecordPack(int id, const std::string& file, const std::string& contentHash, int version)
{
    // Takes the write lock at once, so a conflict shows before any row changes. If this fails
    // there is no transaction to roll back, hence no Abandon.
    if (!Execute("BEGIN IMMEDIATE"))
        return false;
    Statement pack = Prepare(db_, "INSERT OR REPLACE INTO packs(id, changed_version, file) VALUES(?, ?, ?)");
    Statement hash = Prepare(db_, "INSERT OR REPLACE INTO builder_state(key, value) VALUES(?, ?)");
    Statement meta = Prepare(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES('version', ?)");
    // IGNORE leaves an existing first version alone: recording version 1 and later 2 leaves
    // first_version at 1 and version at 2.
    Statement first = Prepare(db_, "INSERT OR IGNORE INTO meta(key, value) VALUES('first_version', ?)");
    if (!pack || !hash || !meta || !first)
        return Abandon();
    sqlite3_bind_int(pack.get(), 1, id);
    sqlite3_bind_int(pack.get(), 2, version);
    BindText(pack.get(), 3, file);
    BindText(hash.get(), 1, PackHashKey(id));
    BindText(hash.get(), 2, contentHash);
    BindText(meta.get(), 1, std::to_string(version));
    BindText(first.get(), 1, std::to_string(version));
    // One failing statement undoes all four, so a pack's row cannot change without its hash and
    // the collection version.
    for (sqlite3_stmt* statement : {pack.get(), hash.get(), meta.get(), first.get()}) {
        if (sqlite3_step(statement) != SQLITE_DONE)
            return Abandon();
    }
    // A commit can fail while the transaction is still open, for example when a reader holds its
    // lock too long. Rolling back frees the connection for the next BEGIN.
    return Execute("COMMIT") || Abandon();
}

// Removes the pack's row together with its hash and leaves the version unchanged. An id that is
// not there deletes nothing and still succeeds.
bool CourseCatalog::RemovePack(int id)
{
    if (!Execute("BEGIN IMMEDIATE"))
        return false;
    Statement pack = Prepare(db_, "DELETE FROM packs WHERE id = ?");
    Statement hash = Prepare(db_, "DELETE FROM builder_state WHERE key = ?");
    if (!pack || !hash)
        return Abandon();
    sqlite3_bind_int(pack.get(), 1, id);
    BindText(hash.get(), 1, PackHashKey(id));
    if (sqlite3_step(pack.get()) != SQLITE_DONE || sqlite3_step(hash.get()) != SQLITE_DONE)
        return Abandon();
    return Execute("COMMIT") || Abandon();
}

bool CourseCatalog::ReplaceTranslations(
    const std::string& learned, const std::vector<TranslationRow>& rows, const std::string& rowsHash)
{
    const std::string hashKey = "translations_hash_" + learned;
    // An absent hash compares unequal to any string, so the first call writes. Equal hashes return
    // before any lock is taken.
    if (StateValue(hashKey) == rowsHash)
        return true;
    if (!Execute("BEGIN IMMEDIATE"))
        return false;
    // Clears one learned language; rows of others stay.
    Statement clear = Prepare(db_, "DELETE FROM translations WHERE learned = ?");
    // Rows that share learned, native and phrase replace one another, so the last one given wins.
    Statement insert = Prepare(
        db_, "INSERT OR REPLACE INTO translations(learned, native, phrase, translation) VALUES(?, ?, ?, ?)");
    Statement hash = Prepare(db_, "INSERT OR REPLACE INTO builder_state(key, value) VALUES(?, ?)");
    if (!clear || !insert || !hash)
        return Abandon();
    BindText(clear.get(), 1, learned);
    if (sqlite3_step(clear.get()) != SQLITE_DONE)
        return Abandon();
    for (const TranslationRow& row : rows) {
        // A statement that has been stepped must be reset before it can be bound again. On the
        // first row this has no effect.
        sqlite3_reset(insert.get());
        BindText(insert.get(), 1, row.learned);
        BindText(insert.get(), 2, row.native);
        BindText(insert.get(), 3, row.phrase);
        BindText(insert.get(), 4, row.translation);
        if (sqlite3_step(insert.get()) != SQLITE_DONE)
            return Abandon();
    }
    // Stored in the same transaction as the rows. A hash committed without them would make later
    // calls skip the update.
    BindText(hash.get(), 1, hashKey);
    BindText(hash.get(), 2, rowsHash);
    if (sqlite3_step(hash.get()) != SQLITE_DONE)
        return Abandon();
    return Execute("COMMIT") || Abandon();
}

} // namespace wordvane::course
