/*
 * Boots the game with a stored farthest-leap record and checks the circle and label that mark it,
 * the burst and slow motion when a leap passes it, and the praise word. A scene test first calls
 * start(), which stores the record and loads the scene, then leapTo(), which writes the player's
 * jump state and runs one step, and then reads the scene's objects back by name. Time matters
 * here: the slow motion changes how much game time a stretch of run() covers. The two praise-word
 * tests call static functions and need no scene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/components/Rendering.h"
#include "engine/ui/Label.h"
#include "game/core/GameManager.h"
#include "game/core/JumpPickup.h"
#include "game/core/TimeControl.h"
#include "game/services/CloudVariables.h"
#include "game/ui/CircleRenderer.h"
#include "game/ui/FarthestDistanceLogic.h"
#include "game/ui/FurthestPointTextLogic.h"
#include "game/ui/MainMenuLogic.h"
#include "tests/support/GameFixture.h"

namespace {

class RecordMarker : public GameFixture {
protected:
    // A classic run of a player whose farthest leap is `record`, on an empty field.
    void start(int record, bool daily = false) {
        // The record and the daily flag are set between boot and loadScene, so the scene's objects
        // find them in place when they start.
        boot(false);
        CloudVariables::FarthestLeapDistance.set(record);
        GameManager::playingDaily = daily;
        MainMenuLogic::gameHasRestarted = true;
        engine->loadScene("MyScene");
        step(1.0f / 60);
        clearField();
    }
    // The flag is static and outlives the fixture, so a daily test would otherwise turn the next
    // test's run into a daily one.
    void TearDown() override { GameManager::playingDaily = false; }
    // Inactive objects are searched too, because the daily test reads the circle while it is
    // switched off.
    engine::GameObject& circle() { return *engine->findIncludingInactive("FurthestDistance"); }
    FarthestDistanceLogic& marker() { return *circle().getComponent<FarthestDistanceLogic>(); }
    engine::LineRenderer& line() { return *circle().getComponent<engine::LineRenderer>(); }
    engine::TextMesh& label() { return *engine->findIncludingInactive("FurthestDistanceText")->getComponent<engine::TextMesh>(); }
    engine::GameObject& praise() { return *engine->findIncludingInactive("FurthestPointText"); }
    // Lifts the ball to this distance from the centre, still rising.
    void leapTo(float d, float angle = 30.0f) {
        Player& p = player();
        p.playerAngle = angle;
        // The modifier is the distance less 2.25, so a leap to 41.5 sets 39.25.
        p.jumpModifier = d - 2.25f;
        p.jumpVel = 0.3f;
        step(1.0f / 60);
    }
};

TEST_F(RecordMarker, WithoutARecordThereIsNoCircleNoLabelAndNothingToBeat) {
    start(0);
    EXPECT_TRUE(line().positions.empty());
    EXPECT_TRUE(label().text.empty());
    EXPECT_EQ(label().color.a, 0.0f);
    leapTo(60.0f);
    EXPECT_FALSE(marker().highestDistanceReached);
    EXPECT_FALSE(praise().activeSelf());
    EXPECT_EQ(engine->time().timeScale, 1.0f);
}

TEST_F(RecordMarker, ARecordOfFortyDrawsItsCircleAtFortyOneAndLabelsItBesideThePlayer) {
    start(40);
    ASSERT_TRUE(circle().activeSelf());
    // 101 points make 100 segments, as the last point comes back to the first.
    ASSERT_EQ(line().positions.size(), 101u);
    for (const engine::Vec3& p : line().positions) EXPECT_NEAR(p.xy().length(), 41.0f, 1e-3f);
    EXPECT_NEAR(line().positions.front().y, 41.0f, 1e-3f);  // from straight up, closing on itself
    EXPECT_NEAR(line().positions.back().x, line().positions.front().x, 1e-3f);
    EXPECT_GT(line().dashLength, 0.0f);  // dotted until beaten
    EXPECT_EQ(label().text, "40m");
    EXPECT_FLOAT_EQ(label().color.a, 0.3f);

    leapTo(20.0f, 80.0f);
    engine::Vec2 at = label().transform().localPosition().xy();
    // The label sits half a unit outside the circle of 41. Dividing its position by 41.5 gives a
    // unit vector to compare with the player's direction.
    EXPECT_NEAR(at.length(), 41.5f, 1e-3f);
    engine::Vec2 toward = player().transform().position().xy().normalized();
    EXPECT_NEAR(at.x / 41.5f, toward.x, 1e-3f);
    EXPECT_NEAR(at.y / 41.5f, toward.y, 1e-3f);
    EXPECT_FLOAT_EQ(label().transform().localRotation(), -80.0f);
    // The dots creep round a quarter of a degree a frame.
    float before = circle().transform().localRotation();
    step(1.0f / 60);
    EXPECT_NEAR(circle().transform().localRotation(), before - 0.25f, 1e-4f);
}

TEST_F(RecordMarker, PassingTheRecordSwellsTheCircleBurstsAlongItAndRunsAtHalfSpeedForHalfASecond) {
    start(40);
    leapTo(41.5f, 60.0f);
    ASSERT_TRUE(player().achievedHighestLeap());
    EXPECT_TRUE(marker().highestDistanceReached);
    EXPECT_EQ(line().dashLength, 0.0f);  // solid
    EXPECT_TRUE(label().text.empty());
    EXPECT_FLOAT_EQ(engine->time().timeScale, 0.5f);
    // The fixed step shrinks with the time scale, 0.02 * 0.5 = 0.01, so a second of real time
    // still holds 50 steps.
    EXPECT_FLOAT_EQ(engine->time().fixedDeltaTime, 0.01f);

    engine::GameObject& burst = *engine->findIncludingInactive("FarthestDistancePS");
    ASSERT_TRUE(burst.activeSelf());
    auto& ps = *burst.getComponent<engine::ParticleSystem>();
    EXPECT_GT(ps.particleCount(), 0u);
    EXPECT_FLOAT_EQ(ps.settings.shapeRadius, 40.0f);
    EXPECT_FLOAT_EQ(ps.settings.spreadDegrees, 50.0f);  // 2000 / 40
    EXPECT_FLOAT_EQ(burst.transform().rotation(), -60.0f);  // centred on the player's direction
    EXPECT_LT(burst.transform().position().xy().length(), 2.0f);

    ASSERT_TRUE(praise().activeSelf());
    // 41.5 falls in the band from 30 up to 45.
    EXPECT_EQ(praise().getComponent<engine::ui::Label>()->text, "AWESOME!");

    // 0.5 s of game time is a second of real time at half speed.
    run(0.9f, 1.0f / 60);
    EXPECT_FLOAT_EQ(engine->time().timeScale, 0.5f);
    // 0.9 + 0.15 = 1.05 s of real time is 0.525 s of game time, just past the half second; at the
    // check above it was 0.45.
    run(0.15f, 1.0f / 60);
    EXPECT_FALSE(marker().highestDistanceReached);
    EXPECT_FLOAT_EQ(engine->time().timeScale, 1.0f);
    EXPECT_FLOAT_EQ(engine->time().fixedDeltaTime, 0.02f);
    EXPECT_NEAR(line().startWidth, 1.55f, 0.06f);
    EXPECT_EQ(line().startColor.a, 0.0f);
    // Once a run.
    leapTo(10.0f);
    // The drop to 10 makes this a fresh crossing of the old record, which must not start a second
    // burst.
    leapTo(45.0f);
    EXPECT_FALSE(marker().highestDistanceReached);
}

TEST_F(RecordMarker, TheBurstsEndLeavesAnotherSlowMotionRunning) {
    start(40);
    TimeControl::requestSlowMotion(TimeControl::Source::BlackHole, 0.3f);
    leapTo(41.5f);
    EXPECT_FLOAT_EQ(engine->time().timeScale, 0.3f);
    // At a scale of 0.3, 2 s of real time is 0.6 s of game time, enough for the burst's 0.5 s to
    // run out.
    run(2.0f, 1.0f / 60);
    EXPECT_FALSE(marker().highestDistanceReached);
    EXPECT_FLOAT_EQ(engine->time().timeScale, 0.3f);
    TimeControl::releaseSlowMotion(TimeControl::Source::BlackHole);
    EXPECT_FLOAT_EQ(engine->time().timeScale, 1.0f);
}

TEST_F(RecordMarker, TheDailyTournamentShowsNoMarkerAndNoPraise) {
    // A record of 40 is stored and the leap to 60 passes it, so it is the daily flag that keeps
    // the marker away.
    start(40, true);
    EXPECT_FALSE(circle().activeSelf());
    EXPECT_FALSE(label().gameObject().activeSelf());
    leapTo(60.0f);
    EXPECT_FALSE(praise().activeSelf());
    EXPECT_EQ(engine->time().timeScale, 1.0f);
}

TEST(PraiseWord, DependsOnHowFarOutTheLeapReached) {
    // A limit belongs to the higher word: 24.99 is still NICE! and 25 is already SWEET!
    const std::pair<float, const char*> cases[] = {{3.0f, "NICE!"},          {24.99f, "NICE!"},  {25.0f, "SWEET!"},
                                                   {29.9f, "SWEET!"},        {30.0f, "AWESOME!"}, {44.9f, "AWESOME!"},
                                                   {45.0f, "UNBELIEVABLE!"}, {60.0f, "CRAZY!"},   {74.9f, "CRAZY!"},
                                                   {75.0f, "INSANE!"},       {300.0f, "INSANE!"}};
    for (auto [d, word] : cases) EXPECT_EQ(FurthestPointTextLogic::praiseFor(d), word) << d;
}

TEST(PraiseWord, IsTiltedLittleAndNeverUpsideDown) {
    // The expected values fit an angle taken modulo 180 and then capped at 20: 190 leaves 10,
    // while 269 leaves 89 and so gives 20.
    const std::pair<float, float> cases[] = {{10.0f, 10.0f},  {100.0f, 20.0f}, {300.0f, 20.0f},
                                             {0.0f, 0.0f},    {190.0f, 10.0f}, {269.0f, 20.0f}};
    for (auto [angle, tilt] : cases) EXPECT_FLOAT_EQ(FurthestPointTextLogic::baseTilt(angle), tilt) << angle;
}

}  // namespace
