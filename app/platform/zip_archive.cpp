/*
 * Reads, extracts and writes ZIP archives through libzip, which is loaded on first use. Given an
 * entry limit, opening first scans the archive's end records itself, so an archive that declares
 * too many entries is turned away before libzip parses its directory. Reading and extracting share
 * one loop, Inflate, which holds each entry to its declared size; limits checked against declared
 * sizes therefore also bound the real output. Writing builds the archive in a memory source, which
 * has to outlive the libzip archive so that the finished bytes can be read back.
 */
#include "platform/zip_archive.h"
#include "platform/library_binder.h"

#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace wordvane::platform {

namespace {

// libzip, loaded with the first archive opened or written rather than with the program: the first
// frames open none, and the library with the compressors and the cryptography it depends on is a
// large part of what a start would load.
struct ZipApi {
    // decltype does not evaluate its operand, so these take their signatures from zip.h without
    // making the program link to the library's symbols.
    decltype(&zip_close) close = nullptr;
    decltype(&zip_discard) discard = nullptr;
    decltype(&zip_error_fini) error_fini = nullptr;
    decltype(&zip_error_init) error_init = nullptr;
    decltype(&zip_fclose) fclose = nullptr;
    decltype(&zip_file_add) file_add = nullptr;
    decltype(&zip_fopen_index) fopen_index = nullptr;
    decltype(&zip_fread) fread = nullptr;
    decltype(&zip_get_name) get_name = nullptr;
    decltype(&zip_get_num_entries) get_num_entries = nullptr;
    decltype(&zip_open) open = nullptr;
    decltype(&zip_open_from_source) open_from_source = nullptr;
    decltype(&zip_set_file_compression) set_file_compression = nullptr;
    decltype(&zip_source_buffer) source_buffer = nullptr;
    decltype(&zip_source_buffer_create) source_buffer_create = nullptr;
    decltype(&zip_source_close) source_close = nullptr;
    decltype(&zip_source_free) source_free = nullptr;
    decltype(&zip_source_keep) source_keep = nullptr;
    decltype(&zip_source_open) source_open = nullptr;
    decltype(&zip_source_read) source_read = nullptr;
    decltype(&zip_source_stat) source_stat = nullptr;
    decltype(&zip_stat_index) stat_index = nullptr;
    decltype(&zip_stat_init) stat_init = nullptr;
};

// Null when the binder did not find what it was asked for. The static is initialised once, even
// under concurrent first calls, so a failed load is remembered and not tried again.
const ZipApi* LoadedZip()
{
    // Set inside the initialiser below and therefore declared before it; later calls see the value
    // the first one left.
    static bool ok = false;
    static const ZipApi loaded = [] {
        ZipApi api;
        LibraryBinder bind("libzip.so.4");
        bind(api.close, "zip_close");
        bind(api.discard, "zip_discard");
        bind(api.error_fini, "zip_error_fini");
        bind(api.error_init, "zip_error_init");
        bind(api.fclose, "zip_fclose");
        bind(api.file_add, "zip_file_add");
        bind(api.fopen_index, "zip_fopen_index");
        bind(api.fread, "zip_fread");
        bind(api.get_name, "zip_get_name");
        bind(api.get_num_entries, "zip_get_num_entries");
        bind(api.open, "zip_open");
        bind(api.open_from_source, "zip_open_from_source");
        bind(api.set_file_compression, "zip_set_file_compression");
        bind(api.source_buffer, "zip_source_buffer");
        bind(api.source_buffer_create, "zip_source_buffer_create");
        bind(api.source_close, "zip_source_close");
        bind(api.source_free, "zip_source_free");
        bind(api.source_keep, "zip_source_keep");
        bind(api.source_open, "zip_source_open");
        bind(api.source_read, "zip_source_read");
        bind(api.source_stat, "zip_source_stat");
        bind(api.stat_index, "zip_stat_index");
        bind(api.stat_init, "zip_stat_init");
        // The library stays loaded for the rest of the process, as a linked one would.
        ok = bind.found();
        return ok ? api : ZipApi {};
    }();
    return ok ? &loaded : nullptr;
}

// Only called where an archive, and so the library, is already there.
const ZipApi& Zip()
{
    return *LoadedZip();
}

// Discards, which frees the archive without writing any changes. A writer must call close itself
// and then release the pointer.
struct ZipCloser {
    void operator()(zip_t* archive) const { Zip().discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { Zip().fclose(file); }
};
struct ZipSourceFreer {
    void operator()(zip_source_t* source) const { Zip().source_free(source); }
};
// Owns the descriptor from aggregate initialisation on; a failed open leaves -1 here, which is not
// closed.
struct FdCloser {
    int fd = -1;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;
using ZipSourcePtr = std::unique_ptr<zip_source_t, ZipSourceFreer>;

// Reads length bytes at offset of the archive into target; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, uint8_t* target, size_t length)>;

// Put together byte by byte, so neither the host's byte order nor the alignment of the pointer
// matters: 0x50 0x4b gives 0x4b50.
uint16_t Le16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

uint32_t Le32(const uint8_t* at)
{
    // Widened before the shift: a 16-bit half would be promoted to a signed int, and one of 0x8000
    // or more would not fit after shifting by 16.
    return static_cast<uint32_t>(Le16(at)) | static_cast<uint32_t>(Le16(at + 2)) << 16;
}

uint64_t Le64(const uint8_t* at)
{
    return static_cast<uint64_t>(Le32(at)) | static_cast<uint64_t>(Le32(at + 4)) << 32;
}

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr size_t kEndBytes = 22;
constexpr size_t kZip64LocatorBytes = 20;
constexpr size_t kZip64EndBytes = 56;
constexpr size_t kMaxCommentBytes = 0xffff;
// No directory entry is shorter than its fixed part.
constexpr uint64_t kDirectoryEntryBytes = 46;

// Scans for every end record a reader might settle on and returns the largest entry count found
// among those whose directory fits. Taking the largest matters because an archive can hold several
// candidates, and libzip may choose another than this scan would. None when reading fails or no
// candidate is consistent in itself.
std::optional<uint64_t> DeclaredEntries(uint64_t archiveBytes, const ReadAt& read)
{
    if (archiveBytes < kEndBytes)
        return std::nullopt;
    // The end record lies within a comment's reach of the end, a ZIP64 locator right before it.
    const size_t window = static_cast<size_t>(
        std::min<uint64_t>(archiveBytes, kEndBytes + kMaxCommentBytes + kZip64LocatorBytes));
    const uint64_t start = archiveBytes - window;
    std::vector<uint8_t> tail(window);
    if (!read(start, tail.data(), window))
        return std::nullopt;

    bool agrees = false;
    uint64_t most = 0;
    // Starts at the last position where a whole record fits and ends at 0. For an archive of
    // exactly 22 bytes i starts at 1 and the body runs once, with i = 0.
    for (size_t i = window - kEndBytes + 1; i-- > 0;) {
        const uint8_t* end = tail.data() + i;
        if (Le32(end) != kEndSignature)
            continue;
        const uint64_t position = start + i;
        uint64_t diskEntries = Le16(end + 8);
        uint64_t entries = Le16(end + 10);
        uint64_t directoryBytes = Le32(end + 12);
        uint64_t directoryOffset = Le32(end + 16);
        uint64_t disk = Le16(end + 4);
        uint64_t directoryDisk = Le16(end + 6);
        uint64_t recordPosition = position;
        uint64_t classicMost = 0;
        // The record's own comment must end within the archive; bytes after it are tolerated. A
        // record failing this can still raise the maximum, but cannot make the result valid.
        bool readable = position + kEndBytes + Le16(end + 20) <= archiveBytes;

        // A ZIP64 locator before the record points at the record that holds the real numbers.
        uint8_t locator[kZip64LocatorBytes];
        // Read from the archive rather than from tail, since a record near the start of the window
        // has its locator before the window.
        if (position >= kZip64LocatorBytes && read(position - kZip64LocatorBytes, locator, sizeof locator)
            && Le32(locator) == kZip64LocatorSignature) {
            const uint64_t zip64Position = Le64(locator + 8);
            uint8_t zip64[kZip64EndBytes];
            // The first test keeps the subtraction in the second from wrapping; together they
            // require the whole ZIP64 record to end before its locator.
            if (position - kZip64LocatorBytes >= kZip64EndBytes
                && zip64Position <= position - kZip64LocatorBytes - kZip64EndBytes
                && read(zip64Position, zip64, sizeof zip64) && Le32(zip64) == kZip64EndSignature) {
                // Counts the short record gives beside the ZIP64 one may be what a reader takes.
                for (uint64_t shortCount : {diskEntries, entries}) {
                    // 0xffff in the short record only says that the count is in the ZIP64 record,
                    // so it must not raise the maximum.
                    if (shortCount != 0xffff)
                        classicMost = std::max(classicMost, shortCount);
                }
                disk = Le32(zip64 + 16);
                directoryDisk = Le32(zip64 + 20);
                diskEntries = Le64(zip64 + 24);
                entries = Le64(zip64 + 32);
                directoryBytes = Le64(zip64 + 40);
                directoryOffset = Le64(zip64 + 48);
                // The directory has to end before the ZIP64 record now, not merely before the
                // short one.
                recordPosition = zip64Position;
            } else {
                readable = false;
            }
        }

        // A record whose directory lies within the archive, before it, is one a reader may take.
        if (disk != 0 || directoryDisk != 0 || directoryOffset > recordPosition
            || directoryBytes > recordPosition - directoryOffset)
            continue;
        // Counts from records that fail the agreement test below are included on purpose: they can
        // only make the limit stricter.
        most = std::max({most, entries, diskEntries, classicMost});
        // A count must be possible for the directory's size: 3 entries need at least 138 bytes,
        // and with 137 the division gives 2, so the record does not agree.
        if (readable && entries == diskEntries && entries <= directoryBytes / kDirectoryEntryBytes)
            agrees = true;
    }
    if (!agrees)
        return std::nullopt;
    return most;
}

// An empty folder leaves the name relative to the working directory.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

} // namespace

struct ZipArchive::Handle {
    // The archive reads from this buffer for its whole life.
    std::vector<uint8_t> bytes;
    // Declared after bytes and so destroyed before it, while the buffer it reads from still
    // exists.
    ZipPtr archive;
    // The size of the archive itself, memory or file.
    uint64_t archiveBytes = 0;
};

struct ZipArchive::EntrySize {
    uint64_t unpacked = 0;
    uint64_t packed = 0;
};

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle)
    : handle_(std::move(handle))
{
}

ZipArchive::~ZipArchive() = default;

// Takes over the bytes. With maxEntries 0 the entry count is not checked; otherwise an archive
// whose count cannot be established is refused like one with too many. Each failure gives null
// without a reason.
std::unique_ptr<ZipArchive> ZipArchive::OpenMemory(std::vector<uint8_t> bytes, size_t maxEntries)
{
    // libzip would take zero bytes for a new, empty archive; for a reader they are no archive at all.
    if (bytes.empty())
        return nullptr;
    if (maxEntries > 0) {
        const std::optional<uint64_t> entries = ZipDeclaredEntries(bytes);
        if (!entries || *entries > maxEntries)
            return nullptr;
    }
    if (!LoadedZip())
        return nullptr;
    auto handle = std::make_unique<Handle>();
    // Moved to its final place before libzip gets the pointer. The source refers to this buffer
    // without copying it, and the 0 passed for freeing leaves ownership here.
    handle->bytes = std::move(bytes);
    handle->archiveBytes = handle->bytes.size();
    zip_error_t error;
    Zip().error_init(&error);
    ZipSourcePtr source(Zip().source_buffer_create(handle->bytes.data(), handle->bytes.size(), 0, &error));
    Zip().error_fini(&error);
    if (!source)
        return nullptr;
    Zip().error_init(&error);
    zip_t* archive = Zip().open_from_source(source.get(), ZIP_RDONLY, &error);
    Zip().error_fini(&error);
    if (!archive)
        return nullptr;
    // The archive owns the source from here on.
    source.release();
    handle->archive.reset(archive);
    return std::unique_ptr<ZipArchive>(new ZipArchive(std::move(handle)));
}

// Only a non-empty regular file, or a link to one, is opened. The handle's byte buffer stays
// empty, since libzip reads from the file.
std::unique_ptr<ZipArchive> ZipArchive::OpenFile(const std::string& path, size_t maxEntries)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return nullptr;
    if (maxEntries > 0) {
        FdCloser file {::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
        if (file.fd < 0)
            return nullptr;
        // Repeats until the full length is there, because pread may return less than asked and a
        // signal may interrupt it. Reaching the end of the file early counts as failure.
        const ReadAt read = [&file](uint64_t offset, uint8_t* target, size_t length) {
            while (length > 0) {
                const ssize_t got = ::pread(file.fd, target, length, static_cast<off_t>(offset));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return false;
                target += got;
                length -= static_cast<size_t>(got);
                offset += static_cast<uint64_t>(got);
            }
            return true;
        };
        const std::optional<uint64_t> entries = DeclaredEntries(static_cast<uint64_t>(info.st_size), read);
        if (!entries || *entries > maxEntries)
            return nullptr;
    }
    if (!LoadedZip())
        return nullptr;
    int errorCode = 0;
    zip_t* archive = Zip().open(path.c_str(), ZIP_RDONLY, &errorCode);
    if (!archive)
        return nullptr;
    auto handle = std::make_unique<Handle>();
    handle->archive.reset(archive);
    handle->archiveBytes = static_cast<uint64_t>(info.st_size);
    return std::unique_ptr<ZipArchive>(new ZipArchive(std::move(handle)));
}

size_t ZipArchive::EntryCount() const
{
    zip_int64_t count = Zip().get_num_entries(handle_->archive.get(), 0);
    // An error is negative, and cast directly it would become a huge count.
    return count < 0 ? 0 : static_cast<size_t>(count);
}

// The position in the result is the entry's index, which ExtractAll relies on. A name libzip
// cannot give becomes empty rather than being left out, so the indices stay aligned, and
// ExtractAll then refuses it.
std::vector<std::string> ZipArchive::EntryNames() const
{
    std::vector<std::string> names;
    size_t count = EntryCount();
    names.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const char* name = Zip().get_name(handle_->archive.get(), i, ZIP_FL_ENC_GUESS);
        names.emplace_back(name ? name : "");
    }
    return names;
}

