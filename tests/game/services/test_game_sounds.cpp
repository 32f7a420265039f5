// The game's sound designs as they are made: short, punchy and click-free effects, each its own, and a
// song of over a minute whose loop has no gap and no click.

#include "game/services/audio/GameSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRate = 44100;

double rms(const std::vector<float>& v, std::size_t from, std::size_t count) {
    double s = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        float x = v[(from + i) % v.size()];
        s += static_cast<double>(x) * x;
    }
    return std::sqrt(s / static_cast<double>(count));
}

TEST(GameSounds, EveryEffectIsShortPunchyAndClickFree) {
    ASSERT_EQ(GameSounds::effects().size(), 14u);
    for (const auto& sound : GameSounds::effects()) {
        SCOPED_TRACE(sound.name);
        std::vector<float> v = engine::synth::render(sound, kRate);
        EXPECT_LT(v.size(), static_cast<std::size_t>(1.1 * kRate));
        float peak = 0.0f;
        std::size_t peakAt = 0;
        for (std::size_t i = 0; i < v.size(); ++i)
            if (std::fabs(v[i]) > peak) peak = std::fabs(v[i]), peakAt = i;
        EXPECT_NEAR(peak, sound.peak, 0.01f);
        EXPECT_LT(peakAt, static_cast<std::size_t>(0.3 * kRate));  // loud early: it lands with the event
        // Silent at both ends, and the first millisecond only rises.
        EXPECT_LT(std::fabs(v.front()), 1e-3f);
        EXPECT_LT(std::fabs(v.back()), 1e-3f);
        EXPECT_LT(rms(v, 0, kRate / 2000), 0.5 * rms(v, kRate / 1000, kRate / 50));
    }
}

TEST(GameSounds, EveryEventSoundsDifferent) {
    const auto& all = GameSounds::effects();
    std::vector<std::vector<float>> made;
    for (const auto& s : all) made.push_back(engine::synth::render(s, kRate));
    for (std::size_t a = 0; a < made.size(); ++a)
        for (std::size_t b = a + 1; b < made.size(); ++b) {
            const std::size_t n = std::min(made[a].size(), made[b].size());
            double ab = 0.0, aa = 0.0, bb = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                ab += made[a][i] * made[b][i];
                aa += made[a][i] * made[a][i];
                bb += made[b][i] * made[b][i];
            }
            EXPECT_LT(std::fabs(ab) / std::sqrt(aa * bb + 1e-12), 0.5) << all[a].name << " and " << all[b].name;
        }
    EXPECT_EQ(GameSounds::effect("no such sound").layers.size(), 0u);
}

TEST(GameSounds, TheMusicLoopsForOverAMinuteWithoutAGapOrAClick) {
    const auto& song = GameSounds::music();
    std::vector<float> v = engine::synth::render(song, kRate);
    EXPECT_GE(song.length(), 60.0f);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(std::lround(song.length() * kRate)));
    const double overall = rms(v, 0, v.size());
    EXPECT_GT(overall, 0.03);
    // No gap: every 20 ms around the seam holds sound.
    const std::size_t w = kRate / 50;
    for (std::size_t k = 0; k < 20; ++k) EXPECT_GT(rms(v, v.size() - 10 * w + k * w, w), 0.1 * overall) << k;
    // No click: the step across the seam is no bigger than the steps inside the song.
    float steepest = 0.0f;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) steepest = std::max(steepest, std::fabs(v[i + 1] - v[i]));
    EXPECT_LE(std::fabs(v.front() - v.back()), 0.25f * steepest);
}

}  // namespace
