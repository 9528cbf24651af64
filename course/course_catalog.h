#pragma once
// The service's catalog database as the course builder keeps it: the collection version, the
// packs with the version they last changed in, the translations, and the content hash of each
// pack so that unchanged levels are not built again.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace wordvane::course {

struct TranslationRow {
    std::string learned;
    std::string native;
    std::string phrase;
    std::string translation;
};

struct CatalogPack {
    int id = 0;
    int changedVersion = 0;
    std::string file;
    std::string contentHash; // empty when the pack was not built by this builder
};

class CourseCatalog {
public:
    // Opens (creating when missing) the catalog at path. Null and error set on failure.
    static std::unique_ptr<CourseCatalog> Open(const std::string& path, std::string& error);
    ~CourseCatalog();
    CourseCatalog(const CourseCatalog&) = delete;
    CourseCatalog& operator=(const CourseCatalog&) = delete;

    // Zero before the first build.
    int Version() const;
    int FirstVersion() const;
    std::map<int, CatalogPack> Packs() const;

    // Records a rebuilt pack as changed in version, and makes version the collection's current
    // one (and its first, when there was none), all in one transaction, so an interrupted build
    // leaves a catalog that matches the files on disk.
    bool RecordPack(int id, const std::string& file, const std::string& contentHash, int version);
    bool RemovePack(int id);

    // Replaces every translation out of learned by rows, unless their hash is the one stored.
    bool ReplaceTranslations(
        const std::string& learned, const std::vector<TranslationRow>& rows, const std::string& rowsHash);

    const std::string& lastError() const { return lastError_; }

private:
    explicit CourseCatalog(sqlite3* db);
    bool Execute(const char* sql);
    // Records the database's last error, rolls the open transaction back and returns false.
    bool Abandon();
    std::optional<std::string> StateValue(const std::string& key) const;
    int MetaInt(const char* key) const;

    sqlite3* db_ = nullptr;
    std::string lastError_;
};

} // namespace wordvane::course
