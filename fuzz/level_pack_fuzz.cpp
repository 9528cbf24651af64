// A stored level pack: the input is the archive before scrambling (so the fuzzer explores archive
// structure), scrambled with the pack key and written where a download puts it. Reading it never
// writes outside the cache folder and never lists a file it did not extract.

#include "online/level_pack.h"
#include "platform/pack_format.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fs::path root = [] {
        char pattern[] = "/tmp/wordvane-pack-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return fs::path(made ? made : "/tmp/wordvane-pack-fuzz");
    }();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(root / "data", ignored);
    fs::create_directories(root / "cache", ignored);

    wordvane::online::PackReadRequest request;
    request.packId = 0;
    request.dataPath = (root / "data").string() + "/";
    request.cachePath = (root / "cache").string() + "/";
    request.key = wordvane::online::LevelPackKey(0);
    {
        std::vector<uint8_t> scrambled(data, data + size);
        wordvane::platform::ScramblePackBytes(scrambled, request.key, 0);
        std::ofstream file(wordvane::platform::PackFilePath(request.dataPath, 0), std::ios::binary);
        file.write(reinterpret_cast<const char*>(scrambled.data()), static_cast<std::streamsize>(scrambled.size()));
    }
    wordvane::online::LevelPackFiles files = wordvane::online::ReadLevelPack(request);
    if (files.status == wordvane::online::PackReadStatus::Ok) {
        for (const std::string& name : files.names) {
            if (name.find('/') != std::string::npos || !fs::exists(root / "cache" / name)) {
                std::abort();
            }
        }
    }
    for (const auto& entry : fs::directory_iterator(root, ignored)) {
        if (entry.path() != root / "data" && entry.path() != root / "cache") {
            std::abort();
        }
    }
    return 0;
}
