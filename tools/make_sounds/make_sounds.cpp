// Synthesises the three interface sounds into 16-bit PCM mono WAV files.
// Usage: wordvane-make-sounds <output folder>
//
// The sounds are built from a few sine partials with smooth envelopes, so they are
// fully reproducible and carry no third-party samples.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;
constexpr double kPeak = 0.6; // about -4.4 dBFS, leaves headroom on phone speakers

using Samples = std::vector<double>;

// A note: frequency (optionally gliding to an end frequency), start, length and decay.
struct Note {
    double startSeconds;
    double lengthSeconds;
    double frequency;
    double endFrequency; // equal to frequency for a steady pitch
    double decayPerSecond; // exponential decay rate of the amplitude
    double gain;
    // Relative gains of the 2nd and 3rd partials: a little brightness, no harshness.
    double second;
    double third;
};

// Raised-cosine ramps at both ends keep every note free of clicks.
double Ramp(double t, double length, double attack, double release)
{
    if (t < 0.0 || t >= length) {
        return 0.0;
    }
    double gain = 1.0;
    if (t < attack) {
        gain *= 0.5 - 0.5 * std::cos(std::numbers::pi * t / attack);
    }
    double untilEnd = length - t;
    if (untilEnd < release) {
        gain *= 0.5 - 0.5 * std::cos(std::numbers::pi * untilEnd / release);
    }
    return gain;
}

void AddNote(Samples& out, const Note& note)
{
    const int first = static_cast<int>(std::lround(note.startSeconds * kSampleRate));
    const int count = static_cast<int>(std::lround(note.lengthSeconds * kSampleRate));
    if (out.size() < static_cast<size_t>(first + count)) {
        out.resize(static_cast<size_t>(first + count), 0.0);
    }
    // The phase is integrated so that a glide stays continuous.
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double progress = t / note.lengthSeconds;
        // Glides move along a logarithmic pitch curve, which the ear hears as even.
        const double frequency = note.frequency * std::pow(note.endFrequency / note.frequency, progress);
        phase += 2.0 * std::numbers::pi * frequency / kSampleRate;
        const double tone
            = std::sin(phase) + note.second * std::sin(2.0 * phase) + note.third * std::sin(3.0 * phase);
        const double envelope = std::exp(-note.decayPerSecond * t)
            * Ramp(t, note.lengthSeconds, 0.006, std::min(0.04, note.lengthSeconds / 3));
        out[static_cast<size_t>(first + i)] += note.gain * envelope * tone;
    }
}

Samples Normalised(Samples samples)
{
    double peak = 0.0;
    for (double s : samples) {
        peak = std::max(peak, std::abs(s));
    }
    if (peak > 0.0) {
        for (double& s : samples) {
            s *= kPeak / peak;
        }
    }
    return samples;
}

// Right answer: a quick rising fourth, G5 then C6, like a small bell.
Samples QuestionOk()
{
    Samples out;
    AddNote(out, {0.000, 0.30, 783.99, 783.99, 9.0, 0.8, 0.20, 0.05});
    AddNote(out, {0.085, 0.30, 1046.50, 1046.50, 8.0, 1.0, 0.20, 0.05});
    return Normalised(out);
}

// Wrong answer: a soft, low tone sliding down a fifth; rounded so it does not scold.
Samples QuestionFail()
{
    Samples out;
    AddNote(out, {0.000, 0.32, 311.13, 207.65, 3.0, 1.0, 0.12, 0.02});
    return Normalised(out);
}

// Level finished: a rising C major arpeggio ending on the octave.
Samples LevelOk()
{
    Samples out;
    AddNote(out, {0.000, 0.26, 523.25, 523.25, 7.0, 0.8, 0.20, 0.05});
    AddNote(out, {0.100, 0.26, 659.25, 659.25, 7.0, 0.8, 0.20, 0.05});
    AddNote(out, {0.200, 0.26, 783.99, 783.99, 7.0, 0.8, 0.20, 0.05});
    AddNote(out, {0.300, 0.26, 1046.50, 1046.50, 6.0, 1.0, 0.18, 0.04});
    return Normalised(out);
}

void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

bool WriteWav(const std::string& path, const Samples& samples)
{
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string bytes;
    bytes += "RIFF";
    PutLe(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    PutLe(bytes, 16, 4); // format chunk size
    PutLe(bytes, 1, 2); // PCM
    PutLe(bytes, 1, 2); // mono
    PutLe(bytes, kSampleRate, 4);
    PutLe(bytes, kSampleRate * 2, 4); // bytes per second
    PutLe(bytes, 2, 2); // block align
    PutLe(bytes, 16, 2); // bits per sample
    bytes += "data";
    PutLe(bytes, dataBytes, 4);
    for (double s : samples) {
        const long value = std::lround(std::clamp(s, -1.0, 1.0) * 32767.0);
        PutLe(bytes, static_cast<uint32_t>(static_cast<int16_t>(value)) & 0xffff, 2);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    struct Output {
        const char* name;
        Samples samples;
    };
    const Output outputs[] = {
        {"questionok", QuestionOk()},
        {"questionfail", QuestionFail()},
        {"levelok", LevelOk()},
    };
    for (const Output& output : outputs) {
        const std::string path = folder + "/" + output.name + ".wav";
        if (!WriteWav(path, output.samples)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s: %.3f s\n", path.c_str(), static_cast<double>(output.samples.size()) / kSampleRate);
    }
    return 0;
}
