/*
 * Drives an engine the caller has already set up through fixed ticks of 1/60 s, grouped into
 * display frames, then turns the outcome into a JSON report. The caller's callback fills the input
 * just before each tick, and the loop ends at the tick limit, the end of the run, the end of the
 * input or the CPU cap. The report is read from the engine's live objects, so it has to be built
 * before the engine goes. Player, spawner and collider fields are left out when their object is
 * not found.
 */
#include "SimRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/core/Engine.h"
#include "game/core/Player.h"
#include "game/daily/DailyChallengeLevel.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/obstacles/PoolManager.h"
#include "game/pickups/PickupManager.h"
#include "game/replay/ReplayPlayback.h"
#include "game/replay/RunRecorder.h"
#include "game/tools/ColliderWatch.h"

SimRunResult runSimulation(engine::Engine& engine, const SimRunOptions& o, const TickInput& input) {
    SimRunResult result;
    engine::InputSnapshot snapshot;
    snapshot.screenSize = {540.0f, 960.0f};
    const auto wallStart = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    const double tick = 1.0 / 60.0;
    long long ticks = 0;
    long long displayFrames = 0;
    ColliderWatch* watch = nullptr;
    int peakDaily = 0;
    bool inputLeft = true;
    const auto over = [&] { return ReplayPlayback::runOver(engine); };
    while (ticks < o.maxTicks && inputLeft && !over() && !result.cpuExceeded) {
        // The ticks due by the end of this display frame (a hair of slack for a --dt written with few digits).
        ++displayFrames;
        // Counted from the total of display frames, so rounding does not build up from frame to
        // frame. At 144 frames a second the first two frames give 0.42 and 0.83, so no tick, and
        // the third gives 1.25, so one tick. At 0.25 s a frame runs 15. A --dt of 0.01666666 gives
        // 0.9999996, which the slack lifts to a full tick.
        const long long due = std::min(
            o.maxTicks, static_cast<long long>(std::floor(static_cast<double>(displayFrames) * o.displayDt * 60.0 + 1e-6)));
        while (ticks < due && !over()) {
            // Looked for before each tick until a Player exists, then attached once; the pointer
            // is read again for the report.
            if (watch == nullptr)
                if (engine::GameObject* p = engine.find("Player")) watch = &p->addComponent<ColliderWatch>();
            // Asked before the step, so a tick without input is neither run nor counted.
            if (!input(engine, snapshot, ticks)) {
                inputLeft = false;
                break;
            }
            engine.step(static_cast<float>(tick), snapshot);
            if (o.daily && PoolManager::obstaclePool) peakDaily = std::max(peakDaily, PoolManager::obstaclePool->activeCount());
            ++ticks;
            // The clock is read once in 256 ticks, first after tick 256 (about 4.3 s of game
            // time), so a run can overshoot its cap by up to that many ticks.
            if (o.cpuSeconds > 0.0 && (ticks & 255) == 0 &&
                static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC > o.cpuSeconds) {
                result.cpuExceeded = true;
                break;
            }
        }
    }
    result.ticks = ticks;
    // Asked again because the last tick may have ended the run; a run can therefore be both over
    // and past its CPU cap.
    result.runOver = over();
    // Taken by the scene's recorder at the moment the run ended, as the recorded run's was.
    if (result.runOver)
        if (RunRecorder* recorder = RunRecorder::of(engine)) result.endDigest = recorder->replay().endDigest;
    const double simTime = static_cast<double>(ticks) * tick;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    Player* player = nullptr;
    if (engine::GameObject* p = engine.find("Player")) player = p->getComponent<Player>();
    nlohmann::json& out = result.report;
    out["frames"] = ticks;
    out["runOver"] = result.runOver;  // the final death, after any second chance
    out["simSeconds"] = simTime;
    if (o.timing) {
        out["wallSeconds"] = wall;
        out["speedup"] = wall > 0 ? simTime / wall : 0.0;
    }
    if (player != nullptr) {
        result.score = player->getScore();
        out["player"] = {{"angle", player->playerAngle}, {"height", player->jumpModifier}, {"alive", !player->isDead()}};
        out["loops"] = player->loopsCompleted;
        out["score"] = player->getScore();
        out["scoreMultiplier"] = player->getScoreMultiplier();
        out["runSeconds"] = player->runPlayTime;
        out["deathCause"] = player->isDead() ? nlohmann::json(player->deathCause) : nlohmann::json(nullptr);
        out["phase"] = player->phase;
        out["obstaclesDestroyed"] = player->getNumObstaclesDestroyed();
    }
    if (engine::GameObject* main = engine.find("Main"))
        if (auto* spawner = main->getComponent<ObstacleManager>()) {
            // Both are peaks: a daily run uses the pool's highest count sampled after each tick, a
            // classic run the one its spawner kept.
            out["activeObstacles"] = o.daily ? peakDaily : spawner->peakActive;
            out["spikeWaves"] = spawner->spikeWaves;
        }
    if (watch != nullptr) {
        out["maxObstacleColliders"] = watch->maxObstacleColliders;
        out["obstacleContacts"] = {{"count", watch->contacts},
                                   {"throughOtherShape", watch->staleContacts},
                                   {"beyondShape", watch->contactsBeyondShape},
                                   {"maxExcess", watch->maxContactExcess}};
    }
    // Starts as an object, so without a PickupManager the report holds {} and not null.
    nlohmann::json collected = nlohmann::json::object();
    if (engine::GameObject* main = engine.find("Main"))
        if (auto* pickups = main->getComponent<PickupManager>())
            for (int k = 0; k < Pickup::kKinds; ++k)
                collected[Pickup::name(static_cast<Pickup::EffectType>(k))] = pickups->collected[static_cast<std::size_t>(k)];
    out["powerupsCollected"] = collected;
    out["seed"] = o.seed;
    if (o.daily) out["dailySeed"] = DailyChallengeLevel::getCurrentSeed();
    nlohmann::json events = nlohmann::json::object();
    for (const auto& [name, count] : engine.eventCounts()) {
        // The prefix is 15 characters long; rfind from position 0 matches it only at the start of
        // the name.
        std::string shortName = name.rfind("GameEventType::", 0) == 0 ? name.substr(15) : name;
        events[shortName] = count;
    }
    out["events"] = events;
    return result;
}
