#include "flite_voice.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

extern "C" {
#include <flite/flite.h>

cst_voice* register_cmu_us_rms(const char* voxdir);
cst_voice* register_cmu_us_slt(const char* voxdir);
cst_voice* register_cmu_us_awb(const char* voxdir);
cst_voice* register_cmu_us_kal16(const char* voxdir);
}

// flite's vocoder draws the noise of unvoiced sounds from rand(). The C library's rand() takes
// one lock for the whole process, so threads synthesising at once queue on it, and its one
// sequence makes a phrase's voice depend on what was spoken before it. The build links flite's
// archives with rand() bound here (the linker's --wrap): a sequence per thread, started afresh
// for every phrase, so a phrase always sounds the same and threads do not meet.
namespace {
thread_local uint32_t vocoderNoise = 1;
}

extern "C" int __wrap_rand(void)
{
    vocoderNoise = vocoderNoise * 1103515245u + 12345u;
    return static_cast<int>((vocoderNoise >> 1) & RAND_MAX);
}

namespace wordvane::course {
namespace {

struct FliteVoiceEntry {
    const char* name;
    cst_voice* (*registerVoice)(const char*);
};

const FliteVoiceEntry kFliteVoices[] = {
    {"rms", register_cmu_us_rms},
    {"slt", register_cmu_us_slt},
    {"awb", register_cmu_us_awb},
    {"kal16", register_cmu_us_kal16},
};

// flite's start and its voices' registration are not thread-safe; synthesis afterwards is, with
// the vocoder's noise kept per thread (above). Every voice is registered once, for the process.
cst_voice* RegisteredVoice(const FliteVoiceEntry& entry)
{
    static std::mutex registering;
    static std::vector<std::pair<const char*, cst_voice*>> registered;
    std::lock_guard lock(registering);
    if (registered.empty())
        flite_init();
    for (const auto& [name, voice] : registered) {
        if (name == entry.name)
            return voice;
    }
    cst_voice* voice = entry.registerVoice(nullptr);
    registered.emplace_back(entry.name, voice);
    return voice;
}

struct UtteranceDeleter {
    void operator()(cst_utterance* utterance) const { delete_utterance(utterance); }
};
struct WaveDeleter {
    void operator()(cst_wave* wave) const { delete_wave(wave); }
};

class FliteVoice final : public SpeechSynth {
public:
    explicit FliteVoice(cst_voice* voice)
        : voice_(voice)
    {
    }

    bool Synthesize(const std::string& text, Pcm& pcm) override
    {
        pcm.sampleRate = 0;
        pcm.samples.clear();
        vocoderNoise = 1;
        std::unique_ptr<cst_wave, WaveDeleter> wave(flite_text_to_wave(text.c_str(), voice_));
        if (!wave || wave->num_channels != 1 || wave->sample_rate <= 0 || wave->num_samples <= 0)
            return false;
        pcm.sampleRate = wave->sample_rate;
        pcm.samples.assign(wave->samples, wave->samples + wave->num_samples);
        return true;
    }

    std::vector<std::string> SpokenWords(const std::string& text) override
    {
        // The text analysis alone: tokens, then the words the lexicon pronounces.
        std::unique_ptr<cst_utterance, UtteranceDeleter> utterance(new_utterance());
        utt_set_input_text(utterance.get(), text.c_str());
        utt_init(utterance.get(), voice_);
        const cst_synth_module tokenizer {"tokenizer_func", default_tokenization};
        const cst_synth_module analysis {"textanalysis_func", default_textanalysis};
        std::vector<std::string> words;
        if (apply_synth_module(utterance.get(), &tokenizer) == nullptr
            || apply_synth_module(utterance.get(), &analysis) == nullptr)
            return words;
        cst_relation* relation = utt_relation(utterance.get(), "Word");
        for (const cst_item* item = relation_head(relation); item != nullptr; item = item_next(item))
            words.emplace_back(item_name(item));
        return words;
    }

    bool ThreadSafe() const override { return true; }

private:
    cst_voice* const voice_;
};

} // namespace

const std::vector<std::string>& FliteVoiceNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const FliteVoiceEntry& entry : kFliteVoices)
            list.emplace_back(entry.name);
        return list;
    }();
    return names;
}

std::unique_ptr<SpeechSynth> OpenFliteVoice(const std::string& fliteName, std::string& error)
{
    for (const FliteVoiceEntry& entry : kFliteVoices) {
        if (fliteName != entry.name)
            continue;
        cst_voice* voice = RegisteredVoice(entry);
        if (voice == nullptr) {
            error = "flite could not load its voice \"" + fliteName + "\"";
            return nullptr;
        }
        return std::make_unique<FliteVoice>(voice);
    }
    error = "flite has no voice \"" + fliteName + "\"";
    return nullptr;
}

} // namespace wordvane::course
