/*
 * Fills the classic run with obstacles and counts the white and black ones in play. The start
 * event resets the state and lays the opening circles; after that, update runs one timer for
 * single white circles and one for spike waves. Each spawn takes an object from the shared pool,
 * raises a counter and hands the obstacle a SpawnParam. SetObstacleInactive lowers the counter
 * again, and ObstacleExploded, which goes through it, can also raise the level or ask for a black
 * replacement.
 */
#include "game/obstacles/ObstacleManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "game/core/CirclePath.h"
#include "game/core/GameManager.h"
#include "game/core/GameRandom.h"
#include "game/core/Player.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/PoolManager.h"
#include "game/tutorial/TutorialManager.h"

using namespace GameEventType;
using Type = SpawnParam::ObstacleType;

namespace {
// Angles run clockwise from straight up, hence sine for x and cosine for y: 90 degrees at distance
// 2 gives (2, 0).
engine::Vec3 onRing(float distance, float degrees) {
    float r = degrees * engine::kDegToRad;
    return {distance * std::sin(r), distance * std::cos(r), 0.0f};
}
}  // namespace

float ObstacleManager::ringRadius() const { return circlePath != nullptr ? circlePath->getRadius() : 2.25f; }

void ObstacleManager::awake() {
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, weakLife());
}

void ObstacleManager::OnGameStarted(const GameStartedEvent&) {
    if (GameManager::playingDaily) return;
    Obstacle::zSort = 0;
    tutorialManager = TutorialManager::find(engine());
    firstBlackObstacle = true;
    whiteCirclesActive = blackCirclesActive = 0;
    lastAngle = 0.0f;
    maxBlackObstacles = 30.0f;
    currentLevel = 1;
    minSpawnTime = 0.1f;
    maxSpawnTime = 0.5f;
    nextSpawnTime = 0.1f;
    timeUntilNextSpike = static_cast<float>(GameRandom::range(6, 13));
    if (engine::GameObject* o = engine().find("CirclePath")) circlePath = o->getComponent<CirclePath>();
    player = engine().find("Player");
    playerComp = player != nullptr ? player->getComponent<Player>() : nullptr;
    // This walks idle objects, so it has to come before the first spawn takes some out. If the
    // pool does not exist yet, the flag stays set and the next start tries again.
    if (_needsInitilization && PoolManager::obstaclePool) {
        for (engine::GameObject* o : PoolManager::obstaclePool->idleObjects())
            if (auto* ob = o->getComponent<Obstacle>()) ob->init();
        _needsInitilization = false;
    }
    starterDistance = 1.75f;
    // lastAngle was zeroed above, so the 16 starters land at 22.5, 45 and so on up to 360 degrees,
    // one full turn.
    for (int i = 0; i < NUM_STARTING_OBSTACLES; ++i) spawnNewObstacle(true, false, false);
    started_ = true;
}

void ObstacleManager::update() {
    if (!started_ || GameManager::playingDaily || playerComp == nullptr || !playerComp->isPlaying()) return;
    const float dt = time().deltaTime;
    const bool tutorial = GameManager::tutorialModeOn();
    // Comparing the values before and after the step makes the alert fire on the one frame that
    // crosses 1.5 s: 1.51 to 1.49 fires, 1.49 to 1.47 does not.
    float before = timeUntilNextSpike;
    if (!tutorial && playerComp->getScoreMultiplier() > 1 && currentLevel > 1) timeUntilNextSpike -= dt;
    if (before > 1.5f && timeUntilNextSpike <= 1.5f && !tutorial) triggerEvent(SpawnSpikesAlert{timeUntilNextSpike});
    if (timeUntilNextSpike <= 0.0f) {
        launchSpikeWave();
        timeUntilNextSpike = static_cast<float>(GameRandom::range(6, 13));
    }
    spawnTime += dt;
    if (spawnTime > nextSpawnTime) {
        spawnNewObstacle(false, false, false);
        nextSpawnTime = GameRandom::range(minSpawnTime, maxSpawnTime);
        spawnTime = 0.0f;
    }
}

