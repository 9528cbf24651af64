// Speaks phrases, one a line on standard input, with one voice of the course builder and shapes
// them as the builder does; writes DIR/<line number>.wav. bench/voice_intelligibility.sh runs it.
//   voice_sample --voice NAME --out DIR

#include "speech_synth.h"
#include "voice_shaping.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes the low byte first whatever the machine's own order: 0x1234 in 2 bytes becomes 34 12.
void PutLittleEndian(std::ofstream& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool WriteWave(const std::string& path, const wordvane::course::Pcm& pcm)
{
    std::ofstream out(path, std::ios::binary);
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.samples.size() * 2);
    out.write("RIFF", 4);
    // The size leaves out the first 8 bytes: 4 for WAVE, 24 for the format chunk, 8 for the data
    // header, then the samples. Three samples give 36 + 6 = 42.
    PutLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    PutLittleEndian(out, 16, 4);
    PutLittleEndian(out, 1, 2); // PCM
    PutLittleEndian(out, 1, 2); // mono
    PutLittleEndian(out, static_cast<uint32_t>(pcm.sampleRate), 4);
    // Bytes per second: 22050 samples of 2 bytes are 44100.
    PutLittleEndian(out, static_cast<uint32_t>(pcm.sampleRate) * 2, 4);
    PutLittleEndian(out, 2, 2);
    PutLittleEndian(out, 16, 2);
    out.write("data", 4);
    PutLittleEndian(out, dataBytes, 4);
    for (int16_t sample : pcm.samples)
        PutLittleEndian(out, static_cast<uint16_t>(sample), 2);
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    std::string voiceName;
    std::string outDir;
    // Options are read in pairs; unknown ones are skipped, and so is a last one without a value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--voice")
            voiceName = argv[i + 1];
        else if (option == "--out")
            outDir = argv[i + 1];
    }
    if (voiceName.empty() || outDir.empty()) {
        std::cerr << "usage: voice_sample --voice NAME --out DIR < phrases\n";
        return 2;
    }
    std::vector<std::string> phrases;
    // Empty lines are kept, so a file's number is the line's position, counted from 0.
    for (std::string line; std::getline(std::cin, line);)
        phrases.push_back(line);

    std::string error;
    std::unique_ptr<wordvane::course::SpeechSynth> voice = wordvane::course::OpenVoice(voiceName, error);
    if (!voice) {
        std::cerr << "voice_sample: " << error << "\n";
        return 1;
    }
    std::atomic<size_t> next {0};
    std::atomic<bool> failed {false};
    auto speak = [&] {
        // The atomic increment gives each index to one thread only, so no two write the same file.
        for (size_t i = next++; i < phrases.size(); i = next++) {
            wordvane::course::Pcm pcm;
            if (!voice->Synthesize(phrases[i], pcm) || !wordvane::course::ShapeVoice(pcm)
                || !WriteWave(outDir + "/" + std::to_string(i) + ".wav", pcm)) {
                std::cerr << "voice_sample: cannot speak \"" << phrases[i] << "\"\n";
                // The other phrases are still spoken; only the exit code changes.
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    // A voice that is not thread-safe gets one thread. hardware_concurrency may return 0, hence
    // the lower bound.
    const unsigned count = voice->ThreadSafe() ? std::max(1u, std::thread::hardware_concurrency()) : 1;
    // Starts at 1 because the main thread speaks too.
    for (unsigned t = 1; t < count; ++t)
        threads.emplace_back(speak);
    speak();
    for (std::thread& thread : threads)
        thread.join();
    return failed ? 1 : 0;
}
