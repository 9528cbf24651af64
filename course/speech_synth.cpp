#include "speech_synth.h"

#include <atomic>
#include <espeak-ng/speak_lib.h>

namespace wordvane::course {
namespace {

std::atomic<bool> synthAlive {false};

int CollectSamples(short* wav, int count, espeak_EVENT* events)
{
    if (wav == nullptr || count <= 0)
        return 0;
    // Every event of one call carries the user data handed to espeak_Synth.
    auto* out = static_cast<std::vector<int16_t>*>(events != nullptr ? events->user_data : nullptr);
    if (out != nullptr)
        out->insert(out->end(), wav, wav + count);
    return 0;
}

// espeak-ng is started once per process and never terminated: terminating it and starting it
// again in the same process hangs inside the library. Its memory goes with the process.
int EngineSampleRate()
{
    static const int rate = [] {
        int started = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (started > 0)
            espeak_SetSynthCallback(CollectSamples);
        return started;
    }();
    return rate;
}

} // namespace

SpeechSynth::SpeechSynth(const std::string& voiceName)
{
    if (synthAlive.exchange(true)) {
        error_ = "another speech synthesizer is already running";
        return;
    }
    int rate = EngineSampleRate();
    if (rate <= 0) {
        error_ = "espeak-ng could not start (is espeak-ng-data installed?)";
        synthAlive = false;
        return;
    }
    if (espeak_SetVoiceByName(voiceName.c_str()) != EE_OK) {
        error_ = "espeak-ng has no voice \"" + voiceName + "\"";
        synthAlive = false;
        return;
    }
    // A little slower than the default rate: these are phrases for learners.
    espeak_SetParameter(espeakRATE, 150, 0);
    sampleRate_ = rate;
}

SpeechSynth::~SpeechSynth()
{
    if (sampleRate_ > 0)
        synthAlive = false;
}

bool SpeechSynth::Synthesize(const std::string& text, Pcm& pcm)
{
    pcm.sampleRate = sampleRate_;
    pcm.samples.clear();
    if (!ok())
        return false;
    espeak_ERROR result = espeak_Synth(
        text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &pcm.samples);
    if (result != EE_OK) {
        pcm.samples.clear();
        return false;
    }
    return !pcm.samples.empty();
}

std::string SpeechSynth::Phonemes(const std::string& text)
{
    std::string phonemes;
    if (!ok())
        return phonemes;
    const void* next = text.c_str();
    // Each call reads one clause and moves next on; null at the end of the text.
    while (next != nullptr) {
        const char* clause = espeak_TextToPhonemes(&next, espeakCHARS_UTF8, 0);
        if (clause == nullptr)
            break;
        if (!phonemes.empty() && *clause != '\0')
            phonemes += ' ';
        phonemes += clause;
    }
    return phonemes;
}

} // namespace wordvane::course
