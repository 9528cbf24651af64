#include "catalog.h"

#include <algorithm>
#include <charconv>
#include <sys/stat.h>
#include <unordered_set>

namespace wordvane::service {

Catalog::Catalog(std::string dataFolder)
    : dataFolder_(std::move(dataFolder))
{
}

sqlite3* Catalog::Database()
{
    // A rebuilt catalog may replace the file; the old connection would keep reading the old one.
    std::string path = dataFolder_ + "/catalog.db";
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0) {
        db_.reset();
        return nullptr;
    }
    if (db_ && (info.st_ino != fileId_.first || info.st_dev != fileId_.second))
        db_.reset();
    if (!db_) {
        std::string error;
        db_ = OpenDatabase(path, OpenMode::ReadOnly, &error);
        fileId_ = {info.st_ino, info.st_dev};
    }
    return db_.get();
}

std::optional<int64_t> Catalog::MetaInteger(sqlite3* db, const char* key)
{
    Statement query(db, "SELECT value FROM meta WHERE key = ?1");
    query.Bind(1, std::string_view(key));
    if (!query.Step())
        return std::nullopt;
    std::string text = query.Text(0);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

Catalog::Changes Catalog::ChangedSince(int64_t clientVersion)
{
    std::lock_guard lock(mutex_);
    Changes changes;
    sqlite3* db = Database();
    if (!db)
        return changes;
    changes.version = MetaInteger(db, "version").value_or(0);
    int64_t since = std::max(clientVersion, MetaInteger(db, "first_version").value_or(0));
    Statement query(db, "SELECT id FROM packs WHERE changed_version > ?1 ORDER BY id");
    query.Bind(1, since);
    while (query.Step())
        changes.packIds.push_back(query.Int(0));
    return changes;
}

bool IsPlainFileName(std::string_view name)
{
    return !name.empty() && name.find('/') == std::string_view::npos
        && name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> Catalog::PackPath(int64_t packId)
{
    std::lock_guard lock(mutex_);
    sqlite3* db = Database();
    if (!db)
        return std::nullopt;
    Statement query(db, "SELECT file FROM packs WHERE id = ?1");
    query.Bind(1, packId);
    if (!query.Step())
        return std::nullopt;
    std::string file = query.Text(0);
    if (!IsPlainFileName(file))
        return std::nullopt;
    return dataFolder_ + "/packs/" + file;
}

std::vector<std::pair<std::string, std::string>> Catalog::Translate(
    std::string_view learned, std::string_view native, const std::vector<std::string>& phrases)
{
    std::vector<std::pair<std::string, std::string>> found;
    std::lock_guard lock(mutex_);
    sqlite3* db = Database();
    if (!db)
        return found;
    Statement query(
        db, "SELECT translation FROM translations WHERE learned = ?1 AND native = ?2 AND phrase = ?3");
    if (!query.Valid())
        return found;
    std::unordered_set<std::string_view> asked;
    for (const std::string& phrase : phrases) {
        if (!asked.insert(phrase).second)
            continue;
        query.Reset();
        query.Bind(1, learned).Bind(2, native).Bind(3, phrase);
        if (query.Step())
            found.emplace_back(phrase, query.Text(0));
    }
    return found;
}

} // namespace wordvane::service
