#include "platform/crypto.h"
#include "platform/library_binder.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <openssl/evp.h>

namespace wordvane::platform {

namespace {

// libcrypto, loaded with the first digest or encoding rather than with the program: the first
// frames need none, and it is one of the largest libraries a start would otherwise relocate.
struct CryptoApi {
    decltype(&EVP_Digest) Digest = nullptr;
    decltype(&EVP_md5) md5 = nullptr;
    decltype(&EVP_EncodeBlock) EncodeBlock = nullptr;
    decltype(&EVP_DecodeBlock) DecodeBlock = nullptr;
};

const CryptoApi& Crypto()
{
    static const CryptoApi loaded = [] {
        CryptoApi api;
        LibraryBinder bind("libcrypto.so.3");
        bind(api.Digest, "EVP_Digest");
        bind(api.md5, "EVP_md5");
        bind(api.EncodeBlock, "EVP_EncodeBlock");
        bind(api.DecodeBlock, "EVP_DecodeBlock");
        // Nothing here can fail, so a missing library ends the program as it would have at start when
        // linked.
        if (!bind.found()) {
            std::fprintf(stderr, "wordvane: libcrypto.so.3 could not be loaded: %s\n", dlerror());
            std::abort();
        }
        return api;
    }();
    return loaded;
}

} // namespace

std::string Md5Hex(std::span<const uint8_t> bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    int ok = Crypto().Digest(bytes.data(), bytes.size(), digest, &length, Crypto().md5(), nullptr);
    assert(ok == 1 && length == 16);
    (void)ok;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 0x0f]);
    }
    return text;
}

std::string Md5Hex(std::string_view text)
{
    return Md5Hex(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string Base64Encode(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return {};
    // EVP_EncodeBlock writes one unbroken line plus a terminating zero.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int written = Crypto().EncodeBlock(
        reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(written));
    return text;
}

std::string Base64Encode(std::string_view text)
{
    return Base64Encode(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

namespace {

bool IsBase64Letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text)
{
    if (text.empty())
        return std::vector<uint8_t> {};
    if (text.size() % 4 != 0)
        return std::nullopt;
    size_t padding = 0;
    if (text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    for (size_t i = 0; i < text.size() - padding; ++i) {
        if (!IsBase64Letter(text[i]))
            return std::nullopt;
    }
    // OpenSSL's decoder is lenient (it skips blanks and counts padding as zero bits), so the text was
    // checked above and the padding bytes are dropped here.
    std::vector<uint8_t> bytes(text.size() / 4 * 3);
    int written = Crypto().DecodeBlock(
        bytes.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (written < 0 || static_cast<size_t>(written) != bytes.size())
        return std::nullopt;
    bytes.resize(bytes.size() - padding);
    return bytes;
}

} // namespace wordvane::platform
