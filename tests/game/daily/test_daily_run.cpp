// A daily run in the real scene: the switch of spawners, the seed, the opening and the level kept ahead.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "game/core/GameManager.h"
#include "game/daily/DailyChallengeLevel.h"
#include "game/obstacles/LinePaths.h"
#include "game/obstacles/ObstacleShapes.h"
#include "game/pickups/PickupManager.h"
#include "game/services/Reports.h"
#include "game/services/CloudVariables.h"
#include "game/daily/DailyTournament.h"
#include "game/ui/MainMenuLogic.h"
#include "game/presentation/BackgroundColorManager.h"
#include "game/scene/DailyScene.h"
#include "game/tools/DailyLayout.h"

#include <nlohmann/json.hpp>
#include "game/presentation/CameraLogic.h"
#include "game/core/CallbackList.h"
#include "tests/support/GameFixture.h"
#include "tests/support/RecordingReports.h"

// The two helpers look their object up on every call and keep nothing, so they stay right after a
// test has reloaded the scene.
class DailyRun : public GameFixture {
protected:
    // Both lookups are dereferenced unchecked: call it only once a boot has made a scene with Main
    // in it.
    DailyChallengeLevel& level() { return *engine->find("Main")->getComponent<DailyChallengeLevel>(); }
    int activeObstacles() { return PoolManager::obstaclePool ? PoolManager::obstaclePool->activeCount() : 0; }
};

TEST_F(DailyRun, StartsFromTheCachedSeedWithTheDailySpawnerOnly) {
    bootDaily(17202612);
    engine::GameObject* main = engine->find("Main");
    EXPECT_TRUE(GameManager::playingDaily);
    EXPECT_FALSE(main->getComponent<ObstacleManager>()->enabled());
    EXPECT_FALSE(main->getComponent<PickupManager>()->enabled());
    ASSERT_TRUE(level().enabled());
    EXPECT_EQ(DailyChallengeLevel::getCurrentSeed(), 17202612);
    ASSERT_NE(level().level(), nullptr);
    EXPECT_TRUE(level().startedPlaying);
    // The opening: 16 regular spawns and their bottom orbs, all on the field.
    EXPECT_GE(level().level()->idCounter, 16);
    // The level's id counter equals the number of active pool objects, so each id handed out so
    // far belongs to an obstacle still on the field.
    EXPECT_EQ(activeObstacles(), level().level()->idCounter);
}

TEST_F(DailyRun, KeepsTheLevelAHundredDegreesAheadOfThePlayer) {
    bootDaily(520271);
    for (int i = 0; i < 600 && !player().isDead(); ++i) {
        // The flag changes every 20 frames: true for frames 0 to 19, false for 20 to 39, and so
        // on. The 600 frames make ten seconds of play, fewer if the player dies first.
        step(1.0f / 60, (i / 20) % 2 == 0);
        // Both angles lose their fraction before they are compared, so the margin is counted in
        // whole degrees: 30.9 enters as 30.
        const int ahead = DailyLevelGenerator::angleDiff(static_cast<int>(player().playerAngle),
                                                        static_cast<int>(level().level()->nextSpawnAngle));
        ASSERT_GE(ahead, 100) << "frame " << i;
    }
}

// The counterpart of the first test: exactly one of the two spawners may be on, whichever way the
// run was started.
TEST_F(DailyRun, ClassicRunKeepsTheDailyLevelOff) {
    boot(true);
    EXPECT_FALSE(engine->find("Main")->getComponent<DailyChallengeLevel>()->enabled());
    EXPECT_TRUE(engine->find("Main")->getComponent<ObstacleManager>()->enabled());
}

