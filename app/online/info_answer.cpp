#include "online/info_answer.h"

#include "storage/settings_keys.h"

#include <string>

namespace wordvane::online {

namespace {

// Empty pieces are kept, so "a||b" gives "a", "" and "b", and the caller's three-part test can
// rely on positions.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

std::optional<std::vector<InfoVersionLine>> ParseInfoAnswer(std::string_view answer)
{
    std::string text;
    text.reserve(answer.size());
    for (char c : answer) {
        if (c != '\r') {
            text.push_back(c);
        }
    }

    std::vector<InfoVersionLine> lines;
    size_t lineCount = 0;
    size_t idCount = 0;
    for (std::string_view line : Split(text, '\n')) {
        if (line.empty()) {
            continue;
        }
        if (++lineCount > kInfoMaxLines || line.size() > kInfoMaxLineBytes) {
            return std::nullopt;
        }
        const std::vector<std::string_view> parts = Split(line, '|');
        if (parts.size() != 3 || parts[0] != "base") {
            continue;
        }
        const std::optional<int32_t> version = storage::ParseDecimalInt(parts[1]);
        if (!version || *version < 0) {
            continue;
        }
        if (*version > kInfoMaxVersion) {
            return std::nullopt;
        }
        InfoVersionLine parsed;
        parsed.version = *version;
        for (std::string_view piece : Split(parts[2], ',')) {
            const std::optional<int32_t> id = storage::ParseDecimalInt(piece);
            if (id && *id >= 0) {
                if (++idCount > kInfoMaxPackIds) {
                    return std::nullopt;
                }
                parsed.packIds.push_back(*id);
            }
        }
        lines.push_back(std::move(parsed));
    }
    return lines;
}

} // namespace wordvane::online
