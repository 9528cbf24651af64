#pragma once
// Ogg Vorbis decoding into interleaved 32-bit float samples, from memory or from a file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wordvane::platform {

enum class VorbisStatus {
    Ok,
    // The data could not be read (a missing or unreadable file). Callers treat this as "no voice".
    InputOutputError,
    // The data is not an Ogg Vorbis stream at all.
    NotVorbis,
    // An Ogg Vorbis stream that cannot be decoded to the end, or that decodes to more samples than
    // the caller allows (at most kMaxVorbisSamples).
    Damaged,
};

// Bounds what one stream may decode to (64 MiB of floats, several minutes of stereo), so that a
// tiny file of encoded silence cannot exhaust memory.
inline constexpr size_t kMaxVorbisSamples = size_t {1} << 24;

struct DecodedAudio {
    int channels = 0;
    int sampleRate = 0;
    int64_t frames = 0;
    // frames * channels samples, interleaved by channel.
    std::vector<float> samples;
};

struct VorbisDecodeResult {
    VorbisStatus status = VorbisStatus::NotVorbis;
    DecodedAudio audio;
};

// A stream longer than maxSamples (counted over all channels) is Damaged; when the stream declares
// its length, that is known before anything is decoded.
VorbisDecodeResult DecodeVorbis(const uint8_t* data, size_t size, size_t maxSamples = kMaxVorbisSamples);
VorbisDecodeResult DecodeVorbisFile(const std::string& path, size_t maxSamples = kMaxVorbisSamples);

const char* VorbisStatusName(VorbisStatus status);

} // namespace wordvane::platform
