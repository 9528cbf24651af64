#pragma once
// Speech synthesis of course phrases with espeak-ng, run inside this process.

#include <cstdint>
#include <string>
#include <vector>

namespace wordvane::course {

struct Pcm {
    int sampleRate = 0;
    std::vector<int16_t> samples; // mono
};

// espeak-ng keeps global state and is not thread-safe: at most one SpeechSynth may live at a
// time, and it must only be used from the thread that created it.
class SpeechSynth {
public:
    // voiceName is an espeak voice such as "en". Check ok() before use.
    explicit SpeechSynth(const std::string& voiceName);
    ~SpeechSynth();
    SpeechSynth(const SpeechSynth&) = delete;
    SpeechSynth& operator=(const SpeechSynth&) = delete;

    bool ok() const { return sampleRate_ > 0; }
    const std::string& error() const { return error_; }
    int sampleRate() const { return sampleRate_; }

    // Returns false (and leaves pcm empty) when espeak refuses the text.
    bool Synthesize(const std::string& text, Pcm& pcm);

    // The sounds the voice speaks for text, one group per spoken word (espeak's phoneme
    // mnemonics); empty when not ok.
    std::string Phonemes(const std::string& text);

private:
    int sampleRate_ = 0;
    std::string error_;
};

} // namespace wordvane::course