std::optional<ZipArchive::EntrySize> ZipArchive::DeclaredSize(size_t index) const
{
    zip_stat_t info;
    Zip().stat_init(&info);
    if (Zip().stat_index(handle_->archive.get(), index, 0, &info) != 0)
        return std::nullopt;
    // Every bound rests on the declared size; an entry that does not declare one is not taken.
    if (!(info.valid & ZIP_STAT_SIZE) || !(info.valid & ZIP_STAT_COMP_SIZE))
        return std::nullopt;
    return EntrySize {info.size, info.comp_size};
}

// The declared size is compared with maxBytes before anything is reserved, so a large claim costs
// no memory. An entry of exactly maxBytes is accepted.
std::optional<std::vector<uint8_t>> ZipArchive::ReadEntry(size_t index, uint64_t maxBytes) const
{
    if (index >= EntryCount())
        return std::nullopt;
    const std::optional<EntrySize> size = DeclaredSize(index);
    if (!size || size->unpacked > maxBytes)
        return std::nullopt;
    std::vector<uint8_t> content;
    content.reserve(static_cast<size_t>(size->unpacked));
    const ZipOutcome read = Inflate(index, size->unpacked, [&content](const uint8_t* data, size_t length) {
        content.insert(content.end(), data, data + length);
        return true;
    });
    if (read != ZipOutcome::Ok)
        return std::nullopt;
    return content;
}

