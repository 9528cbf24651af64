// Level payloads and the service's item list.

#include "online/sync_payload.h"

#include <limits>

namespace wordvane::online {

namespace {

void PutInt32(std::vector<uint8_t>& out, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>((bits >> shift) & 0xffu));
    }
}

bool PutHistory(std::vector<uint8_t>& out, const platform::DotNetList<uint8_t>& history)
{
    if (history.Count() > 255) {
        return false;
    }
    out.push_back(static_cast<uint8_t>(history.Count()));
    out.insert(out.end(), history.begin(), history.end());
    return true;
}

class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes)
        : bytes_(bytes)
    {
    }
    bool AtEnd() const { return at_ == bytes_.size(); }
    bool Byte(uint8_t& value)
    {
        if (at_ >= bytes_.size()) {
            return false;
        }
        value = bytes_[at_++];
        return true;
    }
    bool Int32(int32_t& value)
    {
        if (bytes_.size() - at_ < 4) {
            return false;
        }
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            bits |= static_cast<uint32_t>(bytes_[at_++]) << (8 * i);
        }
        value = static_cast<int32_t>(bits);
        return true;
    }
    bool History(platform::DotNetList<uint8_t>& history)
    {
        uint8_t count = 0;
        if (!Byte(count) || bytes_.size() - at_ < count) {
            return false;
        }
        for (uint8_t i = 0; i < count; ++i) {
            history.Add(bytes_[at_++]);
        }
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

} // namespace

std::optional<std::vector<uint8_t>> WriteLevelPayload(
    uint8_t levelState, const platform::NrbfPhraseList& records)
{
    std::vector<uint8_t> out;
    out.push_back(levelState);
    for (const platform::NrbfPhraseRecord& record : records) {
        PutInt32(out, record.btime);
        PutInt32(out, record.questionIter);
        PutInt32(out, record.answerIter);
        out.push_back(record.state);
        if (!PutHistory(out, record.learn) || !PutHistory(out, record.listen)) {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<LevelPayload> ReadLevelPayload(std::span<const uint8_t> bytes)
{
    Reader reader(bytes);
    LevelPayload payload;
    if (!reader.Byte(payload.levelState) || payload.levelState > 2) {
        return std::nullopt;
    }
    while (!reader.AtEnd()) {
        platform::NrbfPhraseRecord record;
        if (!reader.Int32(record.btime) || !reader.Int32(record.questionIter)
            || !reader.Int32(record.answerIter) || !reader.Byte(record.state) || record.state > 1
            || !reader.History(record.learn) || !reader.History(record.listen)) {
            return std::nullopt;
        }
        payload.records.Add(std::move(record));
    }
    return payload;
}

std::optional<int> ParseCounter(std::string_view text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<int>(value);
}

std::optional<std::vector<std::pair<int, int>>> ParseSyncItemList(std::string_view text)
{
    std::vector<std::pair<int, int>> items;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) {
            continue;
        }
        const size_t equals = piece.find('=');
        if (equals == std::string_view::npos || piece.find('=', equals + 1) != std::string_view::npos) {
            return std::nullopt;
        }
        const std::optional<int> id = ParseCounter(piece.substr(0, equals));
        const std::optional<int> counter = ParseCounter(piece.substr(equals + 1));
        if (!id || !counter) {
            return std::nullopt;
        }
        items.emplace_back(*id, *counter);
    }
    return items;
}

} // namespace wordvane::online
