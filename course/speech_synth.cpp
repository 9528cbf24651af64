/*
 * Picks the speech engine from the prefix of a voice name: OpenVoice strips it and hands the rest
 * to that engine, while KnownVoices and DefaultVoiceFor build names with the same prefixes.
 */
#include "speech_synth.h"

#include "espeak_voice.h"
#include "flite_voice.h"

namespace wordvane::course {
namespace {

constexpr const char* kFlite = "flite:";
constexpr const char* kEspeak = "espeak-ng:";

// Searching back from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

} // namespace

std::unique_ptr<SpeechSynth> OpenVoice(const std::string& name, std::string& error)
{
    const std::string flite = kFlite;
    const std::string espeak = kEspeak;
    // A bare "flite:" fails the size check and ends in the error below; "flite:rms" passes on
    // "rms".
    if (StartsWith(name, kFlite) && name.size() > flite.size())
        return OpenFliteVoice(name.substr(flite.size()), error);
    if (StartsWith(name, kEspeak) && name.size() > espeak.size())
        return OpenEspeakVoice(name.substr(espeak.size()), error);
    error = "unknown voice \"" + name + "\" (voices are named flite:NAME or espeak-ng:NAME)";
    return nullptr;
}

std::vector<std::string> KnownVoices()
{
    std::vector<std::string> names;
    for (const std::string& voice : FliteVoiceNames())
        names.push_back(kFlite + voice);
    for (const char* language : {"en", "es", "fr", "pt", "ru"})
        names.push_back(std::string(kEspeak) + language);
    return names;
}

std::string DefaultVoiceFor(const std::string& languageCode)
{
    // Measured with bench/voice_intelligibility.sh; see the README's demo-course section.
    if (languageCode == "en")
        return "flite:rms";
    // The code is not checked here: "fr" gives "espeak-ng:fr", and whether that voice opens is
    // settled in OpenVoice.
    return kEspeak + languageCode;
}

} // namespace wordvane::course
