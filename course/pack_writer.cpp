#include "pack_writer.h"

#include "platform/pack_format.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <zip.h>

namespace wordvane::course {
namespace {

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipSourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

} // namespace

std::optional<std::vector<uint8_t>> ZipEntries(const std::vector<PackEntry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, ZipSourceFree> target(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!target)
        return std::nullopt;
    // Kept alive past zip_close, which would otherwise free it with the archive.
    zip_source_keep(target.get());
    zip_error_init(&error);
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
    zip_error_fini(&error);
    if (!archive)
        return std::nullopt;

    for (const PackEntry& entry : entries) {
        zip_source_t* content = zip_source_buffer(
            archive.get(), entry.data.empty() ? nullptr : entry.data.data(), entry.data.size(), 0);
        if (!content)
            return std::nullopt;
        zip_int64_t index = zip_file_add(archive.get(), entry.name.c_str(), content, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(content);
            return std::nullopt;
        }
        // Vorbis data does not shrink any further; storing it saves the work.
        zip_int32_t method = entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), method, 0) != 0)
            return std::nullopt;
    }
    if (zip_close(archive.get()) != 0)
        return std::nullopt;
    archive.release();

    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_source_stat(target.get(), &info) != 0 || !(info.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    if (zip_source_open(target.get()) != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(info.size));
    zip_int64_t got = zip_source_read(target.get(), bytes.data(), bytes.size());
    zip_source_close(target.get());
    if (got < 0 || static_cast<uint64_t>(got) != info.size)
        return std::nullopt;
    return bytes;
}

std::string PhraseListText(const std::vector<std::string>& phrases)
{
    std::string text;
    for (const std::string& phrase : phrases) {
        text += phrase;
        text += '\n';
    }
    return text;
}

std::optional<std::vector<uint8_t>> BuildPackFile(const platform::ProductSettings& settings, int packId,
    const std::vector<std::string>& phrases, const std::vector<std::string>& voices)
{
    std::vector<PackEntry> entries;
    std::string list = PhraseListText(phrases);
    entries.push_back({"phrases.txt", std::vector<uint8_t>(list.begin(), list.end()), true});
    for (size_t k = 0; k < voices.size(); ++k) {
        if (voices[k].empty())
            continue;
        entries.push_back(
            {std::to_string(k) + ".ogg", std::vector<uint8_t>(voices[k].begin(), voices[k].end()), false});
    }
    std::optional<std::vector<uint8_t>> archive = ZipEntries(entries);
    if (!archive)
        return std::nullopt;
    std::vector<uint8_t> key = platform::PackKey(settings, packId);
    platform::ScramblePackBytes(*archive, key, 0);
    return archive;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace wordvane::course
