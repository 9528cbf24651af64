/*
 * Chooses and prepares the user's data and cache folders, and does the file work on plain
 * descriptors and std::filesystem. Resolving the folders moves earlier data first and creates the
 * folders after, because an existing data folder means there is nothing left to move. Replacing a
 * file goes through a temporary file beside it, which is filled, synced and renamed over the
 * target, so a reader finds either the old content or the new. Reads and writes report failure by
 * their return value.
 */
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace wordvane::platform {
namespace fs = std::filesystem;

namespace {

constexpr const char* kAppFolderName = "wordvane";
// The user's own data sits in a folder of its own under the app's, so that an installed app's
// resources beside it (share/wordvane/resources) survive deleting it to start over.
constexpr const char* kUserDataFolderName = "data";

// An empty HOME counts as unset; then the password database is asked, and last the current folder
// is used.
std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return ".";
}

// XDG base directories must be absolute; a relative value is ignored as the standard says.
std::string XdgFolder(const char* variable, const char* homeRelative)
{
    // XDG_DATA_HOME=/srv/d gives /srv/d/wordvane; unset, it gives .local/share/wordvane under the
    // home folder.
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return std::string(value) + "/" + kAppFolderName;
    return HomeFolder() + "/" + homeRelative + "/" + kAppFolderName;
}

// Earlier versions kept the data straight in the app's folder: its files (the settings store,
// packs) and its screenshots move into the data folder once, before anything opens them.
void MoveEarlierData(const std::string& dataFolder)
{
    std::error_code ec;
    if (fs::exists(dataFolder, ec)) {
        return;
    }
    const fs::path parent = fs::path(dataFolder).parent_path();
    // The entries are collected before any is moved, since renaming during the walk could change
    // what the iterator returns, and the data folder is itself created inside this parent.
    std::vector<fs::path> earlier;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) || (name == "screenshots" && entry.is_directory(ec))) {
            earlier.push_back(entry.path());
        }
    }
    if (earlier.empty() || !files::CreateFolders(dataFolder)) {
        return;
    }
    for (const fs::path& from : earlier) {
        fs::rename(from, fs::path(dataFolder) / from.filename(), ec);
        if (ec) {
            std::fprintf(
                stderr, "wordvane: %s could not be moved into %s\n", from.c_str(), dataFolder.c_str());
        }
    }
    std::fprintf(stderr, "wordvane: the data kept in %s moved to %s\n", parent.c_str(), dataFolder.c_str());
}

std::string PrepareFolder(std::string_view override, const std::string& fallback, const char* role)
{
    // A folder that cannot be created is only reported; its path is returned all the same, so the
    // caller's later file operations are what fail.
    std::string folder = override.empty() ? fallback : std::string(override);
    if (!files::CreateFolders(folder))
        std::fprintf(stderr, "wordvane: the %s folder %s cannot be created\n", role, folder.c_str());
    return files::WithTrailingSlash(folder);
}

// Reads until read returns 0, so short reads do no harm. An empty file gives an empty container,
// which differs from the nullopt of a failure.
template <typename Container> std::optional<Container> ReadWhole(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    Container content;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        content.insert(content.end(), buffer, buffer + got);
    }
    ::close(fd);
    return content;
}

} // namespace

