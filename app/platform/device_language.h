#pragma once
// The device's language setting.

#include <string>
#include <string_view>

namespace wordvane::platform {

struct DeviceLanguage {
    std::string language; // ISO 639 code in lower case: "ru", "es", "en"
    std::string locale; // locale id for collation: "ru_RU", or the language alone
};

// An override (the --lang option or a setting) wins; then SDL's preferred locales; then the
// environment's LC_ALL, LC_MESSAGES and LANG, in that order. "en" when nothing names a language.
DeviceLanguage DetectDeviceLanguage(std::string_view overrideCode = {});

// Reads "pt_BR.UTF-8@euro", "pt-BR" or "pt" into its language and locale; an empty language for
// "C", "POSIX" and texts that do not start with a language code.
DeviceLanguage ParseLocaleName(std::string_view name);

} // namespace wordvane::platform
