#pragma once
// espeak-ng's voices.

#include "speech_synth.h"

namespace wordvane::course {

// espeakName is an espeak-ng voice such as "en" or "es".
std::unique_ptr<SpeechSynth> OpenEspeakVoice(const std::string& espeakName, std::string& error);

} // namespace wordvane::course
