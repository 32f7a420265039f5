/*
 * Sets up a state or triggers an event, steps frames of 1/60 s, and reads the resulting scales,
 * rotations, positions and alphas. Most tests run in a booted game with a cleared field; one boots
 * the menu, and the last builds a bare engine with two balls. Many expected values are amounts per
 * frame, so they hold for this step length. Handlers on the bus act during the trigger, while the
 * animations move on with the steps. The random seed and the side of the next menu ball are
 * static, so the tests that depend on them set them first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/components/Rendering.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "game/core/GameManager.h"
#include "game/core/TimeControl.h"
#include "game/obstacles/PoolManager.h"
#include "game/presentation/CharacterAnimations.h"
#include "game/presentation/EffectAnimations.h"
#include "game/presentation/EffectRandom.h"
#include "game/presentation/ExplosionSprite.h"
#include "game/presentation/LightExplosion.h"
#include "game/presentation/MenuDecorations.h"
#include "tests/support/GameFixture.h"

namespace {

using namespace GameEventType;

class Animations : public GameFixture {
protected:
    void SetUp() override {
        boot();
        clearField();
    }
    // Also finds objects that are switched off, such as the fireworks before a loop is completed.
    // The name has to exist in the booted scene.
    engine::GameObject& child(const char* name) { return *engine->findIncludingInactive(name); }
};

TEST_F(Animations, AnExplosionSpriteStartsMirroredAndGrowsTowardItsSizeWhileFading) {
    Obstacle& o = place(SpawnParam::ObstacleType::CIRCLE, false, {0.0f, 30.0f});
    ASSERT_FLOAT_EQ(o.transform().localScale().x, 0.8f);  // a far white circle's size
    o.Explode(true);
    ExplosionSprite* sprite = nullptr;
    // Explode hands back no sprite, so the one in use is found by looking for the active object in
    // the pool.
    for (engine::GameObject* o : PoolManager::spriteExplosionPool->all())
        if (o->activeSelf()) sprite = o->getComponent<ExplosionSprite>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->originalSize, 0.9f);  // halfway between the obstacle's size and 1
    step(1.0f / 60);
    // The width starts negative, which mirrors the picture, and grows through 0 towards 0.9.
    EXPECT_FLOAT_EQ(sprite->transform().localScale().x, -0.1f);
    // The size starts below the first frame's -0.1 so that the first comparison holds. The alpha
    // starts at full, so the sprite must have begun to fade in its very first frame.
    float lastSize = -1.0f, lastAlpha = 1.0f;
    int frames = 0;
    while (sprite->gameObject().activeSelf() && frames < 200) {
        float size = sprite->transform().localScale().x, alpha = sprite->sprite->color.a;
        EXPECT_GT(size, lastSize);
        EXPECT_LT(alpha, lastAlpha);
        lastSize = size;
        lastAlpha = alpha;
        step(1.0f / 60);
        ++frames;
    }
    EXPECT_FALSE(sprite->gameObject().activeSelf());  // back in its pool
    EXPECT_NEAR(lastSize, 0.9f, 0.02f);
    EXPECT_LT(lastAlpha, 0.01f);
    // 0.93 to the power of 63 is about 0.0103 and to the power of 64 about 0.0096, so the 64th
    // frame is the first one below 0.01.
    EXPECT_NEAR(frames, 64, 2);  // 0.93 a frame down to 0.01
}

TEST_F(Animations, TheEyesLookUpWhileRisingAndDownWhileFalling) {
    Player& p = player();
    EyeMovement& eye = *p.leftEye->getComponent<EyeMovement>();
    // Height and speed are written again before every step, because the player's own movement
    // would change them and the eyes would no longer see a steady rise or fall.
    auto fly = [&](float v) {
        for (int i = 0; i < 60; ++i) {
            p.jumpModifier = 100.0f;
            p.jumpVel = v;
            step(1.0f / 60);
        }
    };
    fly(0.3f);
    EXPECT_GT(eye.transform().localPosition().y, eye.centerSmall.y + 0.045f);
    fly(-0.2f);
    EXPECT_LT(eye.transform().localPosition().y, eye.centerSmall.y - 0.045f);
}

TEST_F(Animations, TheMouthChewsOnAHitAndASecondHitStartsItAgain) {
    engine::Transform& mouth = *player().face->transform().find("Mouth");
    MouthMovement& m = *mouth.gameObject().getComponent<MouthMovement>();
    engine->bus().trigger(HitObstacleEvent{false});
    step(1.0f / 60);
    EXPECT_FLOAT_EQ(mouth.localScale().x, 1.1f);
    EXPECT_NEAR(mouth.localScale().y, 0.55f, 1e-4f);
    run(0.4f, 1.0f / 60);
    // The width holds the frame count in check above; here the height has come most of the way
    // from 0.55 back to 1.
    EXPECT_GT(mouth.localScale().y, 0.9f);  // wide open half way
    engine->bus().trigger(HitObstacleEvent{false});
    // Read with no step in between: the second hit itself rewinds the chewing, from whatever point
    // it had reached.
    EXPECT_FLOAT_EQ(m.yScale, 0.6f);
    EXPECT_EQ(m.a, 0.0f);
    run(0.3f, 1.0f / 60);
    // 0.3 s after the second hit the mouth is still moving. The next 0.7 s bring it to a full
    // second, by which time the timer is exactly 0 and the height exactly 1.
    EXPECT_GT(m.mouthOpenTime, 0.0f);
    run(0.7f, 1.0f / 60);
    EXPECT_EQ(m.mouthOpenTime, 0.0f);
    EXPECT_EQ(mouth.localScale().y, 1.0f);
}

TEST_F(Animations, HandsTrailWhileRisingAndFlyUpWhileFallingAndFeetSwingWithTheSpeed) {
    Player& p = player();
    engine::Transform& hand = child("LeftHand").transform();
    engine::Transform& foot = child("LeftFoot").transform();
    // Taken from the component, so the limits below are offsets from the hand's own rest position.
    const float neutral = hand.gameObject().getComponent<HandFeetLogic>()->neutralPos.y;
    p.jumpVel = 0.3f;
    p.isBlasting = false;
    step(1.0f / 60);
    EXPECT_LT(hand.localPosition().y, neutral - 0.35f);
    // Kept from the rising frame, to compare with the foot after two seconds of falling.
    const float footRising = foot.localRotation();
    for (int i = 0; i < 120; ++i) {
        p.jumpModifier = 100.0f;
        p.jumpVel = -0.6f;
        step(1.0f / 60);
    }
    EXPECT_GT(hand.localPosition().y, neutral + 0.6f);  // spread wider while falling fast
    EXPECT_LT(foot.localRotation(), footRising - 30.0f);
}

TEST_F(Animations, TheVignetteDarkensWhileARevivalIsOfferedAndLightensAfter) {
    auto& image = *child("Vignette").getComponent<engine::ui::Image>();
    EXPECT_FLOAT_EQ(image.color.a, vignetteAlphaLogic::NORMAL_ALPHA);
    // The first value says that a revival is offered. It is true here and false for the death at
    // the end, which must not darken the screen.
    engine->bus().trigger(PlayerDiedEvent{true, false});
    run(6.0f, 1.0f / 60);
    EXPECT_GT(image.color.a, 0.97f);
    engine->bus().trigger(EarnedExtraLife{});
    run(6.0f, 1.0f / 60);
    // The alpha needs to come within 0.026 of normal, not to land on it exactly.
    EXPECT_NEAR(image.color.a, vignetteAlphaLogic::NORMAL_ALPHA, 0.026f);
    // A death without an offer leaves it alone.
    engine->bus().trigger(PlayerDiedEvent{false, true});
    run(1.0f, 1.0f / 60);
    EXPECT_NEAR(image.color.a, vignetteAlphaLogic::NORMAL_ALPHA, 0.026f);
}

TEST_F(Animations, ABlackHoleLightGrowsWhileTimeIsSlowedAndShrinksAfter) {
    engine::GameObject* o = PoolManager::take(PoolManager::lightPool, {});
    ASSERT_NE(o, nullptr);
    LightExplosion& light = *o->getComponent<LightExplosion>();
    light.setAsBlackHole();
    // The slow motion is requested directly, with no black hole in the scene, so the light has to
    // follow the state of time itself.
    TimeControl::requestSlowMotion(TimeControl::Source::BlackHole, 0.5f);
    run(0.2f, 1.0f / 60);
    const float grown = light.scale;
    EXPECT_GT(grown, 1.5f);
    // Must name the same source as the request, since slow motion is held per source.
    TimeControl::releaseSlowMotion(TimeControl::Source::BlackHole);
    step(1.0f / 60);
    // One frame at normal speed is enough to turn growth into shrinking.
    EXPECT_LT(light.scale, grown);
}

TEST_F(Animations, ACompletedLoopSetsOffTheFireworksAtThePlayer) {
    engine::GameObject& fireworks = child("FireworksGame");
    EXPECT_FALSE(fireworks.activeSelf());
    // Asks about the whole hierarchy, since an object can be switched on itself and still be
    // hidden by an inactive parent.
    EXPECT_FALSE(child("FireworksMainMenu").activeInHierarchy());
    // Half a degree short of a full turn, with enough speed for the next step to cross 360.
    player().playerAngle = 359.5f;
    player().playerAngleVel = 5.0f;
    step(1.0f / 60);
    ASSERT_TRUE(fireworks.activeSelf());
    EXPECT_GT(fireworks.getComponent<engine::ParticleSystem>()->particleCount(), 0u);
    run(1.5f, 1.0f / 60);
    EXPECT_FALSE(fireworks.activeSelf());  // put away once its sparks are gone
}

TEST_F(Animations, AFallingCaptionShrinksOntoTheScreenThenFadesWithOneLandingSound) {
    engine::GameObject& o = engine->createObject("Caption");
    auto& text = o.addComponent<engine::TextMesh>();
    auto& fall = o.addComponent<FallEffect>();
    int landings = 0;
    // Counts the landings instead of playing a sound; the second after the landing below would
    // reveal a repeat.
    fall.landedSoundEffect = [&] { ++landings; };
    step(1.0f / 60);
    EXPECT_LT(o.transform().localScale().x, 5.0f);
    run(0.7f, 1.0f / 60);  // 40 frames of 0.1 take it from 5 to 1
    EXPECT_FLOAT_EQ(o.transform().localScale().x, 1.0f);
    run(1.0f, 1.0f / 60);
    EXPECT_EQ(landings, 1);
    EXPECT_LT(text.color.a, 0.5f);
}

TEST_F(Animations, SpinnersTurnAtTheirRatesAndTheSpecksTurnWithThePlayer) {
    Player& p = player();
    engine::Transform& thorns = p.spikes->transform();
    engine::Transform& spinner = p.outlineSpinner->transform();
    engine::Transform& specks = child("Bokeh").transform();
    p.spikes->setActive(true);
    p.outlineSpinner->setActive(true);
    // One step after switching both on, so the readings below start from objects that are already
    // turning.
    step(1.0f / 60);
    const float t0 = thorns.localRotation(), s0 = spinner.localRotation();
    p.playerAngleVel = 0.0f;
    const float b0 = specks.localRotation();
    step(1.0f / 60);
    // 360 degrees a second is 6 a frame, negative for clockwise. The remainder folds a wrap away:
    // from 3 to 357 the plain difference is 354, which becomes -6.
    EXPECT_NEAR(std::remainder(thorns.localRotation() - t0, 360.0f), -6.0f, 1e-3f);  // a turn a second
    EXPECT_NEAR(std::remainder(spinner.localRotation() - s0, 360.0f), 45.0f, 1e-3f);  // 45 a frame
    EXPECT_FLOAT_EQ(specks.localRotation(), b0);  // still while the player is
    p.playerAngleVel = 4.0f;
    step(1.0f / 60);
    // 4 times -0.03 is -0.12 degrees. The tolerance leaves room for the speed lost within the
    // step.
    EXPECT_NEAR(specks.localRotation() - b0, 4.0f * -0.03f, 0.02f);  // the speed (decaying) times -0.03
}

// Boots nothing by itself, because the test has to seed the random numbers before the menu is
// built.
class Menu : public GameFixture {};

TEST_F(Menu, BallsFlyAcrossTheMenuAndComeBackAfterLeavingIt) {
    EffectRandom::seed(20170101u);  // the same throws whatever ran before in this program
    boot(false);
    std::vector<BackgroundPlayerBall*> balls = engine->findObjectsOfType<BackgroundPlayerBall>();
    ASSERT_FALSE(balls.empty());
    int seen = 0, relaunched = 0;
    std::vector<float> lastY(balls.size(), 0.0f);
    for (int frame = 0; frame < 15 * 60; ++frame) {
        step(1.0f / 60);
        for (std::size_t i = 0; i < balls.size(); ++i) {
            float y = balls[i]->transform().position().y;
            // Adds one for each ball on each frame it is visible, so 60 could be one ball for a
            // second.
            seen += !balls[i]->invisible;
            // A drop of more than 10 units in one frame would be over 600 a second, far more than
            // a fall, so it marks a ball being put back. The first frame is left out because lastY
            // holds no real position yet.
            relaunched += frame > 0 && y < lastY[i] - 10.0f;  // put back below the screen
            lastY[i] = y;
        }
    }
    EXPECT_GT(seen, 60);
    EXPECT_GE(relaunched, 3);
    EXPECT_LE(relaunched, 30);  // a throw every few seconds each, not one every frame
}

TEST(MenuBalls, LaunchesAlternateSidesEvenWhenTwoBallsRelaunchInOneFrame) {
    engine::Engine e;
    // Static, so an earlier test may have left it on either side.
    BackgroundPlayerBall::left = true;
    std::vector<BackgroundPlayerBall*> balls;
    for (int i = 0; i < 2; ++i) {
        engine::GameObject& o = e.createObject("Ball");
        o.addComponent<engine::Rigidbody2D>().bodyType = engine::physics::BodyType::Dynamic;
        balls.push_back(&o.addComponent<BackgroundPlayerBall>());
    }
    e.step(1.0f / 60);  // both launch on their first frame
    float lastX = 0.0f;
    for (int round = 0; round < 4; ++round) {
        for (BackgroundPlayerBall* b : balls) {
            b->reset();
            float x = b->transform().position().x;
            // Compares with the launch just before, whichever ball made it, so two relaunches in a
            // row within one frame must also change sides. The 0 stands for no launch yet and lets
            // the first one go either way.
            EXPECT_TRUE(lastX == 0.0f || (x < 0.0f) != (lastX < 0.0f)) << round;
            EXPECT_LE(b->transform().position().y, -16.0f + 5.0f);  // from below the screen
            EXPECT_GE(b->rb->velocity().y, 20.0f);
            lastX = x;
        }
    }
}

}  // namespace
