/*
 * Renders store entries as text for a listing or a single lookup. DumpStore and DumpValue both
 * pass values through Shown, so a change to how text under a credential key is masked reaches
 * both.
 */
#include "storage/store_dump.h"

#include <string_view>

#include "platform/settings_store.h"
#include "storage/settings_keys.h"

namespace wordvane::storage {

namespace {

// Matches by the ending "_pass", which covers every profile id: "0_pass" and "12_pass" match, a
// bare "pass" does not.
bool IsCredential(std::string_view key)
{
    const std::string suffix = "_" + std::string(kNamePass);
    return key.size() >= suffix.size() && key.substr(key.size() - suffix.size()) == suffix;
}

std::string Shown(const std::string& key, const platform::SettingsStore::Value& value)
{
    if (const auto* number = std::get_if<int32_t>(&value)) {
        return std::to_string(*number);
    }
    return IsCredential(key) ? "(credential, not shown)" : std::get<std::string>(value);
}

} // namespace

std::string DumpStore(const platform::SettingsStore& store)
{
    std::string out;
    for (const auto& [key, value] : store.All()) {
        out += key;
        out += std::holds_alternative<int32_t>(value) ? "\tint\t" : "\tstring\t";
        out += Shown(key, value);
        out += '\n';
    }
    return out;
}

// When no key matches, out keeps its previous content, so callers must test the result first.
bool DumpValue(const platform::SettingsStore& store, const std::string& key, std::string& out)
{
    for (const auto& [name, value] : store.All()) {
        if (name == key) {
            out = Shown(name, value);
            return true;
        }
    }
    return false;
}

} // namespace wordvane::storage
