// Voices brought to one shape: synthetic sounds whose loudness, peak and silences are known.

#include "voice_shaping.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace wordvane::course {
namespace {

constexpr int kRate = 16000;

// A 440 Hz tone of the given RMS level in dBFS, between stretches of silence.
Pcm Tone(double levelDbfs, double seconds, double silenceBefore, double silenceAfter)
{
    Pcm pcm;
    pcm.sampleRate = kRate;
    const double amplitude = std::sqrt(2.0) * std::pow(10.0, levelDbfs / 20.0) * 32768.0;
    pcm.samples.assign(static_cast<size_t>(silenceBefore * kRate), 0);
    for (int i = 0; i < static_cast<int>(seconds * kRate); ++i)
        pcm.samples.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * 440.0 * i / kRate))));
    pcm.samples.resize(pcm.samples.size() + static_cast<size_t>(silenceAfter * kRate), 0);
    return pcm;
}

double PeakDbfs(const Pcm& pcm)
{
    int peak = 0;
    for (int16_t sample : pcm.samples)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return 20 * std::log10(peak / 32768.0);
}

// Seconds before the first and after the last sample above -50 dBFS.
std::pair<double, double> Silences(const Pcm& pcm)
{
    auto loud = [](int16_t sample) { return std::abs(static_cast<int>(sample)) > 104; };
    auto first = std::find_if(pcm.samples.begin(), pcm.samples.end(), loud);
    auto last = std::find_if(pcm.samples.rbegin(), pcm.samples.rend(), loud);
    return {static_cast<double>(first - pcm.samples.begin()) / kRate,
        static_cast<double>(last - pcm.samples.rbegin()) / kRate};
}

TEST(VoiceShaping, EveryVoiceGetsOneLevelAPeakBelowFullScaleAndShortSilences)
{
    struct Case {
        const char* name;
        Pcm pcm;
        bool evened; // false: the peak bound holds it below the common level
    };
    Pcm spiked = Tone(-30, 0.5, 0.3, 0.3);
    // One loud crack inside the sound: evening it to the others would clip it.
    spiked.samples[spiked.samples.size() / 2] = 32767;
    Pcm clicked = Tone(-12, 0.5, 0.6, 0.6);
    // A lone click in the silence before the sound is not where the sound begins.
    clicked.samples[1000] = 400;
    for (Case& c : std::vector<Case> {
             {"quiet and late", Tone(-42, 0.6, 0.5, 0.8), true},
             {"loud", Tone(-6, 0.4, 0.2, 0.2), true},
             {"click in the lead", std::move(clicked), true},
             {"a crack in it", std::move(spiked), false},
         }) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ShapeVoice(c.pcm));
        EXPECT_EQ(c.pcm.sampleRate, kRate);
        EXPECT_LE(PeakDbfs(c.pcm), kVoicePeakDbfs + 0.01);
        if (c.evened)
            EXPECT_NEAR(SpeechLevelDbfs(c.pcm), kVoiceLevelDbfs, 0.5);
        else
            EXPECT_LT(SpeechLevelDbfs(c.pcm), kVoiceLevelDbfs);
        auto [lead, tail] = Silences(c.pcm);
        EXPECT_LE(lead, 0.10);
        EXPECT_LE(tail, 0.25);
    }
}

TEST(VoiceShaping, SilenceIsNoVoice)
{
    Pcm silent;
    silent.sampleRate = kRate;
    silent.samples.assign(kRate, 0);
    EXPECT_FALSE(ShapeVoice(silent));
    Pcm empty;
    empty.sampleRate = kRate;
    EXPECT_FALSE(ShapeVoice(empty));
}

} // namespace
} // namespace wordvane::course
