// What a run sounds like through OpenAL: the game plays on a loopback device that mixes into memory, one
// frame of samples after each game frame, and the mix is taken apart again. Each event must be heard as
// its clip at the volume and pitch of its rule (relative to a clip played at volume 1), and the music
// must run round its loop without a gap or a click, pause and carry on where it paused.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/audio/Synth.h"
#include "game/core/GameManager.h"
#include "game/services/AudioManager.h"
#include "game/services/audio/GameSounds.h"
#include "platform/audio/OpenAlAudio.h"
#include "tests/support/GameFixture.h"
#include "tests/support/ScratchDir.h"

using namespace GameEventType;

namespace {

constexpr int kRate = 44100;
constexpr int kFrame = kRate / 60;  // samples mixed per game frame

// A clip played at `pitch` read back at the output rate (linear interpolation).
std::vector<float> atPitch(const std::vector<float>& clip, float pitch) {
    std::vector<float> out(static_cast<std::size_t>(static_cast<float>(clip.size()) / pitch));
    for (std::size_t i = 0; i < out.size(); ++i) {
        float x = static_cast<float>(i) * pitch;
        auto k = static_cast<std::size_t>(x);
        float f = x - static_cast<float>(k);
        float a = k < clip.size() ? clip[k] : 0.0f, b = k + 1 < clip.size() ? clip[k + 1] : 0.0f;
        out[i] = a + (b - a) * f;
    }
    return out;
}

double rms(const float* x, std::size_t n) {
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / static_cast<double>(n));
}

double dot(const std::vector<float>& a, const float* b, std::size_t n) {
    double s = 0.0;
    for (std::size_t i = 0; i < n && i < a.size(); ++i) s += static_cast<double>(a[i]) * b[i];
    return s;
}

struct Heard {
    float gain = 0.0f;         // least-squares gain of the reference in the mix
    float pitch = 0.0f;        // the best-fitting pitch
    float correlation = 0.0f;  // how well the scaled reference explains the mix there
};

// Finds the reference in the mix at `at`: the pitch that fits best (searched around `expectedPitch`),
// then its gain.
Heard listen(const std::vector<float>& mix, std::size_t at, const std::vector<float>& clip, float expectedPitch) {
    Heard best;
    for (float p = expectedPitch - 0.03f; p <= expectedPitch + 0.03f; p += 0.0005f) {
        std::vector<float> ref = atPitch(clip, p);
        const std::size_t n = std::min(ref.size(), mix.size() - at);
        const double rr = dot(ref, ref.data(), n), rm = dot(ref, mix.data() + at, n);
        double mm = 0.0;
        for (std::size_t i = 0; i < n; ++i) mm += static_cast<double>(mix[at + i]) * mix[at + i];
        const double c = rm / std::sqrt(rr * mm + 1e-20);
        if (c > best.correlation) best = {static_cast<float>(rm / rr), p, static_cast<float>(c)};
    }
    return best;
}

class OpenAlMixTest : public GameFixture {
protected:
    void SetUp() override {
        std::string why;
        loopback = platform::audio::OpenAlAudio::openLoopback(kRate, &why);
        ASSERT_NE(loopback, nullptr) << why;
        audio = loopback.get();
    }
    void TearDown() override { engine.reset(); }
    // One game frame, then the frame's share of the mix.
    void frame() {
        step(1.0f / 60);
        mixFor(kFrame);
    }
    void mixFor(int samples) {
        const std::size_t at = mix.size();
        mix.resize(at + static_cast<std::size_t>(samples));
        loopback->render(mix.data() + at, samples);
    }
    static std::vector<float> clipOf(const std::string& name) {
        return engine::synth::render(GameSounds::effect(name), kRate);
    }
    std::unique_ptr<platform::audio::OpenAlAudio> loopback;
    std::vector<float> mix;
};

