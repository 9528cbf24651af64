// Archives from the network: reading entries and extracting never writes outside the folder.

#include "platform/zip_archive.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace wordvane::platform;
    // The archive is given its own copy of the bytes, because the fuzzer lends data only for the
    // length of this call.
    std::unique_ptr<ZipArchive> archive = ZipArchive::OpenMemory(std::vector<uint8_t>(data, data + size));
    if (!archive) {
        return 0;
    }
    for (const std::string& name : archive->EntryNames()) {
        (void)name;
    }
    (void)archive->ReadEntry(0);
    (void)UnzipFirstEntry(std::span<const uint8_t>(data, size));

    // Made on the first input that opens as an archive and kept for the life of the process, so
    // later inputs reuse one folder name.
    static const std::filesystem::path root = [] {
        char pattern[] = "/tmp/wordvane-zip-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::filesystem::path(made ? made : "/tmp/wordvane-zip-fuzz");
    }();
    std::filesystem::path folder = root / "out";
    std::error_code ignored;
    // Cleared before each extraction, so that what an earlier input left behind is not counted
    // against this one.
    std::filesystem::remove_all(root, ignored);
    std::filesystem::create_directories(folder, ignored);
    archive->ExtractAll(folder.string());
    // Nothing may appear beside the extraction folder.
    for (const auto& entry : std::filesystem::directory_iterator(root, ignored)) {
        if (entry.path() != folder) {
            std::abort();
        }
    }
    return 0;
}