// Passes the entry to sink in chunks of at most 16384 bytes and never more than declared in total.
// With 20000 declared, full reads give 16384 and then 3616; had the second read also been full,
// done would be 32768 and that chunk would not reach sink. Sink returning false stops the loop as
// WriteFailed. Whatever was delivered before a failure is the caller's to throw away.
ZipOutcome ZipArchive::Inflate(
    size_t index, uint64_t declared, const std::function<bool(const uint8_t*, size_t)>& sink) const
{
    ZipFilePtr file(Zip().fopen_index(handle_->archive.get(), index, 0));
    if (!file)
        return ZipOutcome::Damaged;
    uint8_t chunk[16384];
    uint64_t done = 0;
    for (;;) {
        zip_int64_t got = Zip().fread(file.get(), chunk, sizeof chunk);
        if (got < 0)
            return ZipOutcome::Damaged;
        if (got == 0)
            break;
        // More data than declared is a lie about the size, and every bound rests on it: libzip
        // hands over all of it, so it is stopped here before memory or disk fills.
        done += static_cast<uint64_t>(got);
        if (done > declared)
            return ZipOutcome::Damaged;
        if (!sink(chunk, static_cast<size_t>(got)))
            return ZipOutcome::WriteFailed;
    }
    // A stored CRC is checked by libzip at the end of the data; a short entry shows up here.
    return done == declared ? ZipOutcome::Ok : ZipOutcome::Damaged;
}

