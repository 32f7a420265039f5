// The audio manager's rules: which event plays which clip at which volume and pitch, the rate limits on
// real time, the two switches and the music, and surviving scene reloads. Heard through a recording
// stand-in for the audio output; the mix itself is checked against OpenAL in tests/platform/audio.

#include <gtest/gtest.h>

#include "game/core/ExtensionMethods.h"
#include "game/core/TimeControl.h"
#include "game/services/AudioManager.h"
#include "game/ui/MainMenuLogic.h"
#include "tests/support/GameFixture.h"
#include "tests/support/RecordingAudio.h"

using namespace GameEventType;

namespace {

class AudioManagerTest : public GameFixture {
protected:
    void SetUp() override { audio = &recording; }
    void TearDown() override { engine.reset(); }  // before the recording it plays on goes
    AudioManager& manager() { return *AudioManager::instanceRef; }
    // Lets both rate-limit timers run out.
    void rest() { run(0.3f, 1.0f / 60); }
    void startRunFromMenu() {
        MainMenuLogic::gameHasRestarted = true;
        engine->loadScene("MyScene");
        step(1.0f / 60);
    }
    RecordingAudio recording;
};

TEST(AudioFormulas, BlackExplosionVolumeAndJumpPitch) {
    struct Case {
        float distance, volume;
    };
    for (Case c : std::initializer_list<Case>{{0.0f, 0.8f}, {1.0f, 0.8f}, {30.0f, 0.2423f}, {40.0f, 0.05f},
                                             {400.0f, 0.05f}})
        EXPECT_NEAR(AudioManager::blackExplosionVolume(c.distance), c.volume, 1e-3f) << c.distance;
    struct PitchCase {
        engine::Vec3 pos;
        float pitch;
    };
    for (PitchCase c : std::initializer_list<PitchCase>{{{0, 0, 0}, 0.9556f},
                                                        {{3, 4, 0}, 0.975f},
                                                        {{0, 50, 0}, 1.15f},
                                                        {{300, 400, 0}, 1.15f}})
        EXPECT_NEAR(AudioManager::jumpPitch(c.pos), c.pitch, 1e-3f) << c.pos.length();
}

TEST_F(AudioManagerTest, EveryEventPlaysItsClipAtItsVolume) {
    boot(true);
    rest();
    struct Case {
        std::function<void()> trigger;
        std::vector<std::string> clips;
        float gain;
        float pitch;
    };
    auto pickup = [](Pickup::EffectType t) { return [t] { triggerEvent(PowerupCollectedEvent{t, true}); }; };
    using T = Pickup::EffectType;
    const std::vector<Case> cases = {
        {[] { triggerEvent(CompletedLoopEvent{2}); }, {"Multiplier"}, 2.0f, 1.0f},
        {pickup(T::Magnet), {"Magnet"}, 1.0f, 1.0f},
        {pickup(T::Mushroom), {"Mushroom"}, 1.0f, 1.0f},
        {pickup(T::MegaJump), {"MegaJump"}, 1.0f, 1.0f},
        {pickup(T::Thunderbolt), {"Thunderbolt"}, 1.0f, 1.0f},
        {pickup(T::Star), {"Star"}, 1.0f, 1.0f},
        {pickup(T::Explosion), {"ExplosionPowerup"}, 1.0f, 1.0f},
        {pickup(T::BlackHole), {"BlackHole"}, 1.0f, 1.0f},
        {pickup(T::None), {}, 0.0f, 0.0f},
        {[] { triggerEvent(SmallBlastEvent{}); }, {"SmallBlast"}, 1.0f, 1.0f},
        {[] { triggerEvent(EarnedExtraLife{}); }, {"Revive"}, 1.0f, 1.0f},
        {[] { triggerEvent(ScoreIncreasedEvent{0, 3, 10, false, true, 30.0f, {}}); }, {"BlackExplosion"}, 0.2423f, 1.0f},
        {[] { triggerEvent(ScoreIncreasedEvent{0, 3, 10, true, false, 30.0f, {}}); }, {}, 0.0f, 0.0f},
        {[] { triggerEvent(AddedComboEvent{3, {0, 0, 0}, 0}); }, {"Jump"}, 1.0f, 0.9556f},
        {[] { triggerEvent(AddedComboEvent{3, {0, 60, 0}, 2}); }, {"Jump"}, 1.0f, 1.15f},
        // A declined second chance raises a second death: only the first one is heard.
        {[] { triggerEvent(PlayerDiedEvent{true, false}); }, {"Landed", "Died"}, 1.0f, 1.0f},
        {[] { triggerEvent(PlayerDiedEvent{false, true}); }, {}, 0.0f, 0.0f},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        recording.shots.clear();
        cases[i].trigger();
        ASSERT_EQ(recording.clipsShot(), cases[i].clips) << "case " << i;
        for (const auto& shot : recording.shots) {
            EXPECT_NEAR(shot.gain, cases[i].gain, 1e-3f) << "case " << i;
            EXPECT_NEAR(shot.pitch, cases[i].pitch, 1e-3f) << "case " << i;
        }
        rest();
    }
}

TEST_F(AudioManagerTest, JumpAndBlackExplosionSoundsAreRateLimitedOnRealTime) {
    boot(true);
    // Within 0.15 s of the manager's creation a combo is silent.
    triggerEvent(AddedComboEvent{1, {0, 8, 0}, 0});
    EXPECT_TRUE(recording.shots.empty());

    // Paused game time: the timers run on real time all the same.
    TimeControl::setPaused(true);
    rest();
    triggerEvent(AddedComboEvent{1, {0, 8, 0}, 0});
    run(0.1f, 1.0f / 60);
    triggerEvent(AddedComboEvent{2, {0, 8, 0}, 0});  // 0.1 s later: skipped, not delayed
    run(0.1f, 1.0f / 60);
    EXPECT_EQ(recording.clipsShot(), std::vector<std::string>{"Jump"});

    recording.shots.clear();
    auto black = [] { triggerEvent(ScoreIncreasedEvent{0, 3, 10, false, true, 2.0f, {}}); };
    black();
    run(0.15f, 1.0f / 60);
    black();  // under 0.2 s after the last one
    run(0.1f, 1.0f / 60);
    black();
    EXPECT_EQ(recording.clipsShot(), (std::vector<std::string>{"BlackExplosion", "BlackExplosion"}));
    TimeControl::setPaused(false);
}

TEST_F(AudioManagerTest, MusicPlaysFromTheMenuAndFollowsItsSwitch) {
    boot(false);
    EXPECT_TRUE(recording.playing("Music"));
    ASSERT_EQ(recording.starts.size(), 1u);

    manager().pauseMusic();
    EXPECT_FALSE(recording.playing("Music"));
    EXPECT_TRUE(log.contains("The background music is paused "));
    manager().resumeMusic();
    EXPECT_TRUE(recording.playing("Music"));
    EXPECT_EQ(recording.resumes.size(), 1u);  // continued, not started again
    EXPECT_EQ(recording.starts.size(), 1u);

    // The menu's music button: off stops it and is stored; on starts it again from the beginning.
    auto& menu = *engine->findIncludingInactive("MainMenu")->getComponent<MainMenuLogic>();
    menu.MusicButtonClicked();
    EXPECT_FALSE(recording.playing("Music"));
    EXPECT_FALSE(AudioManager::musicEnabled);
    EXPECT_FALSE(PrefsExt::GetBool(engine->prefs(), "music", true));
    // With music off, pause and resume do nothing.
    manager().resumeMusic();
    EXPECT_FALSE(recording.playing("Music"));
    menu.MusicButtonClicked();
    EXPECT_TRUE(recording.playing("Music"));
    EXPECT_EQ(recording.starts.size(), 2u);
    EXPECT_EQ(recording.resumes.size(), 1u);
    EXPECT_TRUE(PrefsExt::GetBool(engine->prefs(), "music", false));
}

TEST_F(AudioManagerTest, SoundOffSilencesEffectsWhileTheMusicStartsAtARunStart) {
    boot(false);
    engine->findIncludingInactive("MainMenu")->getComponent<MainMenuLogic>()->SoundButtonClicked();
    EXPECT_FALSE(PrefsExt::GetBool(engine->prefs(), "sound", true));
    manager().pauseMusic();
    startRunFromMenu();
    EXPECT_TRUE(recording.playing("Music"));
    rest();
    triggerEvent(CompletedLoopEvent{2});
    triggerEvent(AddedComboEvent{1, {0, 8, 0}, 0});
    triggerEvent(PlayerDiedEvent{false, false});
    EXPECT_TRUE(recording.shots.empty());
}

TEST_F(AudioManagerTest, OneManagerAndOneMusicSurviveSceneReloads) {
    boot(false);
    AudioManager* first = AudioManager::instanceRef;
    engine::AudioSource* music = AudioManager::bgMusic;
    for (int i = 0; i < 3; ++i) startRunFromMenu();
    step(1.0f / 60);
    EXPECT_EQ(AudioManager::instanceRef, first);
    EXPECT_EQ(AudioManager::bgMusic, music);
    EXPECT_EQ(engine->findObjectsOfType<AudioManager>().size(), 1u);
    EXPECT_EQ(recording.starts.size(), 1u);  // the music was never started again
    // The survivor hears the current scene's bus, once per event.
    rest();
    triggerEvent(SmallBlastEvent{});
    EXPECT_EQ(recording.clipsShot(), std::vector<std::string>{"SmallBlast"});
}

}  // namespace
