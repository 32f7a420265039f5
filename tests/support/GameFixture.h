#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/core/Engine.h"
#include "game/core/Player.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/obstacles/PoolManager.h"
#include "game/scene/MyScene.h"
#include "tests/support/LogCapture.h"

// A game booted in memory (no files), stepped by hand with a chosen dt and finger.
class GameFixture : public ::testing::Test {
protected:
    void boot(bool startRun = true) { bootWith(startRun, std::nullopt); }
    // Starts a daily run at once, playing the given cached seed.
    void bootDaily(int seed) { bootWith(false, seed); }
    void bootWith(bool startClassic, std::optional<int> dailySeed) {
        engine = std::make_unique<engine::Engine>();
        if (audio != nullptr) engine->setAudio(audio);
        GameOptions options;
        options.startClassicRun = startClassic;
        options.startDailyRun = dailySeed.has_value();
        options.dailySeed = dailySeed;
        options.classicSeed = 1;  // tests replay the same run every time
        options.tutorialDone = true;  // ordinary runs; the tutorial's own tests boot without this
        bootGame(*engine, options);
        snapshot.screenSize = {540.0f, 960.0f};
        step(1.0f / 60);  // the scene's start steps run on its first frame
    }
    void step(float dt, bool touching = false) {
        snapshot.touches.clear();
        if (touching) snapshot.touches.push_back({0, {270.0f, 480.0f}});
        engine->step(dt, snapshot);
    }
    void run(float seconds, float dt, bool touching = false) {
        int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) step(dt, touching);
    }
    Player& player() { return *engine->find("Player")->getComponent<Player>(); }
    // An empty field: no obstacles now or later (motion tests that must not meet anything).
    void clearField();
    // A pooled obstacle spawned at a point as the spawners spawn one: it is growing in, with no collider yet.
    Obstacle& spawnAt(SpawnParam::ObstacleType type, bool black, engine::Vec2 at, float scale = 1.0f);
    // The same, then grown in for real: frames pass, with the ball held where it is and no new obstacles or
    // pickups spawned, until its growth ends (its collider is then on; a white one takes its size from its
    // distance).
    Obstacle& place(SpawnParam::ObstacleType type, bool black, engine::Vec2 at, float scale = 1.0f);
    // Frames pass until the obstacle has grown in, the ball held and the spawners paused as in place().
    void growIn(Obstacle& o);

    LogCapture log;  // keeps the expected warnings (events nobody listens to) off the console
    engine::AudioSystem* audio = nullptr;  // set before boot() to listen (else the engine's silent one)
    std::unique_ptr<engine::Engine> engine;
    engine::InputSnapshot snapshot;
};
