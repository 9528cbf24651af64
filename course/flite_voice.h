#pragma once
// flite's voices.

#include "speech_synth.h"

#include <string>
#include <vector>

namespace wordvane::course {

// The flite voices linked into this build: "rms", "slt", "awb", "kal16".
const std::vector<std::string>& FliteVoiceNames();

std::unique_ptr<SpeechSynth> OpenFliteVoice(const std::string& fliteName, std::string& error);

} // namespace wordvane::course
