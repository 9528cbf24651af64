#pragma once
// Encodes test audio so voice and decoder tests need no stored sound files.

#include <cstdint>
#include <vector>

namespace wordvane::test {

// `frames` frames of a quiet sine per channel (channel c at c+1 times the base pitch) as an Ogg Vorbis
// stream.
std::vector<uint8_t> EncodeSine(int channels, long rate, long frames);

} // namespace wordvane::test