// The daily field emptied: no level spawning, no obstacles.
class DailyPlay : public DailyRun {
protected:
    // Boots a real daily run and then clears it. The level is switched off before the frame is
    // stepped, because a level still enabled could fill the field again in that frame. Tests that
    // need a fresh player may call this again themselves.
    void SetUp() override {
        bootDaily(17202612);
        level().setEnabled(false);
        for (engine::GameObject* o : PoolManager::obstaclePool->all()) o->setActive(false);
        step(1.0f / 60);
    }
    // Puts the ball straight above the centre, at angle 0. The player's height is held as an
    // offset from 2.25, so a distance of 27.4 needs a jumpModifier of 25.15. The transform is set
    // as well, so that a contact raised before the next frame already sees the ball in its new
    // place.
    void ballAt(float distance, float v = 0.0f) {
        Player& p = player();
        p.playerAngle = 0.0f;
        p.jumpModifier = distance - 2.25f;
        p.jumpVel = v;
        p.transform().setPosition({0.0f, distance, 0.0f});
    }
    // Takes a pooled object, spawns it from the parameters and gives it its full size at once, so
    // that tests need not wait for it to grow. The reference is to the pool's own component, so a
    // test can still ask whether the object is active after the obstacle has gone back.
    Obstacle& spawnDaily(SpawnParam p) {
        engine::GameObject* o = PoolManager::obstaclePool->tryGetNextObject({}, 0.0f, true);
        EXPECT_NE(o, nullptr);
        Obstacle& ob = *o->getComponent<Obstacle>();
        ob.spawn(p);
        ob.tempScale = ob.actualScale;  // grown at the next frame
        step(1.0f / 60);
        return ob;
    }
    // The engine's counts are a map with no entry for an event that has not happened, which reads
    // as 0 here. The number is a running total, so tests compare it before and after the act they
    // check.
    long long smallBlasts() {
        auto counts = engine->eventCounts();
        auto it = counts.find("GameEventType::SmallBlastEvent");
        return it == counts.end() ? 0 : it->second;
    }
    // Describes an obstacle on the same upward line that ballAt uses. Distance, angle and position
    // state one place in two ways and have to agree: distance 24 at angle 0 is the point (0, 24).
    SpawnParam at(float distance, SpawnParam::ObstacleType type, bool black, float scale) {
        SpawnParam p;
        p.type = type;
        p.superBlack = black;
        p.distance = distance;
        p.spawnAngle = 0.0f;
        p.pos = {0.0f, distance, 0.0f};
        p.scale = {scale, scale, 1.0f};
        return p;
    }
};

TEST_F(DailyPlay, ATubesOuterEndIsDeadlyAndItsInnerEndIsWhite) {
    struct Case {
        const char* name;
        float ball;  // distance of the ball from the centre; the tube (scale 2, 7.6 long) stands at 24
        bool dies;
    };
    // Both balls are 3.4 from the tube's place at 24, within half its length of 3.8. The tube
    // reaches from 20.2 to 27.8, so each ball lies 0.4 inside one of the ends.
    for (const Case& c : {Case{"outer end", 27.4f, true}, Case{"inner end", 20.6f, false}}) {
        SCOPED_TRACE(c.name);
        // Each case needs a living player and an empty field, and the first case kills the player,
        // so the scene is booted anew every time round.
        SetUp();
        Obstacle& tube = spawnDaily(at(24.0f, SpawnParam::ObstacleType::TUBE, true, 2.0f));
        tube.timeSincePlayerContact = 1.0f;
        ballAt(c.ball, -0.1f);
        // The contact is handed to the player directly, so the outcome does not hang on the
        // physics finding the overlap. The four frames after it let the death or the smash take
        // effect.
        player().onTriggerEnter(*tube.currentShape()->collider());
        for (int i = 0; i < 4; ++i) step(1.0f / 60);
        EXPECT_EQ(player().isDead(), c.dies);
        // One flag serves both checks because the outcomes exclude each other: either the player
        // dies and the tube stays, or the player lives and the tube is gone.
        EXPECT_EQ(tube.gameObject().activeSelf(), c.dies) << "smashed when struck on its white end";
    }
}