TEST_F(OpenAlMixTest, AScriptedRunIsHeardAtEachEventsVolumeAndPitch) {
    // The scene on its menu, so that nothing but the script makes a sound; the events are the run's.
    boot(false);
    // Effects only: the music switch goes off the way the menu turns it off.
    triggerEvent(AudioButtonClicked{true, false});
    for (int i = 0; i < 30; ++i) frame();

    struct Scripted {
        std::function<void()> trigger;
        std::string clip;
        float volume;
        float pitch;
    };
    using T = Pickup::EffectType;
    auto pickup = [](T t) { return [t] { triggerEvent(PowerupCollectedEvent{t, true}); }; };
    const std::vector<Scripted> script = {
        {[] { triggerEvent(SmallBlastEvent{}); }, "SmallBlast", 1.0f, 1.0f},  // the volume-1 reference
        {[] { triggerEvent(CompletedLoopEvent{2}); }, "Multiplier", 2.0f, 1.0f},
        {[] { triggerEvent(ScoreIncreasedEvent{0, 3, 10, false, true, 30.0f, {}}); }, "BlackExplosion", 0.2423f, 1.0f},
        {[] { triggerEvent(ScoreIncreasedEvent{0, 3, 10, false, true, 1.0f, {}}); }, "BlackExplosion", 0.8f, 1.0f},
        {[] { triggerEvent(AddedComboEvent{2, {0, 5, 0}, 1}); }, "Jump", 1.0f, 0.975f},
        {[] { triggerEvent(AddedComboEvent{3, {30, 40, 0}, 2}); }, "Jump", 1.0f, 1.15f},
        {pickup(T::Magnet), "Magnet", 1.0f, 1.0f},
        {pickup(T::Mushroom), "Mushroom", 1.0f, 1.0f},
        {pickup(T::MegaJump), "MegaJump", 1.0f, 1.0f},
        {pickup(T::Thunderbolt), "Thunderbolt", 1.0f, 1.0f},
        {pickup(T::Star), "Star", 1.0f, 1.0f},
        {pickup(T::Explosion), "ExplosionPowerup", 1.0f, 1.0f},
        {pickup(T::BlackHole), "BlackHole", 1.0f, 1.0f},
        {[] { triggerEvent(EarnedExtraLife{}); }, "Revive", 1.0f, 1.0f},
    };
    std::vector<std::size_t> onsets;
    for (const Scripted& s : script) {
        onsets.push_back(mix.size());
        s.trigger();
        for (int i = 0; i < 75; ++i) frame();  // 1.25 s: longer than any effect
    }
    // The death plays two clips at once, landing and dying: both are fitted together.
    const std::size_t deathAt = mix.size();
    triggerEvent(PlayerDiedEvent{true, false});
    for (int i = 0; i < 75; ++i) frame();

    float unit = 0.0f;
    for (std::size_t k = 0; k < script.size(); ++k) {
        SCOPED_TRACE(script[k].clip);
        Heard h = listen(mix, onsets[k], clipOf(script[k].clip), script[k].pitch);
        if (k == 0) unit = h.gain;
        EXPECT_GT(h.correlation, 0.98f);
        EXPECT_NEAR(h.gain / unit, script[k].volume, 0.02f * script[k].volume);
        EXPECT_NEAR(h.pitch, script[k].pitch, 0.0026f);
    }
    // Silence between the events: nothing else was played.
    for (std::size_t k = 0; k < onsets.size(); ++k) {
        const std::size_t quietFrom = onsets[k] + static_cast<std::size_t>(1.15 * kRate);
        for (std::size_t i = quietFrom; i < quietFrom + kFrame; ++i) ASSERT_NEAR(mix[i], 0.0f, 1e-4f) << k;
    }
    const std::vector<float> landed = clipOf("Landed"), died = clipOf("Died");
    const float* m = mix.data() + deathAt;
    const std::size_t n = std::max(landed.size(), died.size());
    const double ll = dot(landed, landed.data(), n), dd = dot(died, died.data(), n), ld = dot(landed, died.data(), n);
    const double lm = dot(landed, m, n), dm = dot(died, m, n);
    const double det = ll * dd - ld * ld;
    EXPECT_NEAR((lm * dd - dm * ld) / det / unit, 1.0, 0.02);
    EXPECT_NEAR((dm * ll - lm * ld) / det / unit, 1.0, 0.02);
}

