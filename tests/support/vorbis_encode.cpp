/*
 * Encodes a sine of the default shape; a refusal by the encoder marks the running test failed
 * without stopping it.
 */
#include "support/vorbis_encode.h"

#include "support/vorbis_tone.h"

#include <gtest/gtest.h>

namespace wordvane::test {

std::vector<uint8_t> EncodeSine(int channels, long rate, long frames)
{
    std::vector<uint8_t> out = EncodeTone(channels, rate, frames, ToneShape {});
    EXPECT_FALSE(out.empty()) << "the encoder refused " << channels << " channels at " << rate << " Hz";
    return out;
}

} // namespace wordvane::test
