/*
 * Finds key-value rows straight in the bytes of a SQLite file, so that rows stay reachable when
 * the tree above them is damaged. The walk checks the file header, notes the free pages, then
 * visits the other pages by number without following tree links. On each page a cell's payload is
 * gathered, with its overflow chain, then decoded and handed to the callback as it is found. What
 * does not parse is skipped silently, and a key may be reported more than once, so the caller
 * decides which value counts.
 */
#include "platform/store_pages.h"

#include <optional>
#include <set>
#include <vector>

// The layout is SQLite's documented file format: a 100-byte header on the first page, b-tree
// pages whose first byte names their kind, cells found through a pointer array, records of a
// header of serial types followed by the fields, and payloads too large for a page continued on
// a chain of overflow pages.

namespace wordvane::platform {
namespace {

// A WITHOUT ROWID table is stored as an index b-tree, where interior cells carry whole rows too,
// so both kinds are read.
constexpr uint8_t kIndexInterior = 0x02;
constexpr uint8_t kIndexLeaf = 0x0a;

// The caller must make sure that four bytes exist at `at`. The cast through uint8_t keeps a byte
// of 0x80 or more from being sign-extended.
uint32_t Big32(std::string_view bytes, size_t at)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24)
        | (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8)
        | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

uint32_t Big16(std::string_view bytes, size_t at)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 8)
        | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1]));
}

// A varint at `at` within `limit`; advances `at`.
std::optional<uint64_t> Varint(std::string_view bytes, size_t& at, size_t limit)
{
    uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= limit)
            return std::nullopt;
        const uint8_t byte = static_cast<uint8_t>(bytes[at++]);
        // Eight bytes give seven bits each and a ninth gives all eight, 64 in total. For example,
        // 0x81 0x48 reads as (1 << 7) | 0x48 = 200.
        if (i == 8)
            return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0)
            return value;
    }
    return std::nullopt;
}

class PageReader {
public:
    // The page count rounds down, so a cut-off last page is ignored and pages 1 to pages_ are all
    // full length.
    PageReader(std::string_view file, uint32_t pageSize, uint32_t usable)
        : file_(file)
        , pageSize_(pageSize)
        , usable_(usable)
        , pages_(static_cast<uint32_t>(file.size() / pageSize))
    {
    }

    uint32_t Pages() const { return pages_; }

    std::string_view Page(uint32_t number) const
    {
        return file_.substr(static_cast<size_t>(number - 1) * pageSize_, pageSize_);
    }

    // The pages on the free list (its trunk pages and the pages they name).
    std::set<uint32_t> FreePages() const
    {
        std::set<uint32_t> free;
        uint32_t trunk = Big32(file_, 32);
        // A trunk number already in the set ends the walk, so a looped list cannot run forever.
        while (trunk >= 1 && trunk <= pages_ && free.insert(trunk).second) {
            std::string_view page = Page(trunk);
            const uint32_t count = Big32(page, 4);
            // The count comes from the file, so the usable size bounds it as well.
            for (uint32_t i = 0; i < count && 8 + 4 * (i + 1) <= usable_; ++i)
                free.insert(Big32(page, 8 + 4 * i));
            trunk = Big32(page, 0);
        }
        return free;
    }

    void Cells(uint32_t number, const std::function<void(const StoreCell&)>& found) const
    {
        std::string_view page = Page(number);
        // Only the b-tree header moves on page 1; cell pointers still count from the start of the
        // page.
        const size_t start = number == 1 ? 100 : 0;
        const uint8_t kind = static_cast<uint8_t>(page[start]);
        if (kind != kIndexInterior && kind != kIndexLeaf)
            return;
        const size_t header = kind == kIndexInterior ? 12 : 8;
        const uint32_t cells = Big16(page, start + 3);
        for (uint32_t i = 0; i < cells; ++i) {
            const size_t pointerAt = start + header + 2 * i;
            if (pointerAt + 2 > usable_)
                return;
            size_t at = Big16(page, pointerAt);
            if (kind == kIndexInterior)
                at += 4; // the left child's page number
            // One bad pointer costs only its own cell.
            if (at >= usable_)
                continue;
            std::string payload;
            if (Payload(page, at, payload))
                Record(payload, found);
        }
    }

private:
    // The cell's payload at `at`, with its overflow chain.
    bool Payload(std::string_view page, size_t at, std::string& payload) const
    {
        const std::optional<uint64_t> size = Varint(page, at, usable_);
        if (!size || *size > file_.size())
            return false;
        // With 4096 usable bytes, most is 1002 and least is 489. A payload of 5000 keeps 489 +
        // 4511 % 4092 = 908 bytes here and fills one overflow page with 4092. One of 2000 would
        // give 2000, above most, so it keeps 489.
        const uint64_t most = (static_cast<uint64_t>(usable_) - 12) * 64 / 255 - 23;
        uint64_t local = *size;
        if (*size > most) {
            const uint64_t least = (static_cast<uint64_t>(usable_) - 12) * 32 / 255 - 23;
            const uint64_t fill = least + (*size - least) % (usable_ - 4);
            local = fill <= most ? fill : least;
        }
        if (at + local > usable_)
            return false;
        payload.assign(page.substr(at, local));
        if (local == *size)
            return true;
        if (at + local + 4 > usable_)
            return false;
        uint32_t next = Big32(page, at + local);
        std::set<uint32_t> seen;
        while (payload.size() < *size) {
            // A page seen twice means a looped chain, and the cell is given up rather than
            // returned in part.
            if (next < 1 || next > pages_ || !seen.insert(next).second)
                return false;
            std::string_view overflow = Page(next);
            const size_t take = std::min<uint64_t>(usable_ - 4, *size - payload.size());
            payload.append(overflow.substr(4, take));
            next = Big32(overflow, 0);
        }
        return true;
    }