TEST_F(OpenAlMixTest, ANewPlayersFirstLaunchIsHeardFromTheFirstMenuFrame) {
    // Booted as the window boots it for someone who never played: a fresh data folder (no switches stored),
    // the consent check, the tutorial still to come, no run asked for: the game opens on its menu.
    ScratchDir data("audio-first");
    engine = std::make_unique<engine::Engine>();
    engine->setAudio(audio);
    GameOptions options;
    options.dataDir = data.path;
    options.consentCheck = true;
    bootGame(*engine, options);
    snapshot.screenSize = {540.0f, 960.0f};

    // The first 100 ms, one game frame at a time, as the device would play them.
    constexpr int kFrames = 6;
    for (int i = 0; i < kFrames; ++i) frame();
    ASSERT_TRUE(GameManager::inMainMenu());
    ASSERT_EQ(mix.size(), static_cast<std::size_t>(kFrames * kFrame));
    const std::vector<float> song = engine::synth::render(GameSounds::music(), kRate);
    const double songLevel = rms(song.data(), mix.size());
    // The song opens on its intro (about 30 dB below full scale), not on a silent lead-in.
    ASSERT_GT(songLevel, 0.01);
    // Each frame's share already carries the music, the first one included (silence mixes to 0)...
    for (int i = 0; i < kFrames; ++i)
        EXPECT_GT(rms(mix.data() + static_cast<std::size_t>(i * kFrame), kFrame), 0.005) << "frame " << i;
    // ...and what is heard is the song from its beginning, at the level of a clip at volume 1.
    const double level = rms(mix.data(), mix.size());
    EXPECT_GT(level, 0.8 * songLevel);
    const double c = dot(song, mix.data(), mix.size()) / std::sqrt(dot(song, song.data(), mix.size()) *
                                                                     dot(mix, mix.data(), mix.size()) + 1e-20);
    EXPECT_GT(c, 0.98);
    engine.reset();  // before its data folder goes
}

TEST_F(OpenAlMixTest, TheMusicLoopsWithoutAGapOrAClickAndPausesWhereItIs) {
    boot(false);  // the menu: music from its first frame
    ASSERT_NE(AudioManager::bgMusic, nullptr);
    ASSERT_TRUE(AudioManager::bgMusic->isPlaying());
    const std::vector<float> song = engine::synth::render(GameSounds::music(), kRate);
    const std::size_t length = song.size();
    // The music needs no game frames: mix on past the loop's turn.
    mixFor(static_cast<int>(length + kRate));
    auto expected = [&](std::size_t i) { return song[i % length]; };
    // The level the device gives a clip at volume 1, from the first second.
    double sm = 0.0, ss = 0.0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRate); ++i) {
        sm += static_cast<double>(expected(i)) * mix[i];
        ss += static_cast<double>(expected(i)) * expected(i);
    }
    const double unit = sm / ss;
    ASSERT_GT(unit, 0.1);
    // Around the turn the mix is the song, wrapped: no gap, no jump.
    float worst = 0.0f, steepestInside = 0.0f, steepestAtSeam = 0.0f;
    for (std::size_t i = length - kRate / 2; i < length + kRate / 2; ++i) {
        worst = std::max(worst, std::fabs(mix[i] - static_cast<float>(unit) * expected(i)));
        steepestAtSeam = std::max(steepestAtSeam, std::fabs(mix[i + 1] - mix[i]));
    }
    for (std::size_t i = 0; i + 1 < length - kRate / 2; ++i)
        steepestInside = std::max(steepestInside, std::fabs(mix[i + 1] - mix[i]));
    EXPECT_LT(worst, 1e-3f);
    EXPECT_LE(steepestAtSeam, steepestInside);

    // Paused: silence. Resumed: the song goes on from the sample where it stopped.
    const std::size_t pausedAt = mix.size();
    AudioManager::instanceRef->pauseMusic();
    mixFor(kRate / 4);
    for (std::size_t i = pausedAt + 64; i < mix.size(); ++i) ASSERT_NEAR(mix[i], 0.0f, 1e-5f);
    AudioManager::instanceRef->resumeMusic();
    const std::size_t resumedAt = mix.size();
    mixFor(kRate / 4);
    // OpenAL stops on a mixing block's edge: find where the song picks up again near the pause.
    std::size_t bestShift = 0;
    float bestError = 1e9f;
    for (std::size_t shift = 0; shift < 4096; ++shift) {
        float e = 0.0f;
        for (std::size_t i = 2048; i < 4096; ++i)
            e = std::max(e, std::fabs(mix[resumedAt + i] - static_cast<float>(unit) * expected(pausedAt - 2048 + shift + i)));
        if (e < bestError) bestError = e, bestShift = shift;
    }
    EXPECT_LT(bestError, 1e-3f) << "resumed at shift " << bestShift;
}

}  // namespace