std::string DefaultDataFolder()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share") + "/" + kUserDataFolderName;
}
std::string DefaultCacheFolder()
{
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

AppFolders ResolveAppFolders(std::string_view dataOverride, std::string_view cacheOverride)
{
    AppFolders folders;
    // A data folder named by the caller leaves the earlier data where it is.
    if (dataOverride.empty()) {
        MoveEarlierData(DefaultDataFolder());
    }
    folders.dataPath = PrepareFolder(dataOverride, DefaultDataFolder(), "data");
    folders.cachePath = PrepareFolder(cacheOverride, DefaultCacheFolder(), "cache");
    return folders;
}

namespace files {

std::string WithTrailingSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool CreateFolders(const std::string& path)
{
    // Each folder made here is the owner's only: the data folder holds the account token.
    std::error_code ec;
    fs::path made;
    // Builds the path up part by part: "/a/b/" tries "/", "/a" and "/a/b", and the empty part
    // after the last slash is skipped.
    for (const fs::path& part : fs::path(path)) {
        made /= part;
        if (part.empty() || fs::is_directory(made, ec))
            continue;
        // EEXIST is let through because another process may have made the folder just now; if a
        // plain file has the name, the final check returns false.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return fs::is_directory(path, ec);
}

bool CanWriteIn(const std::string& folder)
{
    // The process id keeps two running instances from using the same probe file.
    const std::string probe = WithTrailingSlash(folder) + ".write-check-" + std::to_string(::getpid());
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // One block, so that a disk without free space says so.
    const std::vector<char> block(4096, 0);
    // fsync makes the system report errors it might otherwise hold back until after the write
    // returned.
    bool written = WriteAllTo(fd, block.data(), block.size()) && ::fsync(fd) == 0;
    // close stands first so that it runs even when writing failed.
    written = ::close(fd) == 0 && written;
    ::unlink(probe.c_str());
    return written;
}

std::vector<std::string> List(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable folder gives an empty list, and an error midway ends the walk with
    // the names found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

bool Delete(const std::string& path)
{
    std::error_code ec;
    // fs::remove would also delete an empty folder, so folders are refused here. A missing file
    // gives false too.
    if (fs::is_directory(path, ec))
        return false;
    return fs::remove(path, ec) && !ec;
}

int DeleteAllIn(const std::string& folder)
{
    int deleted = 0;
    // List names regular files only, so subfolders and their contents stay.
    for (const std::string& name : List(folder))
        deleted += Delete(WithTrailingSlash(folder) + name) ? 1 : 0;
    return deleted;
}

std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path)
{
    return ReadWhole<std::vector<uint8_t>>(path);
}

std::optional<std::string> ReadText(const std::string& path)
{
    return ReadWhole<std::string>(path);
}

bool Write(const std::string& path, std::span<const uint8_t> bytes)
{
    // If any step fails, the destructor removes the temporary file and the target keeps its old
    // content.
    TempFile temp(path);
    return temp.Valid() && temp.Append(bytes.data(), bytes.size()) && temp.Commit();
}

bool Write(const std::string& path, std::string_view bytes)
{
    return Write(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

bool WriteAllTo(int fd, const void* data, size_t size)
{
    const char* cursor = static_cast<const char*>(data);
    while (size > 0) {
        // write may take only part of the data: if 4096 of 10000 bytes go out, the next round
        // offers the remaining 5904.
        ssize_t written = ::write(fd, cursor, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        cursor += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool CreateNew(const std::string& path, std::span<const uint8_t> bytes)
{
    // O_EXCL makes the call fail when the path exists, so the unlink below can only remove a file
    // created here. Unlike Write, the content grows in place under its final name.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = WriteAllTo(fd, bytes.data(), bytes.size());
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

TempFile::TempFile(const std::string& target)
    : target_(target)
{
    // The temporary file is placed in the target's folder because rename cannot cross file
    // systems. mkostemp overwrites the X's, hence the writable, zero-terminated copy.
    std::string pattern = target + ".tmp-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ >= 0) {
        path_ = buffer.data();
        // mkstemp makes the file private; a replaced file keeps the usual permissions.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
}

TempFile::~TempFile()
{
    Discard();
}

bool TempFile::Append(const void* data, size_t size)
{
    return fd_ >= 0 && WriteAllTo(fd_, data, size);
}

bool TempFile::Commit()
{
    if (fd_ < 0)
        return false;
    // Syncing before the rename keeps a crash from leaving the target's name on a file whose data
    // never reached the disk.
    bool ok = ::fsync(fd_) == 0;
    ok = (::close(fd_) == 0) && ok;
    // The descriptor is gone even if close failed; -1 stops Discard from closing it again and
    // makes a second Commit return false.
    fd_ = -1;
    if (ok && ::rename(path_.c_str(), target_.c_str()) == 0) {
        // The file now belongs to the target's name, so Discard must have no path left to unlink.
        path_.clear();
        return true;
    }
    ::unlink(path_.c_str());
    path_.clear();
    return false;
}

void TempFile::Discard()
{
    // Both members are reset, so calling this again, or after Commit, does nothing.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

} // namespace files
} // namespace wordvane::platform
