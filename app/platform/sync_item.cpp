/*
 * Reads and writes the bytes of a synced item and decides whether an item is acceptable.
 * WriteLevelPayload lays a level out as one state byte followed by its records, and
 * ReadLevelPayload walks the same layout through Reader, refusing what is out of range. The two
 * validity checks share one path: unpack the archive, let the item id choose between a favourites
 * text and a level payload, and take the counter the content carries. An upload must also declare
 * exactly that counter.
 */
#include "platform/sync_item.h"

#include "platform/zip_archive.h"

#include <algorithm>
#include <limits>

namespace wordvane::platform {

namespace {

// Low byte first, the order Reader::Counter expects: 300 is written as 2C 01 00 00. The bits are
// shifted as unsigned so a negative value has no sign to drag along.
void PutInt32(std::vector<uint8_t>& out, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>((bits >> shift) & 0xffu));
    }
}

// The limit is what the single count byte can hold; kSyncMaxHistory is applied when reading. On
// false nothing has been appended for this history.
bool PutHistory(std::vector<uint8_t>& out, const DotNetList<uint8_t>& history)
{
    if (history.Count() > 255) {
        return false;
    }
    out.push_back(static_cast<uint8_t>(history.Count()));
    out.insert(out.end(), history.begin(), history.end());
    return true;
}

// A cursor over borrowed bytes, which must outlive it. at_ never passes the end, so the remaining
// size computed by subtraction cannot wrap. A failed read may already have moved the cursor, so
// the caller must give up on the whole payload.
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
    // A counter or a time as the app writes them: never negative, never above the counter bound.
    bool Counter(int32_t& value)
    {
        if (bytes_.size() - at_ < 4) {
            return false;
        }
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            // Widened before the shift: a byte of 0x80 or more moved up by 24 bits would overflow
            // a signed int.
            bits |= static_cast<uint32_t>(bytes_[at_++]) << (8 * i);
        }
        value = static_cast<int32_t>(bits);
        // Bytes with the top bit set come out negative here and are refused, such as FF FF FF FF,
        // which reads as -1.
        return value >= 0 && value <= kSyncMaxCounter;
    }
    bool History(DotNetList<uint8_t>& history)
    {
        uint8_t count = 0;
        // Byte moves past the count first, so the remaining size covers only the entries. A count
        // of 0 is valid and adds nothing.
        if (!Byte(count) || count > kSyncMaxHistory || bytes_.size() - at_ < count) {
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

// "42=abc" gives 42. What follows the equals sign is only checked for being ASCII and holding no
// second one.
std::optional<int32_t> FavouritesCounter(std::span<const uint8_t> content)
{
    if (std::any_of(content.begin(), content.end(), [](uint8_t b) { return b > 127; })) {
        return std::nullopt;
    }
    const auto equals = std::find(content.begin(), content.end(), static_cast<uint8_t>('='));
    if (equals == content.end()
        || std::find(equals + 1, content.end(), static_cast<uint8_t>('=')) != content.end()) {
        return std::nullopt;
    }
    const auto digits = equals - content.begin();
    // Ten digits are enough for kSyncMaxCounter and keep the sum far inside 64 bits. Leading zeros
    // use up places but are accepted, so "007=" gives 7.
    if (digits == 0 || digits > 10) {
        return std::nullopt;
    }
    int64_t counter = 0;
    for (auto at = content.begin(); at != equals; ++at) {
        if (*at < '0' || *at > '9') {
            return std::nullopt;
        }
        counter = counter * 10 + (*at - '0');
    }
    if (counter > kSyncMaxCounter) {
        return std::nullopt;
    }
    return static_cast<int32_t>(counter);
}

} // namespace

// An empty list gives a payload of just the state byte, which ReadLevelPayload accepts but
// SyncItemCounter does not.
std::optional<std::vector<uint8_t>> WriteLevelPayload(uint8_t levelState, const NrbfPhraseList& records)
{
    std::vector<uint8_t> out;
    out.push_back(levelState);
    for (const NrbfPhraseRecord& record : records) {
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
        // Tested only while bytes remain, so exactly kSyncMaxLevelRecords records pass and one
        // more refuses the payload.
        if (static_cast<size_t>(payload.records.Count()) >= kSyncMaxLevelRecords) {
            return std::nullopt;
        }
        NrbfPhraseRecord record;
        // The order of these reads is the byte layout and must match WriteLevelPayload. The first
        // failure stops the chain.
        if (!reader.Counter(record.btime) || !reader.Counter(record.questionIter)
            || !reader.Counter(record.answerIter) || !reader.Byte(record.state) || record.state > 1
            || !reader.History(record.learn) || !reader.History(record.listen)) {
            return std::nullopt;
        }
        payload.records.Add(std::move(record));
    }
    return payload;
}

bool IsFavouritesItem(int64_t itemId)
{
    // 1299105 / 100 is 12991, whose last three digits are 991, so that id is a favourites list.
    return itemId >= 0 && (itemId / 100) % 1000 == 991;
}

std::optional<std::vector<uint8_t>> UnpackSyncPayload(std::span<const uint8_t> packed)
{
    if (packed.size() > kSyncMaxPackedBytes) {
        return std::nullopt;
    }
    return UnzipFirstEntry(packed, kSyncMaxPayloadBytes);
}

std::optional<int32_t> SyncItemCounter(int64_t itemId, std::span<const uint8_t> content)
{
    if (content.size() > kSyncMaxPayloadBytes) {
        return std::nullopt;
    }
    if (IsFavouritesItem(itemId)) {
        return FavouritesCounter(content);
    }
    const std::optional<LevelPayload> payload = ReadLevelPayload(content);
    if (!payload || payload->records.Empty()) {
        return std::nullopt;
    }
    // Only the question and answer counters compete; btime plays no part. Reading has already
    // refused negative values, so 0 is a true lower bound.
    int32_t highest = 0;
    for (const NrbfPhraseRecord& record : payload->records) {
        highest = std::max({highest, record.questionIter, record.answerIter});
    }
    return highest;
}

bool IsValidSyncItem(int64_t itemId, std::span<const uint8_t> packed)
{
    if (itemId < 0 || itemId > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    const std::optional<std::vector<uint8_t>> content = UnpackSyncPayload(packed);
    return content && SyncItemCounter(itemId, *content).has_value();
}

bool IsValidSyncUpload(int64_t itemId, int64_t counter, std::span<const uint8_t> packed)
{
    if (itemId < 0 || itemId > std::numeric_limits<int32_t>::max() || counter < 0) {
        return false;
    }
    const std::optional<std::vector<uint8_t>> content = UnpackSyncPayload(packed);
    if (!content) {
        return false;
    }
    const std::optional<int32_t> carried = SyncItemCounter(itemId, *content);
    // Records whose highest counters are 40 for questions and 38 for answers carry 40, so only an
    // upload declaring 40 passes.
    return carried && counter == *carried;
}

} // namespace wordvane::platform
