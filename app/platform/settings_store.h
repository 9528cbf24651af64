#pragma once
// The key-value settings store: integers and strings by key, every write durable at once.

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

    // Opens or creates the store file. A file that is damaged or not a database is moved aside
    // (a message on stderr says where) and a fresh store is used. Returns null only when no store
    // can be created at all.
    static std::unique_ptr<SettingsStore> Open(const std::string& path);
    // A store that lives in memory only (tests and tools).
    static std::unique_ptr<SettingsStore> OpenInMemory();

    virtual ~SettingsStore() = default;

    // A key holds one value, either an integer or a string. Reading a key of the other kind, or an
    // absent key, gives the default.
    virtual int32_t GetInt(std::string_view key, int32_t def) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view def = {}) const = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void SetInt(std::string_view key, int32_t value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    // Every key with its value, sorted by key.
    virtual std::vector<std::pair<std::string, Value>> All() const = 0;
};

} // namespace wordvane::platform