TEST_F(DailyPlay, SmashedExtraPointsObstacleGivesASmallBlastAndGoesBackToThePool) {
    SpawnParam p = at(24.0f, SpawnParam::ObstacleType::CIRCLE, false, 2.0f);
    p.forceWorthExtra = true;
    Obstacle& o = spawnDaily(p);
    ASSERT_TRUE(o.extraPoints);
    ballAt(30.0f);
    // Counted just before Explode, so blasts from the boot or the spawning do not matter.
    const int blasts = smallBlasts();
    o.Explode(true);
    // No frame is stepped in between: the blast and the return to the pool both happen within the
    // Explode call.
    EXPECT_EQ(smallBlasts(), blasts + 1);
    EXPECT_FALSE(o.gameObject().activeSelf());
    // A plain white one gives no blast.
    Obstacle& plain = spawnDaily(at(24.0f, SpawnParam::ObstacleType::CIRCLE, false, 2.0f));
    EXPECT_FALSE(plain.extraPoints) << "the level decides no extra points of its own";
    plain.Explode(true);
    // Still one more than at the start, and that one came from the first obstacle.
    EXPECT_EQ(smallBlasts(), blasts + 1);
}

TEST_F(DailyPlay, MovingObstacleKeepsItsTrackLineUntilItGoes) {
    SpawnParam p = at(24.0f, SpawnParam::ObstacleType::CIRCLE, false, 2.0f);
    p.movementLength = {0.0f, 4.0f};
    p.movementSpeed = {0.0f, 0.03f};
    engine::GameObject* line = PoolManager::take(PoolManager::linePool, {}, 0.0f, true);
    ASSERT_NE(line, nullptr) << "the scene has a line pool";
    EXPECT_EQ(PoolManager::linePool->size(), 50);
    // The line has to be in the parameters before the spawn, which ties it to its obstacle.
    // spawnDaily gets a copy of them, but the copy points to the same line, so the link can be
    // checked through p afterwards.
    p.lineObject = line->getComponent<LineObject>();
    Obstacle& o = spawnDaily(p);
    EXPECT_EQ(p.lineObject->obstacle, &o.gameObject());
    o.Explode(true);
    step(1.0f / 60);
    EXPECT_FALSE(line->activeSelf()) << "the track goes with its obstacle";
}

TEST_F(DailyPlay, ExpiringObstacleThatLeavesTheScreenGoesBackAtOnce) {
    Obstacle& o = spawnDaily(at(24.0f, SpawnParam::ObstacleType::CIRCLE, false, 2.0f));
    // The obstacle must have been seen once before it is moved, since the case is about leaving
    // the screen.
    step(1.0f / 60);
    ASSERT_TRUE(o.isVisibleByCamera);
    // Five seconds are far more than the single frame that follows, so the obstacle cannot go
    // because the countdown ran out. Leaving the screen is what sends it back.
    o.timeUntilExpires = 5.0f;  // the countdown runs
    o.transform().setPosition({0.0f, -400.0f, 0.0f});
    step(1.0f / 60);
    EXPECT_FALSE(o.gameObject().activeSelf());
    // Without a running countdown an obstacle off screen stays until it fades out as usual.
    Obstacle& kept = spawnDaily(at(24.0f, SpawnParam::ObstacleType::CIRCLE, false, 2.0f));
    step(1.0f / 60);
    kept.transform().setPosition({0.0f, -40.0f, 0.0f});
    step(1.0f / 60);
    EXPECT_TRUE(kept.gameObject().activeSelf());
}

TEST_F(DailyRun, TheTournamentCameraRidesAlongTheRingNeverCloserThan27) {
    bootDaily(17202612);
    engine::GameObject* cam = engine->find("Main Camera");
    const auto* camera = cam->getComponent<engine::Camera>();
    float firstSize = camera->orthographicSize;
    for (int i = 0; i < 240 && !player().isDead(); ++i) {
        step(1.0f / 60, (i / 15) % 2 == 0);
        const engine::Vec3 c = cam->transform().position();
        // A shake displaces the camera by up to a quarter of its amplitude on each axis.
        const auto* logic = cam->getComponent<CameraLogic>();
        // 1.7321 is the square root of 3, which turns a quarter of the amplitude on each of three
        // axes into the longest possible displacement. An amplitude of 1 allows 0.433, so the
        // camera may come as close as about 26.57. With no shake running the division is skipped.
        const float shaken = logic->mShake > 0.0f ? 0.25f * 1.7321f * logic->mShake / logic->mShakeSpeed : 0.0f;
        ASSERT_GE(c.length(), 27.0f - 1e-3f - shaken) << "frame " << i;
        // The camera turns by the opposite of the player's angle, so the two stay in step all the
        // way round the ring.
        ASSERT_NEAR(cam->transform().rotation(), -player().playerAngle, 1e-3f);
    }
    EXPECT_LT(camera->orthographicSize, firstSize) << "zoomed in from the start size";
    EXPECT_LT(camera->orthographicSize, 40.0f);
}

