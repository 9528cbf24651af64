#pragma once
// A thin RAII layer over SQLite for the service's two databases. Values only ever reach SQL as
// bound parameters.

#include <cstdint>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace wordvane::service {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqlitePtr = std::unique_ptr<sqlite3, SqliteCloser>;

enum class OpenMode { ReadOnly, ReadWriteCreate };

// Null when the file cannot be opened; error says why. A connection must not be used by two
// threads at once.
SqlitePtr OpenDatabase(const std::string& path, OpenMode mode, std::string* error);
// Runs statements without parameters (schema, pragmas).
bool Execute(sqlite3* db, const char* sql, std::string* error = nullptr);

enum class StepResult { Row, Done, Failed };

class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    bool Valid() const { return statement_ != nullptr; }

    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, const void* data, size_t size);

    // Makes the statement ready to run again with new bindings.
    void Reset();
    // True while a row is available.
    bool Step();
    // Tells an error apart from the end of the rows.
    StepResult StepChecked();
    // Runs a statement that returns no rows; true when it completed.
    bool Run();

    int64_t Int(int column) const;
    std::string Text(int column) const;
    std::vector<uint8_t> Blob(int column) const;
    // The column's bytes as they are, blob or text.
    std::string BlobText(int column) const;
    bool IsNull(int column) const;

private:
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement_;
    bool failed_ = false;
};

} // namespace wordvane::service
