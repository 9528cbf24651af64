#pragma once
// Request bodies as a client would send them under Content-Encoding, for the service's attack
// tests and benchmark.

#include <brotli/encode.h>
#include <cstdint>
#include <string>
#include <zlib.h>

namespace wordvane::testing {

// `inflated` zero bytes encoded as `coding` ("gzip", "deflate" or "br") gives them.
inline std::string Encoded(const std::string& coding, size_t inflated)
{
    const std::string zeros(inflated, '\0');
    if (coding == "br") {
        std::string out(BrotliEncoderMaxCompressedSize(zeros.size()), '\0');
        size_t size = out.size();
        BrotliEncoderCompress(1, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, zeros.size(),
            reinterpret_cast<const uint8_t*>(zeros.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
        out.resize(size);
        return out;
    }
    z_stream stream {};
    // 15 + 16 writes a gzip wrapper, 15 a zlib one (what "deflate" means on the web).
    deflateInit2(&stream, 9, Z_DEFLATED, coding == "gzip" ? 31 : 15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, zeros.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace wordvane::testing