std::optional<uint64_t> ZipDeclaredEntries(std::span<const uint8_t> archive)
{
    return DeclaredEntries(archive.size(), [archive](uint64_t offset, uint8_t* target, size_t length) {
        // Compared by subtraction, since offset + length could wrap.
        if (offset > archive.size() || length > archive.size() - offset)
            return false;
        std::copy_n(archive.begin() + static_cast<std::ptrdiff_t>(offset), length, target);
        return true;
    });
}

// Accepts flat names only, so an archive with folder entries is refused as a whole by ExtractAll.
// Two dots are refused anywhere, which also rules out a harmless "a..b".
bool IsSafeZipEntryName(std::string_view name)
{
    if (name.empty() || name == ".")
        return false;
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return false;
    if (name.find("..") != std::string_view::npos)
        return false;
    return name.find('\0') == std::string_view::npos;
}

// Extracts everything or, as far as its files can be removed again, nothing. The folder must
// already exist, because only files are created. Limits of 0 for maxEntries and maxRatio switch
// those two checks off, whereas 0 for the byte limits admits empty entries only.
ZipOutcome ZipArchive::ExtractAll(const std::string& folder, const ZipLimits& limits) const
{
    // Pass 1: the number of entries, every name and every declared size are checked before any
    // byte is written.
    if (limits.maxEntries > 0 && EntryCount() > limits.maxEntries)
        return ZipOutcome::Damaged;
    std::vector<std::string> names = EntryNames();
    std::vector<uint64_t> sizes;
    std::set<std::string> seen;
    uint64_t total = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (!IsSafeZipEntryName(name) || !seen.insert(name).second)
            return ZipOutcome::Damaged;
        struct stat info { };
        // lstat looks at a link itself, so even a link pointing nowhere counts as an existing
        // name.
        if (::lstat(JoinPath(folder, name).c_str(), &info) == 0)
            return ZipOutcome::Damaged;
        const std::optional<EntrySize> size = DeclaredSize(i);
        // total never exceeds maxTotalBytes, so the subtraction cannot wrap. With a limit of 100
        // and 70 taken, an entry of 31 is refused and one of 30 passes.
        if (!size || size->unpacked > limits.maxEntryBytes || size->unpacked > limits.maxTotalBytes - total)
            return ZipOutcome::Damaged;
        total += size->unpacked;
        sizes.push_back(size->unpacked);
    }
    // Compares the unpacked total with the whole archive, dividing because a product could
    // overflow. With maxRatio 100 and an archive of 1000 bytes, a total of 100099 passes since the
    // division rounds down to 1000, and 100100 is refused; totals up to ratioFloorBytes are
    // exempt.
    if (limits.maxRatio > 0 && total > limits.ratioFloorBytes
        && total / limits.maxRatio > handle_->archiveBytes)
        return ZipOutcome::Damaged;

    // Pass 2: write each entry as a new file, chunk by chunk; O_EXCL keeps an existing file (or a
    // link planted meanwhile) from being overwritten or followed.
    std::vector<std::string> written;
    auto undo = [&written](ZipOutcome outcome) {
        for (const std::string& path : written)
            ::unlink(path.c_str());
        return outcome;
    };
    for (size_t i = 0; i < names.size(); ++i) {
        std::string path = JoinPath(folder, names[i]);
        FdCloser file {::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
        // The argument is evaluated before undo unlinks anything, so errno is still that of open.
        // The path is not in written yet, so a file that was already there is not removed.
        if (file.fd < 0)
            return undo(errno == EEXIST ? ZipOutcome::Damaged : ZipOutcome::WriteFailed);
        // Recorded before the content is written, so that a partly written file is removed as
        // well.
        written.push_back(path);
        // The size accepted in the first pass is the bound here, which keeps the bytes written
        // within the limits checked there.
        const ZipOutcome outcome = Inflate(i, sizes[i],
            [&file](const uint8_t* data, size_t length) { return files::WriteAllTo(file.fd, data, length); });
        if (outcome != ZipOutcome::Ok)
            return undo(outcome);
    }
    return ZipOutcome::Ok;
}

