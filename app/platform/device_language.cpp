/*
 * Finds the language to use by trying sources in turn until one yields a language code. Each
 * source hands its text to ParseLocaleName, and an empty language in the result means "nothing
 * usable here", which sends detection on to the next source.
 */
#include "platform/device_language.h"

#include <SDL.h>
#include <cctype>
#include <cstdlib>

namespace wordvane::platform {
namespace {

std::string Lower(std::string_view text)
{
    std::string result(text);
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string Upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

bool AllAlpha(std::string_view text)
{
    for (char c : text) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

DeviceLanguage FromSdl()
{
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales)
        return {};
    DeviceLanguage result;
    // SDL ends its list with an entry whose language is null. Entries come in order of preference,
    // so the first that parses wins.
    for (SDL_Locale* entry = locales; entry->language; ++entry) {
        std::string name = entry->language;
        if (entry->country)
            name += std::string("_") + entry->country;
        result = ParseLocaleName(name);
        if (!result.language.empty())
            break;
    }
    SDL_free(locales);
    return result;
}

DeviceLanguage FromEnvironment()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset. LC_ALL=C is set, though: it parses to no language,
        // LANG is not consulted, and detection ends at "en".
        if (!value || !*value)
            continue;
        // The first variable that is set decides, as for every other program.
        return ParseLocaleName(value);
    }
    return {};
}

} // namespace

DeviceLanguage ParseLocaleName(std::string_view name)
{
    size_t end = name.find_first_of(".@");
    if (end != std::string_view::npos)
        name = name.substr(0, end);
    size_t separator = name.find_first_of("_-");
    std::string_view language = name.substr(0, separator);
    // The length check turns away "C" (one letter) and "POSIX" (five).
    if (language.size() < 2 || language.size() > 3 || !AllAlpha(language))
        return {};
    DeviceLanguage result;
    result.language = Lower(language);
    result.locale = result.language;
    if (separator != std::string_view::npos) {
        std::string_view region = name.substr(separator + 1);
        // Just the part after the language is considered. "es_419" keeps its region, while
        // "zh_Hant_TW" offers "Hant", which is too long, so the locale stays "zh".
        region = region.substr(0, region.find_first_of("_-"));
        if (!region.empty() && region.size() <= 3)
            result.locale += "_" + Upper(region);
    }
    return result;
}

DeviceLanguage DetectDeviceLanguage(std::string_view overrideCode)
{
    if (!overrideCode.empty()) {
        DeviceLanguage chosen = ParseLocaleName(overrideCode);
        // An override that does not parse is passed over, and detection goes on as if none had
        // been given.
        if (!chosen.language.empty())
            return chosen;
    }
    if (DeviceLanguage fromSdl = FromSdl(); !fromSdl.language.empty())
        return fromSdl;
    if (DeviceLanguage fromEnvironment = FromEnvironment(); !fromEnvironment.language.empty())
        return fromEnvironment;
    return {"en", "en"};
}

} // namespace wordvane::platform
