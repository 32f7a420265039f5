/*
 * Plays power-ups out on a booted game, mostly by putting a pickup on the ball and stepping
 * frames, sometimes by calling an effect's ApplyEffect directly. The effects change shared state:
 * the player's fields, the static flags of Player, the engine's time scale and fixed step, and the
 * camera's blur. Several tests therefore end in one common check that all of this is back to
 * normal. The rest pin down how effects overlap, what a pause or a death does to them, and which
 * obstacles they touch. Clocks are advanced by fly() for a living ball and by run() where the ball
 * is dead or the game is paused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/core/GameManager.h"
#include "game/obstacles/Spike.h"
#include "game/pickups/BlackHole.h"
#include "game/pickups/BlackHolePointsLogic.h"
#include "game/pickups/Blast.h"
#include "game/pickups/ExplosionPowerup.h"
#include "game/pickups/GravityEffect.h"
#include "game/pickups/MagnetPowerup.h"
#include "game/pickups/MarioMushroom.h"
#include "game/pickups/MegaJump.h"
#include "game/pickups/SlowMotionPickup.h"
#include "game/pickups/ThunderboltEffect.h"
#include "game/presentation/MotionBlur.h"
#include "tests/game/pickups/PowerupFixture.h"

namespace {

using Kind = Pickup::EffectType;
using Type = SpawnParam::ObstacleType;

class PowerupLifecycle : public PowerupFixture {
protected:
    // A player without the component counts as not running, so the common check can ask about
    // every effect, whichever ones the test used.
    template <typename T>
    bool running() {
        T* c = player().getComponent<T>();
        return c != nullptr && c->enabled();
    }
    // One enabled component is enough to count as on. The lookup includes inactive objects, and a
    // name that finds nothing counts as off.
    bool enabledOn(const char* object) {
        engine::GameObject* o = engine->findIncludingInactive(object);
        if (o == nullptr) return false;
        for (auto* c : o->getComponents<engine::Component>())
            if (c->enabled()) return true;
        return false;
    }
    // Everything a power-up may change is back to normal.
    void expectAllBackToNormal() {
        Player& p = player();
        // The floats here are compared exactly, so an effect has to put the normal value back;
        // arriving near it by undoing its own factor would not pass.
        EXPECT_EQ(engine->time().timeScale, 1.0f);
        EXPECT_EQ(engine->time().fixedDeltaTime, TimeControl::NORMAL_FIXED_STEP);
        EXPECT_FALSE(TimeControl::slowMotionActive());
        EXPECT_EQ(p.playerCollider->radius, 0.5f);
        EXPECT_EQ(p.targetScale2, 1.0f);
        EXPECT_EQ(p.thunderbolt, 1.0f);
        EXPECT_EQ(p.jumpMultiplier, 1.0f);
        EXPECT_FALSE(p.megaJumping);
        EXPECT_FALSE(p.mushroomActive);
        EXPECT_FALSE(p.isBlasting);
        EXPECT_FALSE(Player::magnetEnabled);
        EXPECT_FALSE(Player::blackHole);
        EXPECT_FALSE(running<MarioMushroom>());
        EXPECT_FALSE(running<ThunderboltEffect>());
        EXPECT_FALSE(running<MagnetPowerup>());
        EXPECT_FALSE(running<Blast>());
        EXPECT_FALSE(running<BlackHole>());
        EXPECT_FALSE(running<SlowMotionPickup>());
        EXPECT_FALSE(enabledOn("GravityBoundingCircle"));
        EXPECT_FALSE(enabledOn("BlackHoleBoundingCircle"));
        // The blur has two parts, the component that drives it and the amount left on the camera.
        // Switching off the first while the second is above 0 would leave the picture blurred.
        EXPECT_FALSE(engine->find("Main Camera")->getComponent<MotionBlur>()->enabled());
        EXPECT_EQ(engine->find("Main Camera")->getComponent<engine::Camera>()->motionBlur, 0.0f);
        EXPECT_FALSE(p.spikes->activeSelf());
        EXPECT_FALSE(p.HandsAndFeet->activeSelf());
        // The plain outline is the one object in this group that must be showing; the spinner
        // beside it must be off.
        EXPECT_TRUE(p.playerOutline->activeSelf());
        EXPECT_FALSE(p.outlineSpinner->activeSelf());
    }
};

TEST_F(PowerupLifecycle, EveryKindStartsAndEndsCleanly) {
    // Pairs a kind with a predicate that is true only while its effect is on, so that the ending
    // is not checked for an effect that never began.
    struct Case {
        Kind kind;
        std::function<bool(Player&)> started;
    };
    const Case cases[] = {
        {Kind::Magnet, [](Player&) { return Player::magnetEnabled; }},
        {Kind::Mushroom, [](Player& p) { return p.mushroomActive && p.spikes->activeSelf(); }},
        {Kind::MegaJump, [](Player& p) { return p.megaJumping && p.jumpMultiplier == MegaJump::JUMP_MULTIPLIER; }},
        {Kind::Thunderbolt, [](Player& p) { return p.thunderbolt == 1.75f && p.outlineSpinner->activeSelf(); }},
        {Kind::Star, [](Player& p) { return p.isBlasting && p.blastedNoCollision; }},
        {Kind::Explosion, [](Player&) { return Spike::spikesInScene == ExplosionPowerup::NUM_SPIKES; }},
        {Kind::BlackHole, [this](Player&) {
             // Scale and fixed step are multiplied by the same factor, so their ratio stays that
             // of normal play.
             return Player::blackHole && engine->time().timeScale == BlackHole::SLOW_MOTION_SPEED &&
                    engine->time().fixedDeltaTime == BlackHole::SLOW_MOTION_SPEED * TimeControl::NORMAL_FIXED_STEP;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Pickup::name(c.kind));
        // The fixture has already run this once before the test body. Running it again boots a new
        // game for each kind, so nothing left by one kind can help or spoil the next.
        SetUp();
        collect(c.kind);
        EXPECT_TRUE(c.started(player()));
        // 600 frames of 1/60 s, with the ball held high so that no landing ends the effect early.
        fly(10.0f);
        expectAllBackToNormal();
    }
}

TEST_F(PowerupLifecycle, ABlackHoleDuringAMushroomLeavesBothToEndOnTheirOwnClocks) {
    collect(Kind::Mushroom);
    fly(1.0f);
    collect(Kind::BlackHole);
    EXPECT_TRUE(player().mushroomActive);
    EXPECT_EQ(engine->time().timeScale, BlackHole::SLOW_MOTION_SPEED);
    fly(1.0f);  // real time: the slow motion (0.33 s) and the hole (0.75 s more at most) are over
    EXPECT_FALSE(Player::blackHole);
    EXPECT_EQ(engine->time().timeScale, 1.0f);
    EXPECT_TRUE(player().mushroomActive);  // its full-size time counts real time, not stretched
    // By the end of this about eight seconds have passed since the mushroom was collected (2 + 60
    // + 2 + 60 + 360 frames), enough for growing, full size and shrinking.
    fly(6.0f);
    expectAllBackToNormal();
}

TEST_F(PowerupLifecycle, AMagnetPickedUpWhileOthersRunRestartsItsOwnTimerOnly) {
    collect(Kind::Thunderbolt);
    collect(Kind::Magnet);
    fly(4.0f);
    collect(Kind::Magnet);  // restarts: six more seconds of game time
    fly(4.0f);
    // Eight seconds after the first magnet, which would have run out at six; the second pickup,
    // four seconds old, is what keeps it on.
    EXPECT_TRUE(Player::magnetEnabled);
    EXPECT_FALSE(running<ThunderboltEffect>());  // the thunderbolt's six seconds were over
    // 4 + 2.5 seconds is half a second past the end of the restarted magnet.
    fly(2.5f);
    expectAllBackToNormal();
}

TEST_F(PowerupLifecycle, TheMagnetEndsAtTheSeventhHitOrAtDeath) {
    collect(Kind::Magnet);
    // Six hits are one short of the limit. No frame is stepped between the triggers and the
    // checks, so the seventh has to end the magnet while the event is being handled.
    for (int i = 0; i < 6; ++i) triggerEvent(GameEventType::HitObstacleEvent{false});
    EXPECT_TRUE(Player::magnetEnabled);
    triggerEvent(GameEventType::HitObstacleEvent{false});
    EXPECT_FALSE(Player::magnetEnabled);
    EXPECT_FALSE(enabledOn("GravityBoundingCircle"));

    // The magnet is collected afresh, because the hits above have already ended the first one and
    // death needs a running one to end.
    collect(Kind::Magnet);
    player().setPlayerDead(false);
    EXPECT_FALSE(Player::magnetEnabled);
    EXPECT_FALSE(enabledOn("GravityBoundingCircle"));
}

TEST_F(PowerupLifecycle, DeathDuringSlowMotionStillEndsTheSlowMotion) {
    collect(Kind::BlackHole);
    ASSERT_TRUE(TimeControl::slowMotionActive());
    player().setPlayerDead(false);
    ASSERT_TRUE(player().isDead());
    // Uses run() because there is no living ball to hold up. 1.5 seconds covers the slow motion
    // and the hole, about 1.08 seconds together at most.
    run(1.5f, 1.0f / 60);
    expectAllBackToNormal();
}

TEST_F(PowerupLifecycle, PausingDuringSlowMotionKeepsScaleAndStepTogether) {
    collect(Kind::BlackHole);
    // The fixed step keeps this value right through the pause: pausing takes the scale to 0 and
    // leaves the step alone.
    const float slowStep = BlackHole::SLOW_MOTION_SPEED * TimeControl::NORMAL_FIXED_STEP;
    TimeControl::setPaused(true);
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    run(2.0f, 1.0f / 60);  // paused for longer than the whole hole would last
    EXPECT_TRUE(Player::blackHole);
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    EXPECT_EQ(engine->time().fixedDeltaTime, slowStep);
    TimeControl::setPaused(false);
    // Resuming returns to the slow motion that is still in force, not to a scale of 1.
    EXPECT_EQ(engine->time().timeScale, BlackHole::SLOW_MOTION_SPEED);
    EXPECT_EQ(engine->time().fixedDeltaTime, slowStep);
    fly(2.0f);
    expectAllBackToNormal();

    // Resuming after the slow motion ended while paused is normal speed at the normal step.
    collect(Kind::BlackHole);
    TimeControl::setPaused(true);
    player().getComponent<BlackHole>()->RemoveEffect();
    // Ending the hole while paused must not start the game again, so the scale stays 0 until the
    // pause itself is lifted.
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    TimeControl::setPaused(false);
    // No frame runs after resuming, so scale and step must already be normal when setPaused
    // returns.
    expectAllBackToNormal();
}

TEST_F(PowerupLifecycle, PausingFreezesTheRealTimeClocksOfTheEffects) {
    // Added and applied by hand, before the mushroom, so that two effects with clocks of their own
    // are running when the pause comes.
    auto& slow = player().gameObject().addComponent<SlowMotionPickup>();
    slow.ApplyEffect();
    collect(Kind::Mushroom);
    // Paused only once the mushroom's own clock is counting down (it starts when the growth is done).
    MarioMushroom& mushroom = *player().getComponent<MarioMushroom>();
    // Goes frame by frame until the clock first drops below its starting value. The limit of 600
    // frames keeps a clock that never starts from hanging the test, and the assertion after the
    // loop tells the two endings apart.
    for (int i = 0; i < 600 && mushroom.pauseTime >= MarioMushroom::TIME_BEFORE_SHRINK; ++i) fly(1.0f / 60);
    ASSERT_LT(mushroom.pauseTime, MarioMushroom::TIME_BEFORE_SHRINK);
    float mushroomLeft = mushroom.pauseTime;
    float slowSoFar = slow.timeElapsed;
    TimeControl::setPaused(true);
    run(3.0f, 1.0f / 60);
    // Exact equality over 180 paused frames: a single counted frame would show.
    EXPECT_EQ(slow.timeElapsed, slowSoFar);
    EXPECT_EQ(mushroom.pauseTime, mushroomLeft);
    TimeControl::setPaused(false);
    EXPECT_EQ(engine->time().timeScale, SlowMotionPickup::SLOW_MOTION_SPEED);
    fly(14.0f);
    expectAllBackToNormal();
}

// One rule for every effect: a pause holds its clock, whether the clock counts real time (the mega jump,
// the mushroom, the slow motion, the black hole, the explosion's blur) or game time (the magnet, the
// thunderbolt), and the clock goes on from where it was once the game resumes.
TEST_F(PowerupLifecycle, APauseHoldsTheClockOfEveryEffect) {
    // The clock is read through a function because each effect keeps its own, some counting down
    // (timeLeft) and some up (timeSinceEnabled). The checks below therefore ask whether it
    // changed, not in which direction.
    struct Case {
        Kind kind;
        std::function<float(Player&)> clock;
        float runFirst;  // seconds of play before the pause, so that the clock is counting
    };
    // The black hole appears twice because it has two clocks. The second is read after 0.45 s,
    // when the 0.33 s of slow motion are over; the mushroom needs 3 s to finish growing first.
    const Case cases[] = {
        {Kind::MegaJump, [](Player& p) { return p.getComponent<MegaJump>()->timeLeft; }, 0.1f},
        {Kind::Mushroom, [](Player& p) { return p.getComponent<MarioMushroom>()->pauseTime; }, 3.0f},
        {Kind::BlackHole, [](Player& p) { return p.getComponent<BlackHole>()->timeSinceEnabled; }, 0.1f},
        {Kind::BlackHole, [](Player& p) { return p.getComponent<BlackHole>()->timeSinceBlackHole; }, 0.45f},
        {Kind::Explosion, [](Player& p) { return p.getComponent<ExplosionPowerup>()->timeSinceExplosion; }, 0.1f},
        {Kind::Magnet, [](Player& p) { return p.getComponent<MagnetPowerup>()->timeLeft; }, 0.5f},
        {Kind::Thunderbolt, [](Player& p) { return p.getComponent<ThunderboltEffect>()->timeLeft; }, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Pickup::name(c.kind));
        // Each case stops with its effect still running, so the next one needs a newly booted
        // game.
        boot();
        clearField();
        spawner().setEnabled(false);
        for (engine::GameObject* o : PoolManager::pickupPool->all()) o->setActive(false);
        collect(c.kind);
        fly(c.runFirst);
        const float before = c.clock(player());
        fly(2.0f / 60);
        // Without this a clock that had already stopped would pass the pause check below for the
        // wrong reason.
        ASSERT_NE(c.clock(player()), before) << "the clock counts in play";
        const float held = c.clock(player());
        TimeControl::setPaused(true);
        run(3.0f, 1.0f / 60);
        EXPECT_EQ(c.clock(player()), held);
        TimeControl::setPaused(false);
        fly(2.0f / 60);
        EXPECT_NE(c.clock(player()), held) << "and goes on after the pause";
    }
}

TEST_F(PowerupLifecycle, TheMushroomsColliderAlternatesOnlyAsItShrinks) {
    collect(Kind::Mushroom);
    MarioMushroom& m = *player().getComponent<MarioMushroom>();
    engine::CircleCollider2D& c = *player().playerCollider;
    bool alternated = false;
    // Starts from the radius just after the pickup, then always holds the previous frame's value
    // for the comparison below.
    float last = c.radius;
    for (int i = 0; i < 60 * 9 && m.enabled(); ++i) {
        fly(1.0f / 60);
        // The effect can end inside this very frame and put the radius back to 0.5. If the last
        // radius was 0.5 too, the comparison below would fail, so the loop leaves first.
        if (!m.enabled()) break;
        if (m.s < 170.0f) {
            EXPECT_EQ(c.radius, 0.6f);
        } else {
            EXPECT_NE(c.radius, last);  // 0.5, 0.6, 0.5, ...
            alternated = true;
        }
        last = c.radius;
    }
    // Makes sure that the loop reached the alternating part at all.
    EXPECT_TRUE(alternated);
    EXPECT_EQ(c.radius, 0.5f);
}

TEST_F(PowerupLifecycle, ABlastStartsFasterFartherOutAndAMegaJumpEndsIt) {
    const std::pair<float, float> cases[] = {{5.0f, 45.0f}, {40.0f, 60.0f}, {90.0f, 75.0f}};
    for (auto [distance, speed] : cases) {
        // The distance is set before ApplyEffect because the starting speed is read straight after
        // it, with no frame between.
        player().playerDistance = distance;
        auto* blast = player().getComponent<Blast>();
        // Reuses the component from the second round on, so the player never carries two blasts.
        if (blast == nullptr) blast = &player().gameObject().addComponent<Blast>();
        blast->ApplyEffect();
        EXPECT_NEAR(blast->vel, speed, 1e-3f) << distance;
        blast->RemoveEffect();
    }
    collect(Kind::Star);
    fly(0.2f);
    ASSERT_TRUE(player().isBlasting);
    collect(Kind::MegaJump);
    EXPECT_FALSE(player().isBlasting);
    EXPECT_FALSE(running<Blast>());
    EXPECT_TRUE(player().droppedFromBlast);
}

TEST_F(PowerupLifecycle, TheExplosionDestroysOnlyNearBlackObstaclesAndFiresEverySpikeItGets) {
    engine::Vec2 b = ball();
    Obstacle& nearBlack = place(Type::CIRCLE, true, b + engine::Vec2{3.0f, 0.0f});
    // As far from the ball as the black one, on the other side, so colour alone decides between
    // them.
    Obstacle& nearWhite = place(Type::CIRCLE, false, b + engine::Vec2{-3.0f, 0.0f});
    Obstacle& farBlack = place(Type::CIRCLE, true, b * 3.0f + engine::Vec2{0.0f, 20.0f});
    // Only five spikes are free.
    int taken = 0;
    while (taken < 45 && PoolManager::spikePool->tryGetNextObject({0.0f, -500.0f, 0.0f}, 0.0f) != nullptr) ++taken;
    // Copied before the explosion, while the five free spikes are still listed as idle. Their
    // order here is the order in which the angles are expected below.
    std::vector<engine::GameObject*> fired;
    for (engine::GameObject* o : PoolManager::spikePool->idleObjects()) fired.push_back(o);
    ASSERT_EQ(fired.size(), 5u);
    auto& fx = player().gameObject().addComponent<ExplosionPowerup>();
    fx.ApplyEffect();
    EXPECT_FALSE(nearBlack.gameObject().activeSelf());
    EXPECT_TRUE(nearWhite.gameObject().activeSelf());
    EXPECT_TRUE(farBlack.gameObject().activeSelf());
    // Points from the ball to the origin.
    engine::Vec2 inward = (b * -1.0f).normalized();
    for (std::size_t i = 0; i < fired.size(); ++i) {
        // Spikes are 22.5 degrees apart, starting a quarter turn to one side: the five get -90,
        // -67.5, -45, -22.5 and 0, the last flying straight inward. The fan is filled from one
        // end, not spread evenly over the spikes available.
        engine::Vec2 expected = engine::rotate(inward, -90.0f + 22.5f * static_cast<float>(i));
        engine::Vec2 v = fired[i]->getComponent<engine::Rigidbody2D>()->velocity().normalized();
        EXPECT_NEAR(v.x, expected.x, 1e-3f) << i;
        EXPECT_NEAR(v.y, expected.y, 1e-3f) << i;
    }
    EXPECT_EQ(Player::framesSinceExplosion, 0);
}

TEST_F(PowerupLifecycle, TheBlackHoleSwallowsBlackObstaclesForTheMultiplierAndLeavesWhiteOnes) {
    engine::Vec2 b = ball();
    std::vector<Obstacle*> blacks;
    for (int i = 0; i < 6; ++i) {
        float a = 60.0f * static_cast<float>(i);
        // One obstacle every 60 degrees, each a unit farther out, from 6 for the first to 11 for
        // the sixth, so the hole has to reach in all directions.
        blacks.push_back(&place(Type::CIRCLE, true, b + engine::rotate({0.0f, 6.0f + static_cast<float>(i)}, a)));
    }
    // At 4 units it is nearer than every black one, so distance cannot be what spares it.
    Obstacle& white = place(Type::CIRCLE, false, b + engine::Vec2{0.0f, -4.0f});
    fly(2.0f / 60);  // grown, colliders on
    player().scoreMultiplier = 3;
    // Read after the settling frames, so the difference below is what the hole and its pickup
    // bring: 6 obstacles times 3 is 18, the same number as on the label.
    int score = player().getScore();
    collect(Kind::BlackHole);
    fly(1.5f);
    for (Obstacle* o : blacks) EXPECT_FALSE(o->gameObject().activeSelf());
    EXPECT_TRUE(white.gameObject().activeSelf());
    EXPECT_EQ(player().getScore(), score + 6 * 3);
    auto* label = engine->find("BlackHolePoints")->getComponent<engine::TextMesh>();
    EXPECT_EQ(label->text, "+18");
    EXPECT_EQ(BlackHolePointsLogic::totalPoints, 0);  // the next hole counts from 0
    expectAllBackToNormal();
}

TEST_F(PowerupLifecycle, TheMagnetPullsNearWhiteObstaclesTowardsTheBall) {
    engine::Vec2 b = ball();
    Obstacle& pulled = place(Type::CIRCLE, false, b + engine::Vec2{7.0f, 0.0f});
    Obstacle& beyond = place(Type::CIRCLE, false, b + engine::Vec2{-10.5f, 0.0f});
    fly(2.0f / 60);
    // Both start at rest, so that the motion they had when placed does not count as a pull.
    pulled.rb->setVelocity({0.0f, 0.0f});
    beyond.rb->setVelocity({0.0f, 0.0f});
    collect(Kind::Magnet);
    player().jumpVel = 0.0f;  // the pickup's kick would carry the ball away from what it pulls
    float before = engine::distance(pulled.transform().position().xy(), ball());
    fly(0.1f);
    EXPECT_LT(engine::distance(pulled.transform().position().xy(), ball()), before);
    // An obstacle that has already reached the ball may be gone by now, which is just as good a
    // result as one still marked as pulled.
    EXPECT_TRUE(pulled.velocityEffectedByGravity || !pulled.gameObject().activeSelf());
    EXPECT_FALSE(beyond.velocityEffectedByGravity);  // inside the field but beyond the pull: only slowed
}

}  // namespace