// Builds the archive in memory and returns its bytes, or none on any failure. The entries' data is
// referred to, not copied, and libzip reads it only in close, so the spans must stay valid for the
// whole call.
std::optional<std::vector<uint8_t>> ZipEntries(std::span<const ZipWriteEntry> entries)
{
    if (!LoadedZip())
        return std::nullopt;
    zip_error_t error;
    Zip().error_init(&error);
    ZipSourcePtr target(Zip().source_buffer_create(nullptr, 0, 0, &error));
    Zip().error_fini(&error);
    if (!target)
        return std::nullopt;
    // Kept alive past zip_close, which would otherwise free it with the archive.
    Zip().source_keep(target.get());
    Zip().error_init(&error);
    // Declared after target, so on an early return the archive is discarded before the last
    // reference to its source is dropped.
    ZipPtr archive(Zip().open_from_source(target.get(), ZIP_TRUNCATE, &error));
    Zip().error_fini(&error);
    if (!archive) {
        return std::nullopt;
    }

    for (const ZipWriteEntry& entry : entries) {
        zip_source_t* content = Zip().source_buffer(
            archive.get(), entry.data.empty() ? nullptr : entry.data.data(), entry.data.size(), 0);
        if (!content)
            return std::nullopt;
        // On success the archive owns content; on failure it is still ours and has to be freed by
        // hand.
        zip_int64_t index = Zip().file_add(archive.get(), entry.name.c_str(), content, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            Zip().source_free(content);
            return std::nullopt;
        }
        zip_int32_t method = entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
        if (Zip().set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), method, 0) != 0)
            return std::nullopt;
    }
    // Compression and writing happen here. A failed close leaves the archive allocated, so the
    // pointer still discards it; a successful one has freed it, hence the release.
    if (Zip().close(archive.get()) != 0)
        return std::nullopt;
    archive.release();

    zip_stat_t info;
    Zip().stat_init(&info);
    if (Zip().source_stat(target.get(), &info) != 0 || !(info.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    // The source now holds the finished archive and has to be opened before it can be read back.
    if (Zip().source_open(target.get()) != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(info.size));
    zip_int64_t got = Zip().source_read(target.get(), bytes.data(), bytes.size());
    Zip().source_close(target.get());
    // A short read would leave zeros at the end of the buffer, so it counts as failure.
    if (got < 0 || static_cast<uint64_t>(got) != info.size)
        return std::nullopt;
    return bytes;
}

// Always compressed. The entry on the stack is enough, since ZipEntries has finished with it on
// return.
std::optional<std::vector<uint8_t>> ZipSingleEntry(std::string_view entryName, std::span<const uint8_t> data)
{
    ZipWriteEntry entry {std::string(entryName), data, true};
    return ZipEntries(std::span<const ZipWriteEntry>(&entry, 1));
}

// Copies the archive because OpenMemory takes ownership of its bytes. An archive without entries
// gives none through ReadEntry's index check, and further entries are ignored.
std::optional<std::vector<uint8_t>> UnzipFirstEntry(std::span<const uint8_t> archive, uint64_t maxBytes)
{
    std::unique_ptr<ZipArchive> reader
        = ZipArchive::OpenMemory(std::vector<uint8_t>(archive.begin(), archive.end()));
    if (!reader)
        return std::nullopt;
    return reader->ReadEntry(0, maxBytes);
}

} // namespace wordvane::platform
