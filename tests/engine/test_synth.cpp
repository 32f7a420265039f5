// The synthesiser's guarantees: envelopes start and end at zero, the limiter holds its ceiling without
// steps in its gain and leaves quiet signals alone, and a song's loop runs round its seam unbroken.

#include "engine/audio/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace engine::synth;

namespace {

constexpr int kRate = 44100;

float peakOf(const std::vector<float>& v) {
    float p = 0.0f;
    for (float x : v) p = std::max(p, std::fabs(x));
    return p;
}

TEST(Synth, EnvelopeRisesFromAndFallsBackToZero) {
    Envelope e{0.01f, 0.05f, 0.5f, 0.1f, 0.2f};
    EXPECT_EQ(e.at(0.0f), 0.0f);
    EXPECT_NEAR(e.at(0.01f), 1.0f, 1e-4f);
    EXPECT_NEAR(e.at(0.1f), 0.5f, 1e-4f);
    EXPECT_NEAR(e.at(e.length() - 1e-4f), 0.0f, 1e-3f);
    EXPECT_EQ(e.at(e.length() + 0.1f), 0.0f);

    // A rendered layer follows its envelope: silent at its first and last samples, tone in between.
    Layer l;
    l.wave = Wave::Square;
    l.frequency = 500.0f;
    l.envelope = e;
    std::vector<float> out(static_cast<std::size_t>(e.length() * kRate) + 10, 0.0f);
    renderLayer(l, kRate, 1.0f, out, 0, false);
    EXPECT_LT(std::fabs(out.front()), 1e-3f);
    EXPECT_LT(std::fabs(out[out.size() - 12]), 2e-3f);
    EXPECT_GT(peakOf(out), 0.9f);
}

TEST(Synth, LimiterHoldsTheCeilingSmoothlyAndLeavesQuietSignalsAlone) {
    // A 200 Hz tone at 0.5 with a burst at 3.0 in the middle.
    std::vector<float> v(kRate / 2);
    for (std::size_t i = 0; i < v.size(); ++i) {
        float amp = (i > 10000 && i < 10400) ? 3.0f : 0.5f;
        v[i] = amp * std::sin(2.0f * 3.14159265f * 200.0f * static_cast<float>(i) / kRate);
    }
    std::vector<float> quiet = v;
    for (float& x : quiet) x *= 0.3f;
    std::vector<float> quietLimited = quiet;
    limit(quietLimited, kRate, 1.0f, 0.002f, 0.05f, false);
    EXPECT_EQ(quietLimited, quiet);

    std::vector<float> limited = v;
    limit(limited, kRate, 1.0f, 0.002f, 0.05f, false);
    EXPECT_LE(peakOf(limited), 1.0f + 1e-6f);
    // Far from the burst the signal is untouched; around it the gain moves a little per sample, never jumps.
    EXPECT_FLOAT_EQ(limited[2000], v[2000]);
    float steepest = 0.0f;
    for (std::size_t i = 9000; i < 16000; ++i) {
        if (std::fabs(v[i]) < 0.05f || std::fabs(v[i + 1]) < 0.05f) continue;
        float step = std::fabs(limited[i + 1] / v[i + 1] - limited[i] / v[i]);
        steepest = std::max(steepest, step);
    }
    EXPECT_LT(steepest, 0.02f);
}

TEST(Synth, ASongsLoopRunsRoundItsSeam) {
    // One long pad chord that starts late in the loop and is held past its end.
    Song song;
    song.bpm = 120.0f;
    Layer saw;
    saw.wave = Wave::Saw;
    saw.lowpass = 1500.0f;
    saw.envelope = {0.05f, 0.1f, 0.8f, 0.0f, 0.3f};
    song.instruments = {{"pad", {saw}, false}};
    song.patterns = {{{{6.0f, 4.0f, 57, 1.0f}}}};
    song.tracks = {{0, 1.0f, 8, {0}, {}}};
    std::vector<float> loop = render(song, kRate);
    ASSERT_EQ(loop.size(), static_cast<std::size_t>(4 * kRate));  // 8 beats at 120 a minute
    EXPECT_NEAR(peakOf(loop), song.peak, 1e-3f);
    // The note sounds through the seam: loud on both sides, and the step across it is like any other.
    auto rms = [&](std::size_t from, std::size_t count) {
        double s = 0.0;
        for (std::size_t i = 0; i < count; ++i) s += loop[(from + i) % loop.size()] * loop[(from + i) % loop.size()];
        return std::sqrt(s / static_cast<double>(count));
    };
    EXPECT_GT(rms(loop.size() - 2000, 2000), 0.1);
    EXPECT_GT(rms(0, 2000), 0.1);
    float steepest = 0.0f;
    for (std::size_t i = kRate * 3 + kRate / 2; i + 1 < loop.size(); ++i)
        steepest = std::max(steepest, std::fabs(loop[i + 1] - loop[i]));
    EXPECT_LE(std::fabs(loop.front() - loop.back()), steepest);
}

}  // namespace