engine::GameObject* ObstacleManager::getNextObstacle() {
    return PoolManager::take(PoolManager::obstaclePool, {}, 0.0f, true);
}

bool ObstacleManager::spawnNewObstacle(bool starter, bool /*closeToPlayer*/, bool superblack) {
    // From level 3 on, a black request becomes a white circle unless more than 64 white ones are
    // in play.
    bool black = superblack && (whiteCirclesActive > 64 || currentLevel <= 2);
    // The test is strictly greater: with a limit of 30, a count of 30 still lets one more in.
    // Spike waves raise the same count without this test.
    if (black && static_cast<float>(blackCirclesActive) > maxBlackObstacles) return false;
    engine::GameObject* o = getNextObstacle();
    if (o == nullptr) return false;
    Obstacle* ob = o->getComponent<Obstacle>();
    if (ob == nullptr) {
        o->setActive(false);
        return false;
    }
    if (black) ++blackCirclesActive;
    else ++whiteCirclesActive;

    SpawnParam p;
    if (!black) {
        p = circleRecord(starter, false);
    } else if (currentLevel <= 2) {
        p = circleRecord(false, true);
    } else if (currentLevel == 3) {
        p = blackShapeRecord(Type::SQUARE);
    } else {
        p = blackShapeRecord(GameRandom::range(0, 99) <= 30 ? Type::TUBE : Type::SQUARE);
    }
    ob->spawn(p);
    if (PoolManager::obstaclePool) peakActive = std::max(peakActive, PoolManager::obstaclePool->activeCount());
    return true;
}

SpawnParam ObstacleManager::circleRecord(bool starter, bool superblack) {
    SpawnParam p;
    p.type = Type::CIRCLE;
    p.superBlack = superblack;
    const int a = GameRandom::range(0, 359);
    const float playerAngle = playerComp != nullptr ? playerComp->playerAngle : 0.0f;
    float angle;
    if (starter) {
        angle = lastAngle + 22.5f;
    } else if (superblack) {
        // An offset of 90 to 334 degrees leaves at least 90 degrees free on one side of the player
        // and 26 on the other. A player at 300 with an offset of 100 gives 400, which wraps to 40.
        angle = playerAngle + static_cast<float>(GameRandom::range(90, 334));
        if (angle > 360.0f) angle -= 360.0f;
    } else {
        angle = static_cast<float>(a);
        if (Obstacle::distance(a, static_cast<int>(playerAngle)) < 25) {
            angle = GameRandom::range(0, 99) <= 50 ? playerAngle - 25.0f : playerAngle + 25.0f;
            if (angle > 360.0f) angle -= 360.0f;
        }
    }
    lastAngle = angle;
    // Counted in ring radii, not units: 1.75 on a ring of 2.25 is about 3.94 units from the
    // centre.
    float distance = starter ? 1.75f : (superblack ? GameRandom::range(3.0f, 18.0f) : GameRandom::range(1.75f, 10.0f));
    float R = ringRadius();
    p.spawnAngle = angle;
    p.distance = distance;
    p.pos = onRing(distance * R, angle);
    if (superblack) {
        p.scale = {distance * 0.175f + 0.75f, distance * 0.175f + 0.75f, 1.0f};
    } else {
        float s = GameRandom::range(0.5f, 1.25f);
        p.scale = {s, s, 1.0f};
    }
    engine::Vec3 outward = onRing(1.0f, angle);
    if (starter) p.velocity = outward * GameRandom::range(0.05f, 0.2f);
    else if (!superblack) p.velocity = outward * -GameRandom::range(1.0f, 3.0f);
    if (superblack && GameManager::tutorialModeOn() && firstBlackObstacle && tutorialManager != nullptr) {
        // The tutorial's black circle: where its bubble can point at it, standing still.
        firstBlackObstacle = false;
        const engine::Vec2 at = TutorialManager::getNextSpawnPoint();
        // The arguments are x first to match onRing, where 0 is up: a point at (-1, 0) gives -90,
        // which becomes 270.
        float a = std::atan2(at.x, at.y) * engine::kRadToDeg;
        if (a < 0.0f) a += 360.0f;
        p.spawnAngle = lastAngle = a;
        p.distance = std::max(1.0f, at.length() / R);
        p.pos = {at.x, at.y, 0.0f};
        p.scale = {1.25f, 1.25f, 1.0f};
        tutorialManager->blackPos = at;
        tutorialManager->blackSpawned = true;
    }
    return p;
}

