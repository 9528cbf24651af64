#include "voice_shaping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace wordvane::course {
namespace {

constexpr double kFullScale = 32768.0;
constexpr double kFrameSeconds = 0.02;
// Frames this far below the loudest are the pauses and the room, not speech.
constexpr double kSpeechRangeDb = 30.0;
// Sound starts and ends where a 10 ms frame first and last comes within this range of the
// loudest; the weak consonants at a word's edges stay inside it.
constexpr double kSoundRangeDb = 40.0;
constexpr double kEdgeFrameSeconds = 0.01;
constexpr double kFadeSeconds = 0.005;

double DbToRatio(double db) { return std::pow(10.0, db / 20.0); }

std::vector<double> FramePowers(const Pcm& pcm, size_t frame)
{
    std::vector<double> powers;
    for (size_t start = 0; start < pcm.samples.size(); start += frame) {
        const size_t end = std::min(pcm.samples.size(), start + frame);
        double sum = 0;
        for (size_t i = start; i < end; ++i) {
            const double x = pcm.samples[i] / kFullScale;
            sum += x * x;
        }
        powers.push_back(sum / static_cast<double>(end - start));
    }
    return powers;
}

} // namespace

std::string VoiceShapeKey()
{
    char key[96];
    std::snprintf(key, sizeof key, "level %.3f peak %.3f lead %.3f tail %.3f", kVoiceLevelDbfs, kVoicePeakDbfs,
        kVoiceLeadSeconds, kVoiceTailSeconds);
    return key;
}

double SpeechLevelDbfs(const Pcm& pcm)
{
    if (pcm.sampleRate <= 0 || pcm.samples.empty())
        return -std::numeric_limits<double>::infinity();
    const size_t frame = std::max<size_t>(1, static_cast<size_t>(pcm.sampleRate * kFrameSeconds));
    std::vector<double> powers = FramePowers(pcm, frame);
    const double loudest = *std::max_element(powers.begin(), powers.end());
    if (loudest <= 0)
        return -std::numeric_limits<double>::infinity();
    const double floor = loudest * std::pow(10.0, -kSpeechRangeDb / 10.0);
    double sum = 0;
    int counted = 0;
    for (double power : powers) {
        if (power >= floor) {
            sum += power;
            ++counted;
        }
    }
    return 10.0 * std::log10(sum / counted);
}

bool ShapeVoice(Pcm& pcm)
{
    if (pcm.sampleRate <= 0 || pcm.samples.empty())
        return false;
    const double level = SpeechLevelDbfs(pcm);
    if (!std::isfinite(level))
        return false;

    // Pass 1: where the sound begins and ends: the first and last 10 ms frame within range of
    // the loudest. Frames, not samples, so that a lone click in the engine's silence is no sound.
    const size_t step = std::max<size_t>(1, static_cast<size_t>(pcm.sampleRate * kEdgeFrameSeconds));
    std::vector<double> powers = FramePowers(pcm, step);
    const double loudest = *std::max_element(powers.begin(), powers.end());
    const double soundFloor = loudest * std::pow(10.0, -kSoundRangeDb / 10.0);
    size_t first = pcm.samples.size();
    size_t last = 0;
    for (size_t f = 0; f < powers.size(); ++f) {
        if (powers[f] >= soundFloor) {
            first = std::min(first, f * step);
            last = std::min(pcm.samples.size(), (f + 1) * step) - 1;
        }
    }
    if (first > last)
        return false;

    // Pass 2: cut to a short lead and tail.
    const size_t lead = static_cast<size_t>(pcm.sampleRate * kVoiceLeadSeconds);
    const size_t tail = static_cast<size_t>(pcm.sampleRate * kVoiceTailSeconds);
    const size_t begin = first > lead ? first - lead : 0;
    const size_t end = std::min(pcm.samples.size(), last + 1 + tail);
    std::vector<double> shaped(pcm.samples.begin() + static_cast<std::ptrdiff_t>(begin),
        pcm.samples.begin() + static_cast<std::ptrdiff_t>(end));

    // Pass 3: one speech level for every voice, unless the peak would pass its bound.
    double peak = 0;
    for (double x : shaped)
        peak = std::max(peak, std::abs(x));
    double gain = DbToRatio(kVoiceLevelDbfs - level);
    gain = std::min(gain, DbToRatio(kVoicePeakDbfs) * (kFullScale - 1) / peak);

    // Pass 4: fades where the cut may fall inside a sound, so it does not click.
    const size_t fade = std::max<size_t>(1, static_cast<size_t>(pcm.sampleRate * kFadeSeconds));
    for (size_t i = 0; i < shaped.size(); ++i) {
        double weight = gain;
        if (i < fade)
            weight *= static_cast<double>(i) / fade;
        if (shaped.size() - 1 - i < fade)
            weight *= static_cast<double>(shaped.size() - 1 - i) / fade;
        shaped[i] *= weight;
    }
    pcm.samples.resize(shaped.size());
    for (size_t i = 0; i < shaped.size(); ++i)
        pcm.samples[i] = static_cast<int16_t>(std::lround(std::clamp(shaped[i], -kFullScale + 1, kFullScale - 1)));
    return true;
}

} // namespace wordvane::course