TEST_F(DailyRun, AFinishedRunReportsTheSeedItPlayed) {
    // The recorder goes in before the boot, so that it hears everything the run reports.
    RecordingReports& reports = RecordingReports::installShared();
    bootDaily(520271);
    player().setPlayerDead(true);
    // Four seconds for the game to get through the death and send its report.
    for (int i = 0; i < 240; ++i) step(1.0f / 60);
    // The calls are copied before the reset, so the check below does not lean on a recorder that
    // is no longer installed.
    const auto calls = reports.calls;
    Reports::reset();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ReportScoreForDaily(" + std::to_string(player().getScore()) + ",520271)"),
              calls.end());
}

TEST_F(DailyRun, AScorePastTheLargestIntStaysThereInTheRecordsAndTheReport) {
    RecordingReports& reports = RecordingReports::installShared();
    bootDaily(520271);
    // The largest int is 2147483647, below this score. Converting such a float to int has no
    // defined result in C++, so the limit must be applied before the conversion, not after it.
    player().dailyScore = 3.0e9f; // a run that went round some 20 million times
    step(1.0f / 60, true);
    EXPECT_EQ(player().getScore(), std::numeric_limits<int>::max()) << "never wrapped to a negative score";
    player().setPlayerDead(true);
    for (int i = 0; i < 240; ++i) step(1.0f / 60);
    const auto calls = reports.calls;
    Reports::reset();
    EXPECT_EQ(CloudVariables::HighestDailyModeScore.get(), std::numeric_limits<int>::max());
    // The reported text is compared with the digits written out, so a wrapped value would show
    // here as another number.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ReportScoreForDaily(2147483647,520271)"), calls.end());
}

TEST(PlayerDiedCallbacks, DetachedCallbacksAreNotCalledEvenFromInsideTheList) {
    CallbackList list;
    std::vector<int> calls;
    // Declared before the first callback, which captures it by reference: the real id is stored
    // only after that callback has been attached, but before the list is invoked.
    CallbackList::Id second = 0;
    list.attach([&] {
        calls.push_back(1);
        list.detach(second);  // the next one is gone before its turn
    });
    second = list.attach([&] { calls.push_back(2); });
    CallbackList::Id third = list.attach([&] { calls.push_back(3); });
    list.invoke();
    // Removing the second entry while the list is being walked must not make the walk skip the
    // third.
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    list.detach(third);
    list.detach(third);  // twice: ignored
    calls.clear();
    // The first callback detaches the second once more here, so an id long gone is also ignored in
    // the middle of a call.
    list.invoke();
    EXPECT_EQ(calls, (std::vector<int>{1}));
}

namespace {
// A client whose seed and rows the test sets. It answers at once from these fields and counts
// refresh requests without changing the rows.
struct FakeTournament : DailyTournament {
    std::vector<Entry> rows;
    int refreshes = 0;
    int seed = 77;
    int getCachedSeed() const override { return seed; }
    std::vector<Entry> entriesCurrentTournament() const override { return rows; }
    void GetLeaderboardDailyScores() override { ++refreshes; }
};
}  // namespace

