#pragma once
// The app's folders and the file operations the subsystems need. Paths are UTF-8 strings.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wordvane::platform {

// The persistent data folder (level packs, the settings store) and the temporary cache folder,
// each ending in "/". Both exist once ResolveAppFolders has returned them.
struct AppFolders {
    std::string dataPath;
    std::string cachePath;
};

// $XDG_DATA_HOME/wordvane/data (else ~/.local/share/wordvane/data) and $XDG_CACHE_HOME/wordvane
// (else ~/.cache/wordvane), without a trailing "/".
std::string DefaultDataFolder();
std::string DefaultCacheFolder();

// Uses an override where one is given (--data-dir, --cache-dir), else the defaults, and creates
// the folders. Without an override, data an earlier version kept in $XDG_DATA_HOME/wordvane itself
// moves into the data folder the first time. A folder that cannot be created is still returned; the failure
// is told on stderr.
AppFolders ResolveAppFolders(std::string_view dataOverride = {}, std::string_view cacheOverride = {});

namespace files {

// The folder with one "/" at its end ("" becomes "/"), ready for a file name to be appended.
std::string WithTrailingSlash(std::string folder);

bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
// Creates the folder and its parents, each it makes owner-only; true when it exists afterwards.
bool CreateFolders(const std::string& path);
// Whether a file can be written into the folder now: a small probe file is written, synced and
// removed again (a read-only or full disk refuses it).
bool CanWriteIn(const std::string& folder);
// Names (not paths) of the regular files directly in the folder, sorted; empty when it is absent.
std::vector<std::string> List(const std::string& folder);
// Deletes one file; false when it was absent or could not be deleted.
bool Delete(const std::string& path);
// Deletes every regular file directly in the folder (sub-folders stay); returns how many went.
int DeleteAllIn(const std::string& folder);

std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path);
std::optional<std::string> ReadText(const std::string& path);

// Replaces (or creates) the file as a whole: the bytes go to a temporary file beside it that is
// renamed over it, so a reader sees the old file or the new one, never a mix.
bool Write(const std::string& path, std::span<const uint8_t> bytes);
bool Write(const std::string& path, std::string_view bytes);
// Writes every byte to an open descriptor, going on after interrupted and partial writes.
bool WriteAllTo(int fd, const void* data, size_t size);
// Creates a file that must not exist yet; false when it does or on any failure.
bool CreateNew(const std::string& path, std::span<const uint8_t> bytes);

// A temporary file beside a target that only becomes the target on Commit; removed otherwise.
class TempFile {
public:
    // Creates "<target>.tmp-XXXXXX" in the target's folder; Valid() is false when that fails.
    explicit TempFile(const std::string& target);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool Valid() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    bool Append(const void* data, size_t size);
    // Flushes to disk and renames over the target; false (and the temporary removed) on failure.
    bool Commit();
    // Removes the temporary file; the target is left as it was.
    void Discard();

private:
    std::string target_;
    std::string path_;
    int fd_ = -1;
};

} // namespace files
} // namespace wordvane::platform
