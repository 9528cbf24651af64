#pragma once
// Every voice of a course is brought to one shape before it is encoded: the same loudness, its
// peak below full scale, and only a short silence before and after it, since the app plays a
// voice the moment its question shows.

#include "speech_synth.h"

#include <string>

namespace wordvane::course {

inline constexpr double kVoiceLevelDbfs = -20.0; // the speech level every voice is brought to
inline constexpr double kVoicePeakDbfs = -2.0; // below the -1 dBFS a voice may reach after encoding
// Kept before the first sound and after the last. Chosen by bench/voice_intelligibility.sh: flite
// leaves a faint hiss after a word that a recogniser hears as another syllable ("meat" as "me
// too"), and a start a little later than 0.02 s was recognised more often.
inline constexpr double kVoiceLeadSeconds = 0.035;
inline constexpr double kVoiceTailSeconds = 0.05;

// The speech level of a voice in dBFS: the power of its 20 ms frames that carry speech (those
// within 30 dB of its loudest frame); -inf for silence.
double SpeechLevelDbfs(const Pcm& pcm);

// The shape above as text, part of every pack's content key: another shape rebuilds the packs.
std::string VoiceShapeKey();

// Trims the silence around the sound to the lead and tail above, fades the cut ends and brings
// the speech level to kVoiceLevelDbfs, or lower where the peak would pass kVoicePeakDbfs.
// Returns false for a voice with no sound in it.
bool ShapeVoice(Pcm& pcm);

} // namespace wordvane::course
