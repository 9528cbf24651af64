#pragma once
// A readable listing of a settings store for inspection; account credentials are never shown.

#include <string>

namespace wordvane::platform {
class SettingsStore;
}

namespace wordvane::storage {

// One line per key in key order: key, "int" or "string", and the value.
std::string DumpStore(const platform::SettingsStore& store);

// The value of one key as the listing shows it, or nothing when the key is absent.
bool DumpValue(const platform::SettingsStore& store, const std::string& key, std::string& out);

} // namespace wordvane::storage
