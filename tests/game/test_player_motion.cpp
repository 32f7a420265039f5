#include "game/core/Player.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/core/GameManager.h"
#include "game/core/JumpPickup.h"
#include "tests/support/GameFixture.h"

namespace {

class PlayerMotion : public GameFixture {};

TEST_F(PlayerMotion, SameInputAtAnyFrameRateGivesTheSameMotion) {
    // Hold for 0.8 s, then release; compare after 1.5 s. Explicit integration at 30 fps drifts a little
    // from 144 fps; the tolerance below is what a player could never notice.
    struct Result {
        float angle, height;
    };
    auto play = [&](float dt) {
        boot();
        clearField();
        int frames = static_cast<int>(1.5f / dt + 0.5f);
        for (int i = 0; i < frames; ++i) step(dt, i * dt < 0.8f);
        return Result{player().playerAngle, player().jumpModifier};
    };
    Result r60 = play(1.0f / 60), r30 = play(1.0f / 30), r144 = play(1.0f / 144);
    for (Result r : {r30, r144}) {
        EXPECT_NEAR(r.angle, r60.angle, 0.03f * r60.angle);
        EXPECT_NEAR(r.height, r60.height, 0.4f);
    }
    EXPECT_GT(r60.angle, 20.0f);  // it really moved
}

TEST_F(PlayerMotion, HoldingAcceleratesToTheSpeedLimitAndReleasingDecays) {
    boot();
    Player& p = player();
    p.jumpVel = 0.0f;
    float maxSeen = 0.0f;
    for (int i = 0; i < 40; ++i) {
        p.jumpModifier = 5.0f;  // keep it airborne
        step(1.0f / 60, true);
        maxSeen = std::max(maxSeen, p.playerAngleVel);
    }
    EXPECT_NEAR(p.playerAngleVel, 5.25f, 1e-4f);  // clamped to 5, then this frame's 0.25 added
    EXPECT_LE(maxSeen, 5.25f + 1e-4f);
    p.jumpModifier = 5.0f;
    step(1.0f / 60, false);
    EXPECT_NEAR(p.playerAngleVel, 5.0f * 0.88f, 1e-4f);
    p.jumpModifier = 5.0f;
    step(1.0f / 30, false);  // two frame-units in one frame: the same decay
    EXPECT_NEAR(p.playerAngleVel, 5.0f * 0.88f * 0.88f * 0.88f, 1e-4f);
}

TEST_F(PlayerMotion, AngularTravelShrinksWithHeight) {
    boot();
    Player& p = player();
    const std::pair<float, float> cases[] = {{0.0f, 1.0f}, {2.25f, 0.5f}};
    for (auto [height, factor] : cases) {
        p.playerAngleVel = 4.0f;
        p.jumpModifier = height;
        p.jumpVel = 0.0f;
        float before = p.playerAngle;
        step(1.0f / 60, true);  // touching: velocity clamps to 4 then grows by 0.25
        EXPECT_NEAR(p.playerAngle - before, 4.25f * factor, 1e-3f) << "height " << height;
    }
}

TEST_F(PlayerMotion, CrossingTheTopCompletesALoopOnlyClockwise) {
    boot();
    Player& p = player();
    p.playerAngle = 359.0f;
    p.playerAngleVel = 4.0f;
    p.jumpModifier = 0.5f;
    step(1.0f / 60, true);
    EXPECT_LT(p.playerAngle, 10.0f);
    EXPECT_EQ(p.getScoreMultiplier(), 2);
    EXPECT_EQ(p.loopsCompleted, 1);

    p.playerAngle = 0.5f;
    p.playerAngleVel = -4.0f;
    p.jumpModifier = 0.5f;
    step(1.0f / 60, false);
    EXPECT_GT(p.playerAngle, 350.0f);
    EXPECT_EQ(p.getScoreMultiplier(), 2);
}

TEST_F(PlayerMotion, AppearanceSettlesInFixedFramesAndRealTime) {
    boot();
    Player& p = player();
    EXPECT_FLOAT_EQ(p.spawnStretchY, 7.6f);  // shown at the run's start, one frame relaxed
    for (int i = 0; i < 18; ++i) step(1.0f / 144);
    EXPECT_GT(p.spawnStretchY, 0.0f);
    step(1.0f / 144);
    EXPECT_FLOAT_EQ(p.spawnStretchY, 0.0f);
    boot();
    run(0.5f, 1.0f / 60);
    EXPECT_LT(player().playerAlpha, 1.0f);
    run(0.05f, 1.0f / 60);
    EXPECT_FLOAT_EQ(player().playerAlpha, 1.0f);
}

TEST_F(PlayerMotion, FallingOntoTheRingEndsTheRunAfterTheGraceTime) {
    boot();
    Player& p = player();
    JumpPickup* jump = p.jump();
    ASSERT_NE(jump, nullptr);
    p.jumpModifier = 0.01f;
    p.jumpVel = -0.5f;
    // The grace time is 0.075 s below the ring: at 60 frames per second four frames pass, the fifth ends it.
    for (int frame = 1; frame <= 4; ++frame) {
        step(1.0f / 60);
        ASSERT_LT(p.jumpModifier, 0.0f);
        EXPECT_FALSE(p.isDead()) << "frame " << frame;
    }
    step(1.0f / 60);
    EXPECT_TRUE(p.isDead());
    EXPECT_FALSE(jump->enabled());
    EXPECT_EQ(p.jumpModifier, 0.0f);
    EXPECT_EQ(engine->eventCounts()["GameEventType::PlayerDiedEvent"], 1);
}

TEST_F(PlayerMotion, ALandedRunEndsOnTheGameOverScreenAndStaysThere) {
    boot();
    int loads = engine->sceneLoadCount();
    run(6.0f, 1.0f / 60);  // lands after about 1.8 s; the game-over screen opens, its restart reloads
    EXPECT_TRUE(player().isDead());
    EXPECT_EQ(engine->sceneLoadCount(), loads);
    EXPECT_NE(engine->find("GameOverScreen"), nullptr);
}

TEST_F(PlayerMotion, JumpsChainIntoCombosAndExtraJumpsAreCapped) {
    boot();
    Player& p = player();
    JumpPickup& jump = *p.jump();
    step(1.0f / 60);

    // Falling with the jump running: the new jump chains.
    p.jumpVel = -0.2f;
    p.jumpStartedFromObstacle = true;
    jump.ApplyEffect();
    EXPECT_FLOAT_EQ(p.jumpVel, 0.33f);
    EXPECT_EQ(p.comboMultiplier, 1);

    // From rest after an obstacle bounce: 0.2; from anything else: 0.33.
    jump.setEnabled(false);
    p.jumpStartedFromObstacle = true;
    jump.ApplyEffect();
    EXPECT_FLOAT_EQ(p.jumpVel, 0.2f);
    jump.setEnabled(false);
    jump.ApplyEffect();
    EXPECT_FLOAT_EQ(p.jumpVel, 0.33f);

    // Extra jumps never pass 0.45 before the multiplier, and two within 0.05 s are one combo step.
    p.jumpVel = 0.4f;
    p.jumpModifier = 1.0f;
    p.jumpCombo = 1;
    jump.ProcessExtraJump(false, false);
    EXPECT_FLOAT_EQ(p.jumpVel, 0.45f);
    int combo = p.jumpCombo;
    jump.ProcessExtraJump(false, false);
    EXPECT_EQ(p.jumpCombo, combo);
    p.jumpMultiplier = 1.375f;
    jump.ProcessExtraJump(true, false);
    EXPECT_FLOAT_EQ(p.jumpVel, 0.45f * 1.375f);
}

TEST_F(PlayerMotion, MegaJumpPickupMultipliesItsOwnKick) {
    boot();
    Player& p = player();
    step(1.0f / 60);
    p.jumpVel = -0.3f;
    engine->bus().trigger(GameEventType::PowerupCollectedEvent{Pickup::EffectType::MegaJump, true});
    EXPECT_FLOAT_EQ(p.jumpMultiplier, 1.375f);
    EXPECT_FLOAT_EQ(p.jumpVel, 0.45f * 1.375f);
    float v = p.jumpVel;
    engine->bus().trigger(GameEventType::PowerupCollectedEvent{Pickup::EffectType::Star, false});
    EXPECT_EQ(p.jumpVel, v);  // the star gives no kick
}

}  // namespace
