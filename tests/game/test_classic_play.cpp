/*
 * Plays a classic run through the real player, spawner, obstacle pool and saved records, and
 * checks the rules for scoring, phases, contacts, death and extra lives. Tests start from a
 * freshly booted scene, write public fields such as height, speed or counts to reach the situation
 * they need, then step frames or call a handler directly and read the result back. The pools,
 * active counts, magnet flag and records are static and shared by the whole game, so many checks
 * compare with a value read just before the action, and some tests put such state back themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/core/GameManager.h"
#include "game/core/JumpPickup.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/obstacles/ObstacleShapes.h"
#include "game/obstacles/PoolManager.h"
#include "game/pickups/MarioMushroom.h"
#include "game/services/CloudVariables.h"
#include "game/services/Reports.h"
#include "tests/support/GameFixture.h"
#include "tests/support/RecordingReports.h"

namespace {

using Type = SpawnParam::ObstacleType;

class ClassicPlay : public GameFixture {
protected:
    void SetUp() override {
        // The recorder goes in before the scene boots, so that reports sent during boot reach it
        // too.
        reports = &RecordingReports::installShared();
        boot();
    }
    void TearDown() override { Reports::reset(); }
    RecordingReports* reports = nullptr;
    // Looked up on each call instead of cached, because some tests boot again and a kept pointer
    // would refer to the earlier scene.
    ObstacleManager& spawner() { return *engine->find("Main")->getComponent<ObstacleManager>(); }

    engine::Collider& colliderOf(Obstacle& o) { return *o.currentShape()->collider(); }
    // Puts the ball at a height and angle, moving vertically at v.
    void ballAt(float angle, float height, float v) {
        Player& p = player();
        p.playerAngle = angle;
        p.jumpModifier = height;
        p.jumpVel = v;
        // The distance is taken from the ring's centre, whose radius is 2.25. Angle 0 is straight
        // up and positive angles turn clockwise, hence sine for x and cosine for y: height 3 at
        // angle 0 gives (0, 5.25), at 90 degrees (5.25, 0). The transform is written along with
        // the player's fields because some tests call the contact handler before another frame
        // runs.
        float d = 2.25f + height, r = angle * engine::kDegToRad;
        p.transform().setPosition({d * std::sin(r), d * std::cos(r), 0.0f});
    }
};

TEST_F(ClassicPlay, TheRunOpensWithSixteenCirclesAllRoundTheRing) {
    int circles = 0;
    for (engine::GameObject* o : PoolManager::obstaclePool->all()) {
        if (!o->activeSelf()) continue;
        Obstacle& ob = *o->getComponent<Obstacle>();
        float d = o->transform().position().xy().length();
        // Accepts distances from about 3.74 to 4.14, around 3.9375. An active obstacle elsewhere
        // is not counted but must still be a circle.
        if (std::fabs(d - 1.75f * 2.25f) < 0.2f) ++circles;
        EXPECT_EQ(ob.currentType, Type::CIRCLE);
    }
    EXPECT_EQ(circles, 16);
}

TEST_F(ClassicPlay, EveryTwentyFifthDestroyedObstacleStartsAPhaseAndRequestsNoBlack) {
    int levels = 0, lastLevel = 0;
    engine->bus().subscribe<GameEventType::NewLevelReached>([&](const auto& e) {
        ++levels;
        lastLevel = e.levelNumber;
    });
    // Two smashes short of the 25th, so the test sees the last smash of phase 1 and the one that
    // crosses into phase 2.
    player().numObstaclesDestroyed = 23;
    Obstacle& a = place(Type::CIRCLE, false, {0.0f, 10.0f});
    // Read after the obstacle is placed, so that the difference comes from the explosion alone.
    int blacks = ObstacleManager::blackCirclesActive;
    a.Explode(true);  // the 24th: still phase 1, a black one is requested
    EXPECT_EQ(spawner().currentLevel, 1);
    EXPECT_EQ(ObstacleManager::blackCirclesActive, blacks + 1);
    blacks = ObstacleManager::blackCirclesActive;
    place(Type::CIRCLE, false, {0.0f, 10.0f}).Explode(true);  // the 25th
    EXPECT_EQ(spawner().currentLevel, 2);
    EXPECT_EQ(player().phase, 2);
    EXPECT_EQ(levels, 1);
    EXPECT_EQ(lastLevel, 2);
    EXPECT_EQ(ObstacleManager::blackCirclesActive, blacks);
}

TEST_F(ClassicPlay, BlackRequestsInLaterPhasesDependOnHowCrowdedTheFieldIs) {
    spawner().currentLevel = 3;
    // The two sides of the limit: with 64 active whites the request yields another white, with 65
    // it yields a black one. The expected type selects which of the two counters must rise by one
    // while the other stays put.
    const std::pair<int, Type> cases[] = {{64, Type::CIRCLE}, {65, Type::SQUARE}};
    for (auto [whites, expected] : cases) {
        // The count is written directly, so the crowding is simulated without filling the field.
        ObstacleManager::whiteCirclesActive = whites;
        int blacks = ObstacleManager::blackCirclesActive;
        ASSERT_TRUE(spawner().spawnNewObstacle(false, false, true));
        EXPECT_EQ(ObstacleManager::blackCirclesActive, expected == Type::CIRCLE ? blacks : blacks + 1) << whites;
        EXPECT_EQ(ObstacleManager::whiteCirclesActive, expected == Type::CIRCLE ? whites + 1 : whites) << whites;
    }
}

TEST_F(ClassicPlay, ColliderRangeLimitsFollowTheObstacleKindAndTheMagnet) {
    struct Case {
        Type type;
        bool black;
        bool magnet;
        // Squared distances between ball and obstacle: the collider turns on below the first and
        // off above the second. The gap keeps it from flickering when an obstacle hovers near one
        // limit.
        float on, off;
    };
    const Case cases[] = {{Type::CIRCLE, false, false, 30, 60},
                          {Type::CIRCLE, false, true, 80, 100},
                          {Type::CIRCLE, true, false, 30, 60},
                          {Type::TUBE, true, false, 100, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << " black " << c.black << " magnet " << c.magnet);
        ballAt(0.0f, 3.0f, 0.0f);
        engine::Vec2 ball = player().transform().position().xy();
        // 20 units away is 400 squared, beyond the off limit of every case, so the obstacle starts
        // out of range.
        Obstacle& o = place(c.type, c.black, ball + engine::Vec2{0.0f, 20.0f});
        Player::magnetEnabled = c.magnet;
        auto setDistanceSq = [&](float s) {
            o.transform().setPosition({ball.x, ball.y + std::sqrt(s), 0.0f});
            // A moving obstacle could drift over a limit during the step. Some obstacles have no
            // body, hence the null check.
            if (o.rb != nullptr) o.rb->setVelocity({0, 0});
            player().pausePlayerMovement = true;  // keep the ball where it is
            player().jumpVel = 0.0f;
            player().jumpModifier = 3.0f;
            step(1.0f / 60);
        };
        setDistanceSq((c.on + c.off) / 2);  // growth ends here: the collider starts on
        // For a plain white circle the squared distances run 45, 61, 45, 29, 45 and the collider
        // is on, off, off, on, on. The same 45 gives both answers, depending on which limit was
        // crossed last.
        setDistanceSq(c.off + 1);
        EXPECT_FALSE(o.isColliderEnabled);
        setDistanceSq((c.on + c.off) / 2);  // between the limits nothing changes
        EXPECT_FALSE(o.isColliderEnabled);
        setDistanceSq(c.on - 1);
        EXPECT_TRUE(o.isColliderEnabled);
        setDistanceSq((c.on + c.off) / 2);
        EXPECT_TRUE(o.isColliderEnabled);
        // The flag is static and would otherwise carry over into the next case and later tests.
        Player::magnetEnabled = false;
        o.gameObject().setActive(false);
    }
}

TEST_F(ClassicPlay, BlackObstaclesKillUnlessProtectedOrStruckOnTheirWhiteSide) {
    struct Case {
        const char* name;
        float ballAbove;  // + the ball is farther from the centre than the obstacle
        float jumpVel;
        bool mushroom;
        bool dies;
    };
    const Case cases[] = {
        {"falling onto the outer half", 0.6f, -0.2f, false, true},
        {"rising into it", 0.6f, 0.2f, false, false},
        {"falling onto the centre-facing half", -0.6f, -0.2f, false, false},
        {"falling onto it with the mushroom", 0.6f, -0.2f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, since a case may kill the player or smash the obstacle.
        boot();
        step(1.0f / 60);
        Obstacle& o = place(Type::CIRCLE, true, {0.0f, 10.0f}, 1.5f);
        step(1.0f / 60);  // grown: collider on
        // Longer than the half second in which a repeated touch is ignored, so the contact counts
        // as a new one.
        o.timeSincePlayerContact = 1.0f;
        // Subtracting the ring radius turns a distance from the centre into a height: 10 - 2.25 +
        // 0.6 = 8.35, which ballAt places 10.6 out, 0.6 beyond the obstacle.
        ballAt(0.0f, 10.0f - 2.25f + c.ballAbove, c.jumpVel);
        player().mushroomActive = c.mushroom;
        int score = player().getScore();
        player().onTriggerEnter(colliderOf(o));
        // Cleared straight after the contact, so the protection has to take effect at the moment
        // of touching.
        player().mushroomActive = false;
        // A deadly contact first pauses the ball and kills a little later, so a few frames must
        // pass before the outcome is read. Zeroing the speed keeps the ball from travelling
        // meanwhile.
        for (int i = 0; i < 4; ++i) {
            player().jumpVel = 0.0f;
            step(1.0f / 60);
        }
        EXPECT_EQ(player().isDead(), c.dies);
        if (c.dies) {
            EXPECT_EQ(player().deathCause, "black obstacle");
        } else {
            EXPECT_GT(player().getScore(), score);
            EXPECT_FALSE(o.gameObject().activeSelf());  // smashed
        }
    }
}

TEST_F(ClassicPlay, AWhiteContactInTheGraceWindowSavesTheBall) {
    Obstacle& black = place(Type::CIRCLE, true, {0.0f, 10.0f}, 1.5f);
    Obstacle& white = place(Type::CIRCLE, false, {0.0f, 10.5f});
    step(1.0f / 60);
    black.timeSincePlayerContact = 1.0f;
    // Height 8.4 is 10.65 from the centre: outside the black circle at 10 and falling, the deadly
    // combination from the test above.
    ballAt(0.0f, 8.4f, -0.2f);
    player().onTriggerEnter(colliderOf(black));
    EXPECT_TRUE(player().pausePlayerMovement);
    player().onTriggerEnter(colliderOf(white));
    EXPECT_FALSE(player().pausePlayerMovement);
    // Six frames, longer than the four after which the same kind of contact has killed in the test
    // above.
    run(0.1f, 1.0f / 60);
    EXPECT_FALSE(player().isDead());
    // Touching the same black obstacle again within half a second counts once.
    black.playerTouching = false;
    player().onTriggerEnter(colliderOf(black));
    EXPECT_FALSE(player().pausePlayerMovement);
}

TEST_F(ClassicPlay, SmashingWhiteObstaclesScoresBaseTimesMultiplier) {
    player().scoreMultiplier = 3;
    place(Type::CIRCLE, false, {0.0f, 10.0f}).Explode(true);
    EXPECT_EQ(player().getScore(), 3);
    Obstacle& extra = place(Type::CIRCLE, false, {0.0f, 10.0f});
    extra.extraPoints = true;
    extra.Explode(true);
    // The extra-points circle is worth five base points: 3 + 5 * 3 = 18.
    EXPECT_EQ(player().getScore(), 18);
    Obstacle& gone = place(Type::CIRCLE, false, {0.0f, 10.0f});
    gone.gameObject().setActive(false);
    gone.Explode(true);  // an inactive obstacle awards nothing
    EXPECT_EQ(player().getScore(), 18);
}

TEST_F(ClassicPlay, WhiteObstaclesGrowToASizeSetByTheirDistance) {
    // Size falls in a straight line from 1.5 at height 1 to 0.8 at height 12, then stays there.
    // Height 6.5 is halfway, which gives (1.5 + 0.8) / 2 = 1.15.
    const std::pair<float, float> cases[] = {{1.0f, 1.5f}, {6.5f, 1.15f}, {12.0f, 0.8f}, {20.0f, 0.8f}};
    for (auto [above, size] : cases) {
        engine::GameObject* o = PoolManager::obstaclePool->tryGetNextObject({}, 0.0f, true);
        Obstacle& ob = *o->getComponent<Obstacle>();
        SpawnParam p;
        p.pos = {0.0f, 2.25f + above, 0.0f};
        // Smaller than all the expected sizes, so a result that merely copied the spawn scale
        // would fail.
        p.scale = {0.5f, 0.5f, 1.0f};
        ob.spawn(p);
        EXPECT_NEAR(ob.actualScale, size, 1e-4f) << above;
        o->setActive(false);
    }
}

TEST_F(ClassicPlay, RecordsAreSavedOnceAtTheEndOfARunAndNeverInTutorialRuns) {
    int savesAtEnd[2] = {0, 0};  // classic, tutorial
    for (bool tutorial : {false, true}) {
        SCOPED_TRACE(tutorial);
        // The classic pass comes first and leaves one report behind; the tutorial pass needs an
        // empty recorder to prove that it sends none.
        reports = &RecordingReports::installShared();
        // Must come before boot, because the player reads its stored records when a run starts. It
        // also clears the 120 and 30 saved by the classic pass.
        CloudVariables::detachAndReset();
        boot();
        // Set after boot, so both passes start alike and differ in how the run's end is handled.
        GameManager::tutorialMode = tutorial;
        player().score = 120;
        player().currentFarthestDistance = 30;
        int saves = CloudVariables::saveCount();
        player().setPlayerDead(true);
        step(1.0f / 60);
        EXPECT_EQ(CloudVariables::HighestNormalModeScore.get(), tutorial ? 0 : 120);
        EXPECT_EQ(CloudVariables::FarthestLeapDistance.get(), tutorial ? 0 : 30);
        EXPECT_EQ(reports->count("reportScore"), tutorial ? 0 : 1);
        savesAtEnd[tutorial ? 1 : 0] = CloudVariables::saveCount() - saves;
    }
    // Other records of a run's end (play time, run counts) are saved in both; the records' save is the one
    // more that a classic run makes, exactly one.
    EXPECT_EQ(savesAtEnd[0] - savesAtEnd[1], 1);
}

TEST_F(ClassicPlay, DailyMedalsFollowTheThresholds) {
    // Pairs on both sides of the limits show that reaching 75 or 150 exactly is enough, while 74
    // and 149 stay a tier lower.
    const std::pair<int, int> cases[] = {{74, 0}, {75, 1}, {149, 1}, {150, 2}, {250, 3}};
    for (auto [best, medal] : cases) {
        // A medal counts as earned when it beats the stored one, so the previous case's medal must
        // be cleared first.
        CloudVariables::CurrentDailyModeMedalEarned.set(0);
        Player::playerHighScoreDailyTournament = best;
        EXPECT_EQ(player().calculateMedal(), medal != 0) << best;
        EXPECT_EQ(CloudVariables::CurrentDailyModeMedalEarned.get(), medal) << best;
    }
    // Staying in the same tier earns nothing new.
    Player::playerHighScoreDailyTournament = 260;
    // The last case left medal 3 stored, and 260 still gives 3.
    EXPECT_FALSE(player().calculateMedal());
}

TEST_F(ClassicPlay, AnExtraLifeResumesTheRunLargeAndProtected) {
    ballAt(40.0f, 6.0f, -0.1f);
    player().setPlayerDead(false);
    ASSERT_TRUE(player().isDead());
    engine->bus().trigger(GameEventType::EarnedExtraLife{});
    Player& p = player();
    EXPECT_FALSE(p.isDead());
    EXPECT_FLOAT_EQ(p.jumpModifier, 6.0f);
    EXPECT_FLOAT_EQ(p.jumpVel, 0.6f);
    EXPECT_FLOAT_EQ(p.extraLifeInvincibilityTime, 0.5f);
    ASSERT_NE(p.getComponent<MarioMushroom>(), nullptr);
    EXPECT_TRUE(p.mushroomActive);
    p.setPlayerDead(false);  // death is impossible for half a second
    EXPECT_FALSE(p.isDead());
    run(1.0f, 1.0f / 60);
    EXPECT_GT(p.transform().localScale().x, 2.0f);
    EXPECT_TRUE(engine->find("Main")->getComponent<ObstacleManager>()->enabled());
    // A second extra life in the same run is ignored: a second death stays a death.
    run(0.6f, 1.0f / 60);
    // Makes sure the protection has run out after 1.6 s; otherwise the second death would be
    // refused and the checks below would prove nothing.
    ASSERT_LE(p.extraLifeInvincibilityTime, 0.0f);
    p.setPlayerDead(false);
    ASSERT_TRUE(p.isDead());
    const float heightAtSecondDeath = p.jumpModifier;
    engine->bus().trigger(GameEventType::EarnedExtraLife{});
    EXPECT_TRUE(p.isDead());
    EXPECT_LE(p.extraLifeInvincibilityTime, 0.0f);
    EXPECT_FLOAT_EQ(p.jumpModifier, heightAtSecondDeath);
}

TEST_F(ClassicPlay, AScorePastTheLargestIntStaysThereInTheRecordsAndTheBoards) {
    Player& p = player();
    p.score = std::numeric_limits<int>::max() - 10;
    // Only 10 points of room are left, so a plain addition would overflow by 15; the score has to
    // stop at the limit.
    p.increaseScore(25);
    EXPECT_EQ(p.getScore(), std::numeric_limits<int>::max()) << "never wrapped to a negative score";
    // Adds again from the limit itself, where there is no room at all.
    p.increaseScore(25);
    EXPECT_EQ(p.getScore(), std::numeric_limits<int>::max());
    p.setPlayerDead(true);
    // Four seconds of frames for the end of the run to save the record and send the score.
    for (int i = 0; i < 240; ++i) step(1.0f / 60);
    EXPECT_EQ(CloudVariables::HighestNormalModeScore.get(), std::numeric_limits<int>::max());
    // The recorder is matched on the call with its argument, so this checks the exact score sent
    // as well as that it went out once.
    EXPECT_EQ(reports->count("reportScore(2147483647)"), 1);
}

}  // namespace
