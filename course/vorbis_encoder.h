#pragma once
// Ogg Vorbis encoding of synthesized voices.

#include "speech_synth.h"

#include <cstdint>
#include <string>

namespace wordvane::course {

// Encodes mono 16-bit samples as one Ogg Vorbis stream (quality -0.1 to 1.0). The stream serial
// number is given so that an unchanged input gives the same bytes again. Returns an empty
// string on failure.
std::string EncodeVorbis(const Pcm& pcm, float quality, int serialNumber);

} // namespace wordvane::course
