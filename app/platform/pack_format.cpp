/*
 * Turns a level and a language into a pack id, the id into a file name and back, and derives the
 * key that scrambles the pack's bytes. The key is built from the same file stem that names the
 * pack, so a pack saved under another pack's name no longer matches its key. ScramblePackFile
 * streams a file through ScramblePackBytes, passing along the running file offset, because the
 * position within a block decides which bytes change.
 */
#include "platform/pack_format.h"

#include "platform/crypto.h"
#include "platform/files.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace wordvane::platform {

int PackId(int level, int language)
{
    assert(level >= 0 && language >= 0 && language < kPackLanguageCount);
    return level * kPackLanguageCount + language;
}

int PackLevel(int packId)
{
    return packId / kPackLanguageCount;
}

int PackLanguage(int packId)
{
    return packId % kPackLanguageCount;
}

std::string PackFileStem(int packId)
{
    assert(packId >= 0);
    int language = PackLanguage(packId);
    std::string stem = std::to_string(PackLevel(packId));
    // Two digits are written even for small languages, so the last two characters can be split off
    // again: id 1203 gives level 12 and language 3, hence "12" and "03".
    stem.push_back(static_cast<char>('0' + language / 10));
    stem.push_back(static_cast<char>('0' + language % 10));
    return stem;
}

std::string PackFileName(int packId)
{
    return PackFileStem(packId) + ".dat";
}

std::optional<int> PackIdFromFileName(std::string_view fileName)
{
    constexpr std::string_view kExtension = ".dat";
    // The shortest stem has three digits, one for the level and two for the language; this also
    // keeps the substr below from wrapping around.
    if (fileName.size() < 3 + kExtension.size() || !fileName.ends_with(kExtension))
        return std::nullopt;
    std::string_view stem = fileName.substr(0, fileName.size() - kExtension.size());
    for (char c : stem) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    std::string_view levelText = stem.substr(0, stem.size() - 2);
    // A leading zero is refused so that one id has one name: "0003" would otherwise read as the
    // same pack as "003".
    if (levelText.size() > 1 && levelText.front() == '0')
        return std::nullopt;
    int level = 0;
    auto [end, error] = std::from_chars(levelText.data(), levelText.data() + levelText.size(), level);
    if (error != std::errc() || end != levelText.data() + levelText.size())
        return std::nullopt;
    // Keeps level * 100 + language within int: the highest level let through is 21474835, whose
    // last id is 2147483599.
    if (level > (INT32_MAX - kPackLanguageCount) / kPackLanguageCount)
        return std::nullopt;
    int language = (stem[stem.size() - 2] - '0') * 10 + (stem.back() - '0');
    return PackId(level, language);
}

std::string PackFilePath(std::string_view folder, int packId)
{
    std::string path(folder);
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    return path + PackFileName(packId);
}

std::vector<uint8_t> PackKey(
    std::string_view packKeyConstant, std::string_view applicationId, std::string_view fileStem)
{
    std::string seed(packKeyConstant);
    seed.append(applicationId);
    std::string text = Base64Encode(seed);
    text.push_back('\n');
    text.append(fileStem);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> PackKey(const ProductSettings& settings, int packId)
{
    return PackKey(settings.packKeyConstant, settings.applicationId, PackFileStem(packId));
}

void ScramblePackBytes(std::span<uint8_t> bytes, std::span<const uint8_t> key, uint64_t fileOffset)
{
    assert(key.size() < kPackScrambleBlock);
    if (key.empty())
        return;
    size_t index = 0;
    while (index < bytes.size()) {
        // With a 30-byte key, offset 16384 is position 6384 of its block, past the key, so 3616
        // bytes are skipped to reach the next head at 20000.
        uint64_t position = (fileOffset + index) % kPackScrambleBlock;
        if (position < key.size()) {
            // Inside the scrambled head of a block: XOR up to its end or the end of the bytes.
            size_t run = std::min<size_t>(key.size() - position, bytes.size() - index);
            for (size_t k = 0; k < run; ++k)
                bytes[index + k] ^= key[position + k];
            index += run;
        } else {
            // Skip the plain rest of the block.
            index += static_cast<size_t>(kPackScrambleBlock - position);
        }
    }
}

namespace {

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

bool ScramblePackFile(
    const std::string& sourcePath, const std::string& targetPath, std::span<const uint8_t> key)
{
    Fd source {::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC)};
    if (source.fd < 0)
        return false;
    // O_EXCL makes an existing target an error, and since this return comes before fail is
    // defined, that file is not deleted.
    Fd target {::open(targetPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
    if (target.fd < 0)
        return false;
    auto fail = [&targetPath] {
        ::unlink(targetPath.c_str());
        return false;
    };
    std::vector<uint8_t> chunk(kPackReadChunk);
    uint64_t offset = 0;
    for (;;) {
        ssize_t got = ::read(source.fd, chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        if (got == 0)
            break;
        std::span<uint8_t> piece(chunk.data(), static_cast<size_t>(got));
        // The offset must still be that of the piece's first byte here, so it is advanced only
        // afterwards; a read may also return fewer bytes than asked.
        ScramblePackBytes(piece, key, offset);
        offset += piece.size();
        if (!files::WriteAllTo(target.fd, piece.data(), piece.size()))
            return fail();
    }
    // Closed by hand because close can report a late write error, which the destructor would drop.
    // The descriptor is then set to -1 so that it is not closed twice.
    if (::close(target.fd) != 0) {
        target.fd = -1;
        return fail();
    }
    target.fd = -1;
    return true;
}

} // namespace wordvane::platform
