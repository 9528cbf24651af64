#pragma once
// The key-value settings store: integers and strings by key, every write durable at once (while
// another program holds the file's lock, as soon as the lock is gone).
// Writes report whether they reached the store; several writes that belong together go into one
// transaction (SettingsBatch), so a crash keeps either all of them or none.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wordvane::platform {

// The store's file name inside the data folder.
inline constexpr const char* kSettingsFileName = "settings.db";

class SettingsStore {
public:
    using Value = std::variant<int32_t, std::string>;

    // Opens or creates the store file (owner-only, in owner-only folders where it makes them). A
    // file that is damaged, not a database, or whose settings table has another shape is moved
    // aside (DamagedCopy() says where), every key whose row still reads is copied into a fresh
    // store, and the fresh store is used. A file that cannot be opened for writing gives a store in
    // memory whose Lasting() is false. Returns null only when no store can be created at all.
    static std::unique_ptr<SettingsStore> Open(const std::string& path);
    // A store that lives in memory only (tests and tools).
    static std::unique_ptr<SettingsStore> OpenInMemory();

    virtual ~SettingsStore() = default;

    // A key holds one value, either an integer or a string. Reading a key of the other kind, or an
    // absent key, gives the default.
    virtual int32_t GetInt(std::string_view key, int32_t def) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view def = {}) const = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    // False when the write did not reach the store (a full or read-only disk, for instance); a
    // write queued behind another process's lock is not refused (see Pending).
    virtual bool SetInt(std::string_view key, int32_t value) = 0;
    virtual bool SetString(std::string_view key, std::string_view value) = 0;
    virtual bool DeleteKey(std::string_view key) = 0;
    // Every key with its value, sorted by key.
    virtual std::vector<std::pair<std::string, Value>> All() const = 0;

    // Whether values outlive the app: false for a store in memory. The stand-in for a file that
    // could not be opened for writing is not lasting and still names that file in Path().
    virtual bool Lasting() const = 0;
    // The store's file; empty for a store that was opened in memory.
    virtual const std::string& Path() const = 0;
    // Where a damaged file found at Path() was kept when this store was opened; empty when none was.
    virtual const std::string& DamagedCopy() const = 0;
    // How many keys were copied from that damaged file.
    virtual size_t SalvagedKeys() const = 0;

    // Transactions nest: only the outermost Commit writes. A Commit after any failed write inside
    // the transaction undoes the whole transaction and returns false.
    virtual bool Begin() = 0;
    virtual bool Commit() = 0;
    virtual void Rollback() = 0;

    // From now on every write fails as on a read-only disk (reads go on); for the failure paths.
    virtual void RefuseWrites() = 0;

    // A write that finds the file locked by another process waits a few milliseconds at most, so
    // that a frame is not held up; then it is queued, in order, with every write after it, and
    // reads see it at once. Queued writes reach the file only through Flush, all in one
    // transaction; a batch that was queued lands with them as a whole or not at all.
    virtual bool Pending() const = 0;
    enum class FlushResult {
        Done, // nothing is queued (any more)
        Waiting, // the file is still locked; the writes stay queued
        Failed, // the file refused them (a full disk, for instance): they are dropped
    };
    virtual FlushResult Flush() = 0;
};

// One transaction for its lifetime: undone unless Commit succeeded.
class SettingsBatch {
public:
    explicit SettingsBatch(SettingsStore* store)
        : store_(store)
        , open_(store && store->Begin())
    {
    }
    ~SettingsBatch()
    {
        if (open_)
            store_->Rollback();
    }
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
    // Whether the transaction began (and is not yet ended).
    bool open() const { return open_; }
    // False when the batch did not reach the store as a whole.
    bool Commit()
    {
        if (!open_)
            return false;
        open_ = false;
        return store_->Commit();
    }

private:
    SettingsStore* store_;
    bool open_;
};

} // namespace wordvane::platform
