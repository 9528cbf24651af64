#include "sqlite_db.h"

namespace wordvane::service {

SqlitePtr OpenDatabase(const std::string& path, OpenMode mode, std::string* error)
{
    // SQLite's memory statistics take one process-wide mutex on every allocation, which every
    // worker's statements then queue on; nothing here reads them. Only possible before SQLite's first
    // use in the process, so it is tried once, here, and may be refused harmlessly.
    static const bool statisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)statisticsOff;
    // Each connection is used by one thread at a time (the account store keeps one per caller), so
    // SQLite's own per-call mutex would only cost time.
    int flags = SQLITE_OPEN_NOMUTEX
        | (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    SqlitePtr db(raw);
    if (rc != SQLITE_OK) {
        if (error)
            *error = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return nullptr;
    }
    // Readers and the account tool may meet the service on the same file.
    sqlite3_busy_timeout(db.get(), 5000);
    return db;
}

bool Execute(sqlite3* db, const char* sql, std::string* error)
{
    char* message = nullptr;
    // Runs every statement in the string in order and stops at the first error. The message is
    // allocated by SQLite and must be freed by it; freeing null is allowed.
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error)
        *error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

Statement::Statement(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) == SQLITE_OK)
        statement_.reset(raw);
}

Statement& Statement::Bind(int index, int64_t value)
{
    if (statement_ && sqlite3_bind_int64(statement_.get(), index, value) != SQLITE_OK)
        failed_ = true;
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's view may end before the
    // statement runs.
    if (statement_
        && sqlite3_bind_text(
               statement_.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT)
            != SQLITE_OK)
        failed_ = true;
    return *this;
}

Statement& Statement::BindBlob(int index, const void* data, size_t size)
{
    // A zero-length blob must still be a blob, not NULL.
    static const char kEmpty = 0;
    if (statement_
        && sqlite3_bind_blob64(statement_.get(), index, size ? data : &kEmpty, size, SQLITE_TRANSIENT)
            != SQLITE_OK)
        failed_ = true;
    return *this;
}

void Statement::Reset()
{
    if (!statement_)
        return;
    sqlite3_reset(statement_.get());
    // Resetting alone keeps the old bindings; cleared parameters read as NULL.
    sqlite3_clear_bindings(statement_.get());
    failed_ = false;
}

bool Statement::Step()
{
    // False covers the end of the rows and an error alike; StepChecked separates them.
    if (!statement_ || failed_)
        return false;
    return sqlite3_step(statement_.get()) == SQLITE_ROW;
}

StepResult Statement::StepChecked()
{
    if (!statement_ || failed_)
        return StepResult::Failed;
    int rc = sqlite3_step(statement_.get());
    return rc == SQLITE_ROW ? StepResult::Row : rc == SQLITE_DONE ? StepResult::Done : StepResult::Failed;
}

bool Statement::Run()
{
    if (!statement_ || failed_)
        return false;
    int rc = sqlite3_step(statement_.get());
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

int64_t Statement::Int(int column) const
{
    return sqlite3_column_int64(statement_.get(), column);
}

std::string Statement::Text(int column) const
{
    const unsigned char* text = sqlite3_column_text(statement_.get(), column);
    // Asked after the text, since fetching the text may convert the value and change its size.
    // Using the size keeps embedded zero bytes.
    int size = sqlite3_column_bytes(statement_.get(), column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
}

std::vector<uint8_t> Statement::Blob(int column) const
{
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement_.get(), column));
    int size = sqlite3_column_bytes(statement_.get(), column);
    return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

std::string Statement::BlobText(int column) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_.get(), column));
    int size = sqlite3_column_bytes(statement_.get(), column);
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both become an
    // empty string; IsNull tells them apart.
    return data ? std::string(data, static_cast<size_t>(size)) : std::string();
}

bool Statement::IsNull(int column) const
{
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

} // namespace wordvane::service