SpawnParam ObstacleManager::blackShapeRecord(Type type) {
    SpawnParam p;
    p.type = type;
    p.superBlack = true;
    float angle = static_cast<float>(GameRandom::range(0, 359));
    float r = GameRandom::range(3.0f, 18.0f);
    p.spawnAngle = angle;
    p.distance = r;
    p.pos = onRing(r * ringRadius(), angle);
    float s = type == Type::TUBE ? r * 0.1f + 0.6f : r * 0.175f + 0.75f;
    p.scale = {s, s, 1.0f};
    p.angularVelocity = {0.0f, 0.0f, 0.5f};
    return p;
}

void ObstacleManager::launchSpikeWave() {
    if (GameManager::tutorialModeOn()) return;
    ++spikeWaves;
    for (int i = 0; i < 10; ++i) {
        engine::GameObject* o = getNextObstacle();
        if (o == nullptr) continue;
        Obstacle* ob = o->getComponent<Obstacle>();
        if (ob == nullptr) {
            o->setActive(false);
            continue;
        }
        ++blackCirclesActive;
        SpawnParam p;
        p.type = Type::TRIANGLE;
        p.superBlack = true;
        p.allBlack = currentLevel > 9;
        // Ten steps of 36 degrees make one full turn. The angle carries over between waves and
        // advances once an obstacle has been obtained, so a short pool leaves its gap at the end
        // of the turn, not between spikes.
        triangleAngle += 36.0f;
        p.spawnAngle = triangleAngle;
        p.pos = onRing(0.001f, triangleAngle);
        p.velocity = onRing(4.0f, triangleAngle);
        p.scale = {0.8f, 0.8f, 1.0f};
        ob->spawn(p);
    }
}

void ObstacleManager::SetObstacleInactive(engine::GameObject& obstacle) {
    Obstacle* ob = obstacle.getComponent<Obstacle>();
    // The floor at zero covers obstacles that come back after OnGameStarted has cleared the
    // counts.
    if (ob != nullptr && ob->isSuperBlack) blackCirclesActive = std::max(0, blackCirclesActive - 1);
    else whiteCirclesActive = std::max(0, whiteCirclesActive - 1);
    if (ob != nullptr) ob->active = false;
    obstacle.setActive(false);
}

void ObstacleManager::ObstacleExploded(engine::GameObject& obstacle, bool earnPoints) {
    Obstacle* ob = obstacle.getComponent<Obstacle>();
    // Read before the obstacle is handed back. The count is then lowered before any replacement is
    // asked for, since spawnNewObstacle decides by these counts.
    bool wasSuperBlack = ob != nullptr && ob->isSuperBlack;
    SetObstacleInactive(obstacle);
    int destroyed = playerComp != nullptr ? playerComp->getNumObstaclesDestroyed() : 0;
    // The added half makes a full 25 tip into the next level: 24 destroyed gives 24.5 / 25,
    // rounded up to 1, while 25 gives 25.5 / 25, rounded up to 2.
    int p = static_cast<int>(std::ceil((static_cast<float>(destroyed) + 0.5f) / POINTS_TO_NEXT_LEVEL));
    if (p > currentLevel) {
        currentLevel = p;
        if (playerComp != nullptr) playerComp->phase = p;
        triggerEvent(NewLevelReached{p});
        // Starting from 30, the limit reaches 50 after ten level changes. The smash that raises
        // the level brings no replacement.
        maxBlackObstacles = std::min(maxBlackObstacles + 2.0f, 50.0f);
        return;
    }
    if (!earnPoints || wasSuperBlack) return;
    // The tutorial holds its black obstacle back until its bubble can follow.
    if (GameManager::tutorialModeOn() && firstBlackObstacle &&
        (tutorialManager == nullptr || !tutorialManager->readyToSpawnBlackObstacle()))
        return;
    spawnNewObstacle(false, false, true);
}
