#pragma once
// ZIP archives: the level packs and the packed payloads of account sync.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wordvane::platform {

enum class ZipOutcome {
    Ok,
    // Not an archive, unreadable entry data, or an entry that may not be extracted.
    Damaged,
    // The target folder or a file in it could not be written.
    WriteFailed,
};

// No entry is inflated beyond this unless the caller asks for less, so a hostile archive cannot
// exhaust memory.
inline constexpr uint64_t kZipMaxEntryBytes = 256ull * 1024 * 1024;

// What an extraction may write. Every bound is checked on the sizes the archive declares before
// anything is written, and the data that is then inflated may not exceed what was declared.
struct ZipLimits {
    uint64_t maxEntryBytes = kZipMaxEntryBytes;
    uint64_t maxTotalBytes = 4 * kZipMaxEntryBytes;
    // Unpacked bytes of all entries per byte of the archive; 0 for no such bound. Archives that
    // unpack to less than ratioFloorBytes are not held to it, so tiny ones of text may shrink well.
    uint64_t maxRatio = 0;
    uint64_t ratioFloorBytes = 0;
    // Entries in all; 0 for no such bound. Checked before any name is read; give it to the Open
    // functions as well to have it hold before the directory is read.
    size_t maxEntries = 0;
};

class ZipArchive {
public:
    // Null when the bytes or the file are not a readable archive (an empty input included). With
    // maxEntries, also null when the end of the archive declares more entries or none at all (see
    // ZipDeclaredEntries), found before the directory is read: reading that takes time by the
    // number of entries.
    static std::unique_ptr<ZipArchive> OpenMemory(std::vector<uint8_t> bytes, size_t maxEntries = 0);
    static std::unique_ptr<ZipArchive> OpenFile(const std::string& path, size_t maxEntries = 0);

    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    size_t EntryCount() const;
    std::vector<std::string> EntryNames() const;
    // The whole decompressed content of one entry; nothing when it is missing, damaged, or larger
    // than maxBytes (known from its declared size before anything is inflated).
    std::optional<std::vector<uint8_t>> ReadEntry(size_t index, uint64_t maxBytes = kZipMaxEntryBytes) const;

    // Writes every entry as a file directly into folder (which must exist). Entry names that are
    // empty, absolute, contain "/" or "\\" or "..", repeat, or name a file already in the folder make
    // the whole archive Damaged before anything is written, and so do declared sizes beyond the
    // limits. Entries are streamed to their files, never held whole. On any failure the files this
    // call wrote are removed again.
    ZipOutcome ExtractAll(const std::string& folder, const ZipLimits& limits = {}) const;

private:
    struct Handle;
    struct EntrySize;
    std::optional<EntrySize> DeclaredSize(size_t index) const;
    // Streams one entry to sink chunk by chunk; Damaged as soon as it inflates past declared bytes
    // or when it ends short, WriteFailed when sink returns false.
    ZipOutcome Inflate(
        size_t index, uint64_t declared, const std::function<bool(const uint8_t*, size_t)>& sink) const;
    explicit ZipArchive(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

struct ZipWriteEntry {
    std::string name;
    std::span<const uint8_t> data;
    // Deflate at the default level, or stored as it is (for data that does not shrink).
    bool compress = true;
};

// An archive holding the entries in the given order; nothing on failure.
std::optional<std::vector<uint8_t>> ZipEntries(std::span<const ZipWriteEntry> entries);
// A one-entry archive compressed with Deflate at the default level; nothing on failure.
std::optional<std::vector<uint8_t>> ZipSingleEntry(std::string_view entryName, std::span<const uint8_t> data);
// The content of entry 0 of an archive in memory, whatever its name; nothing when there is none or
// it is larger than maxBytes.
std::optional<std::vector<uint8_t>> UnzipFirstEntry(
    std::span<const uint8_t> archive, uint64_t maxBytes = kZipMaxEntryBytes);

// The number of entries the end records at the archive's tail declare (ZIP64 ones included), read
// without the directory. When several records could be meant, the largest count any of them
// declares, so that a forged one cannot hide the real count. Nothing when no record is found that
// agrees with the archive: its directory lying before it and large enough for its entries.
std::optional<uint64_t> ZipDeclaredEntries(std::span<const uint8_t> archive);

// Whether an entry name may become a file name inside the extraction folder.
bool IsSafeZipEntryName(std::string_view name);

} // namespace wordvane::platform