TEST_F(DailyRun, InWorldScoreboardShowsTheTopFiveUntilHalfALoop) {
    FakeTournament t;
    for (int i = 0; i < 7; ++i) t.rows.push_back({"p" + std::to_string(i), 300 - i, i == 3});
    bootDaily(5);
    // Two stars held today, and a restart: the reloaded scene starts the next daily run.
    CloudVariables::CurrentDailyModeMedalEarned.set(2);
    // The client goes in after the first boot and before the reload, because the board and the
    // seed are settled while the new scene starts. Its seed is 77, so finding 5 later shows which
    // of the two won.
    DailyTournament::install(&t);
    MainMenuLogic::gameHasRestarted = true;
    engine->loadScene("MyScene");
    step(1.0f / 60);
    step(1.0f / 60);
    // The client is a local of this test and must not stay installed beyond it. It can go this
    // early because the board has its rows by now.
    DailyTournament::install(nullptr);
    EXPECT_EQ(DailyChallengeLevel::getCurrentSeed(), 5) << "a seed given to the run wins over the client's";
    DailyChallengeLevel& l = level();
    ASSERT_TRUE(l.worldSpaceLeaderboard->activeSelf());
    ASSERT_TRUE(l.worldSpaceTouramentNumber->activeSelf());
    // Seven rows were offered with scores from 300 down to 294, and the board stops after five.
    EXPECT_EQ(l.numEntries, 5);
    const auto& rows = l.EntryList->children();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]->gameObject().getComponent<engine::TextMesh>()->text, "1. p0");
    EXPECT_EQ(rows[4]->gameObject().getComponent<engine::TextMesh>()->text, "5. p4");
    EXPECT_EQ(rows[1]->localPosition().y, -DailyChallengeLevel::SPACING);
    EXPECT_EQ(rows[0]->children()[0]->gameObject().getComponent<engine::TextMesh>()->text, "300");
    EXPECT_EQ(l.TournamentID->text, DailyChallengeLevel::todayLabel());
    const engine::SpriteId filled = engine->sprites().find("filledStar");
    EXPECT_EQ(l.worldSpaceStar1->sprite, filled);
    EXPECT_EQ(l.worldSpaceStar2->sprite, filled);
    EXPECT_NE(l.worldSpaceStar3->sprite, filled);
    // One degree past half a loop, set directly instead of played; one frame is enough to hide
    // both signs.
    player().playerAngle = 181.0f;
    step(1.0f / 60);
    EXPECT_FALSE(l.worldSpaceLeaderboard->activeSelf());
    EXPECT_FALSE(l.worldSpaceTouramentNumber->activeSelf());
}

TEST_F(DailyRun, WithoutASeedOfItsOwnTheRunPlaysTheClientsAndAFinalDeathRefreshesTheBoard) {
    FakeTournament t;
    t.seed = 99;
    DailyTournament::install(&t);
    // No seed is given to this boot, which leaves the client's 99 as the one to play.
    bootWith(false, std::nullopt);
    GameManager::playingDaily = true;  // the menu's choice, then the reload that starts the run
    MainMenuLogic::gameHasRestarted = true;
    engine->loadScene("MyScene");
    step(1.0f / 60);
    step(1.0f / 60);
    EXPECT_EQ(DailyChallengeLevel::getCurrentSeed(), 99);
    EXPECT_FALSE(level().worldSpaceLeaderboard->activeSelf()) << "no rows: no board";
    player().setPlayerDead(true);
    for (int i = 0; i < 120; ++i) step(1.0f / 60);
    EXPECT_GE(t.refreshes, 1);
    // Removed only now, unlike in the scoreboard test, because the death has to reach the client
    // first.
    DailyTournament::install(nullptr);
}

TEST_F(DailyRun, TheSceneAndTheLayoutToolMakeTheSameStartForASeed) {
    for (int seed : {3, 17202612}) {
        bootDaily(seed);
        DailyLayoutOptions o;
        o.seed = seed;
        o.count = 0;
        // The tool gets the scene's palette size, since a colour index drawn over another number
        // of colours could differ for the same seed.
        o.colors = sceneBackgroundColorCount();
        nlohmann::json tool = nlohmann::json::parse(dailyLayout(o));
        auto* colors = engine->find("Main")->getComponent<BackgroundColorManager>();
        ASSERT_NE(colors, nullptr);
        ASSERT_TRUE(tool["colorIndex"].is_number_integer()) << "the scene has a palette: the tool's default draws";
        EXPECT_EQ(colors->pRNGColorIndex, tool["colorIndex"].get<int>());
        const auto& probs = level().level()->probs;
        // The table is compared entry by entry, so the order has to match as well as the contents.
        // The tool writes types as names, hence the conversion to text.
        for (std::size_t i = 0; i < probs.size(); ++i) {
            EXPECT_EQ(probs[i].p, tool["probs"][i]["p"].get<int>());
            EXPECT_EQ(toString(probs[i].type), tool["probs"][i]["type"].get<std::string>());
        }
    }
}
