#pragma once
// Speech synthesis of course phrases, run inside this process: the voice engines behind one
// interface, and the voice each course language speaks with unless told otherwise.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wordvane::course {

struct Pcm {
    int sampleRate = 0;
    std::vector<int16_t> samples; // mono
};

// One voice of one engine. Voice names are "ENGINE:VOICE": "flite:rms", "espeak-ng:en".
class SpeechSynth {
public:
    virtual ~SpeechSynth() = default;

    // Returns false (and leaves pcm empty) when the engine refuses the text.
    virtual bool Synthesize(const std::string& text, Pcm& pcm) = 0;

    // What the engine reads in text, one entry per spoken word: flite gives the words it
    // pronounces, espeak-ng its phoneme groups (it joins an unstressed word to its neighbour).
    virtual std::vector<std::string> SpokenWords(const std::string& text) = 0;

    // Whether Synthesize may run on several threads at once; otherwise only on the thread that
    // opened the voice.
    virtual bool ThreadSafe() const = 0;
};

// Opens a voice by name; null with error set when the engine or the voice is missing, or when
// the engine cannot take another voice now (espeak-ng holds one at a time).
std::unique_ptr<SpeechSynth> OpenVoice(const std::string& name, std::string& error);

// The voices this build can speak with: every flite voice and a few espeak-ng languages
// (espeak-ng:CODE opens any voice espeak-ng has).
std::vector<std::string> KnownVoices();

// The voice a course in the language (an ISO code such as "en") speaks with by default: the
// voice measured as best understood where there is one, espeak-ng's voice of the language
// otherwise.
std::string DefaultVoiceFor(const std::string& languageCode);

} // namespace wordvane::course
