#include "espeak_voice.h"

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

// espeak-ng keeps global state and is not thread-safe: at most one voice may be open at a time,
// used only from the thread that opened it.
class EspeakVoice final : public SpeechSynth {
public:
    explicit EspeakVoice(int sampleRate)
        : sampleRate_(sampleRate)
    {
    }
    ~EspeakVoice() override { synthAlive = false; }
    EspeakVoice(const EspeakVoice&) = delete;
    EspeakVoice& operator=(const EspeakVoice&) = delete;

    bool Synthesize(const std::string& text, Pcm& pcm) override
    {
        pcm.sampleRate = sampleRate_;
        pcm.samples.clear();
        espeak_ERROR result = espeak_Synth(
            text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &pcm.samples);
        if (result != EE_OK) {
            pcm.samples.clear();
            return false;
        }
        return !pcm.samples.empty();
    }

    std::vector<std::string> SpokenWords(const std::string& text) override
    {
        std::vector<std::string> groups;
        const void* next = text.c_str();
        // Each call reads one clause and moves next on; null at the end of the text.
        while (next != nullptr) {
            const char* clause = espeak_TextToPhonemes(&next, espeakCHARS_UTF8, 0);
            if (clause == nullptr)
                break;
            std::string phonemes = clause;
            size_t start = 0;
            while (start < phonemes.size()) {
                size_t blank = phonemes.find(' ', start);
                if (blank == std::string::npos)
                    blank = phonemes.size();
                if (blank > start)
                    groups.push_back(phonemes.substr(start, blank - start));
                start = blank + 1;
            }
        }
        return groups;
    }

    bool ThreadSafe() const override { return false; }

private:
    const int sampleRate_;
};

} // namespace

std::unique_ptr<SpeechSynth> OpenEspeakVoice(const std::string& espeakName, std::string& error)
{
    if (synthAlive.exchange(true)) {
        error = "another espeak-ng voice is already open";
        return nullptr;
    }
    int rate = EngineSampleRate();
    if (rate <= 0) {
        error = "espeak-ng could not start (is espeak-ng-data installed?)";
        synthAlive = false;
        return nullptr;
    }
    if (espeak_SetVoiceByName(espeakName.c_str()) != EE_OK) {
        error = "espeak-ng has no voice \"" + espeakName + "\"";
        synthAlive = false;
        return nullptr;
    }
    // A little slower than the default rate: these are phrases for learners.
    espeak_SetParameter(espeakRATE, 150, 0);
    return std::make_unique<EspeakVoice>(rate);
}

} // namespace wordvane::course
