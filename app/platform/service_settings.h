#pragma once
// Which service the app talks to, set by the user without options: a small file in the desktop's
// config folder ($XDG_CONFIG_HOME/wordvane/service) with lines "site URL" and "dictionary URL".
// Options given on the command line still win.

#include <optional>
#include <string>

namespace wordvane::platform {

struct ServiceSettings {
    // Either may be empty (not set in the file).
    std::string siteUrl;
    std::string dictionaryUrl;
};

// $XDG_CONFIG_HOME/wordvane/service, or ~/.config/wordvane/service; empty without either folder.
std::string ServiceSettingsPath();

// None when the file is missing or when any line is not one the app understands (the reason in
// problem): a file half understood would send the app to a service nobody chose.
std::optional<ServiceSettings> ReadServiceSettings(const std::string& path, std::string* problem = nullptr);

} // namespace wordvane::platform
