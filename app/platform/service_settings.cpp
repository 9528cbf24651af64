/*
 * Finds and parses a small settings file of key and address lines. The path comes from the
 * environment, and the reader takes it as an argument, so an empty path simply counts as no file.
 * Parsing stops at the first bad line and drops whatever was gathered before it. A missing file
 * leaves the problem text untouched, while a refused one fills it in, which is how a caller can
 * tell the two apart.
 */
#include "platform/service_settings.h"

#include "platform/files.h"

#include <cstdlib>

namespace wordvane::platform {

namespace {

constexpr size_t kMaxFileSize = 8192;
constexpr size_t kMaxUrlLength = 2048;

// An absolute http(s) address with a host and no blanks or control characters.
bool PlainUrl(const std::string& url)
{
    size_t start = url.rfind("https://", 0) == 0 ? 8 : url.rfind("http://", 0) == 0 ? 7 : 0;
    if (start == 0 || url.size() <= start || url.size() > kMaxUrlLength || url[start] == '/') {
        return false;
    }
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fail as control
    // characters.
    for (unsigned char c : url) {
        if (c <= ' ' || c == 0x7f) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string ServiceSettingsPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value is passed over in favour of HOME.
    if (config && config[0] == '/') {
        return std::string(config) + "/wordvane/service";
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return std::string(home) + "/.config/wordvane/service";
    }
    return {};
}

std::optional<ServiceSettings> ReadServiceSettings(const std::string& path, std::string* problem)
{
    auto refuse = [&](const std::string& why) -> std::optional<ServiceSettings> {
        if (problem) {
            *problem = path + ": " + why;
        }
        return std::nullopt;
    };
    if (path.empty() || !files::Exists(path)) {
        return std::nullopt;
    }
    std::optional<std::string> text = files::ReadText(path);
    if (!text) {
        return refuse("cannot be read");
    }
    if (text->size() > kMaxFileSize) {
        return refuse("too large");
    }
    ServiceSettings settings;
    bool seenSite = false;
    bool seenDictionary = false;
    size_t number = 0;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        std::string line = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text->size() : end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // Splits at the first space only: a second space stays in the value, which PlainUrl then
        // refuses. Without a space the value is empty and refused too.
        const size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        const std::string where = "line " + std::to_string(number);
        bool* seen = key == "site" ? &seenSite : key == "dictionary" ? &seenDictionary : nullptr;
        if (!seen) {
            return refuse(
                where + ": unknown setting \"" + key.substr(0, 20) + "\" (known: site, dictionary)");
        }
        if (*seen) {
            return refuse(where + ": \"" + key + "\" is set twice");
        }
        if (!PlainUrl(value)) {
            return refuse(where + ": \"" + key + "\" wants an http:// or https:// address");
        }
        *seen = true;
        (key == "site" ? settings.siteUrl : settings.dictionaryUrl) = value;
    }
    // An empty or comment-only file gets here with both addresses empty, which is a success.
    return settings;
}

} // namespace wordvane::platform