    static void Record(std::string_view payload, const std::function<void(const StoreCell&)>& found)
    {
        size_t at = 0;
        const std::optional<uint64_t> headerSize = Varint(payload, at, payload.size());
        if (!headerSize || *headerSize > payload.size())
            return;
        std::vector<uint64_t> types;
        while (at < *headerSize) {
            const std::optional<uint64_t> type = Varint(payload, at, *headerSize);
            if (!type)
                return;
            types.push_back(*type);
        }
        // A row has exactly two fields and a text key. Text types are odd from 13 up, with length
        // (type - 13) / 2, so 23 means five bytes.
        if (types.size() != 2 || types[0] < 13 || types[0] % 2 == 0)
            return;
        size_t body = static_cast<size_t>(*headerSize);
        const uint64_t keySize = (types[0] - 13) / 2;
        if (keySize > payload.size() - body)
            return;
        StoreCell cell;
        cell.key.assign(payload.substr(body, keySize));
        body += keySize;
        const uint64_t type = types[1];
        const size_t left = payload.size() - body;
        if (type >= 13 && type % 2 == 1) {
            const uint64_t size = (type - 13) / 2;
            // The value must fill the rest of the payload exactly; any other length marks a record
            // that does not fit this table.
            if (size != left)
                return;
            cell.valueIsText = true;
            cell.text.assign(payload.substr(body, size));
        } else if (type == 8 || type == 9) {
            if (left != 0)
                return;
            // Types 8 and 9 are the integers 0 and 1, held in the type alone.
            cell.number = type == 9 ? 1 : 0;
        } else if (type >= 1 && type <= 6) {
            static constexpr size_t kSizes[] = {0, 1, 2, 3, 4, 6, 8};
            const size_t size = kSizes[type];
            if (size != left)
                return;
            uint64_t raw = 0;
            for (size_t i = 0; i < size; ++i)
                raw = (raw << 8) | static_cast<uint8_t>(payload[body + i]);
            // Sign-extended from its width.
            const unsigned shift = static_cast<unsigned>(64 - 8 * size);
            // A single byte 0xFE is shifted up by 56 and back down, giving -2.
            cell.number = static_cast<int64_t>(raw << shift) >> shift;
        } else {
            return;
        }
        found(cell);
    }

    // A view, not a copy: the file's bytes must outlive the reader.
    std::string_view file_;
    uint32_t pageSize_;
    uint32_t usable_;
    uint32_t pages_;
};

} // namespace

void ForEachStoreCell(std::string_view file, const std::function<void(const StoreCell&)>& found)
{
    if (file.size() < 100 || file.substr(0, 16) != std::string_view("SQLite format 3\0", 16))
        return;
    uint32_t pageSize = Big16(file, 16);
    // 65536 does not fit in two bytes, so the format stores it as 1.
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return;
    const uint32_t reserved = static_cast<uint8_t>(file[20]);
    // Leaves at least 481 usable bytes, so the unsigned subtractions in Payload cannot wrap.
    if (reserved >= pageSize - 480)
        return;
    PageReader reader(file, pageSize, pageSize - reserved);
    const std::set<uint32_t> free = reader.FreePages();
    for (uint32_t page = 1; page <= reader.Pages(); ++page) {
        // Free pages can still hold old rows, and reading them could bring deleted keys back.
        if (free.count(page) == 0)
            reader.Cells(page, found);
    }
}

} // namespace wordvane::platform
