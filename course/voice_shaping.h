#pragma once
// Every voice of a course is brought to one shape before it is encoded: the same loudness, its
// peak below full scale, and only a short silence before and after it, since the app plays a
// voice the moment its question shows.

#include "speech_synth.h"

namespace wordvane::course {

inline constexpr double kVoiceLevelDbfs = -20.0; // the speech level every voice is brought to
inline constexpr double kVoicePeakDbfs = -2.0; // below the -1 dBFS a voice may reach after encoding
inline constexpr double kVoiceLeadSeconds = 0.02; // kept before the first sound
inline constexpr double kVoiceTailSeconds = 0.12; // kept after the last sound

// The speech level of a voice in dBFS: the power of its 20 ms frames that carry speech (those
// within 30 dB of its loudest frame); -inf for silence.
double SpeechLevelDbfs(const Pcm& pcm);

// Trims the silence around the sound to the lead and tail above, fades the cut ends and brings
// the speech level to kVoiceLevelDbfs, or lower where the peak would pass kVoicePeakDbfs.
// Returns false for a voice with no sound in it.
bool ShapeVoice(Pcm& pcm);

} // namespace wordvane::course
