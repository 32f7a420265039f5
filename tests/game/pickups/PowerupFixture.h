#pragma once

#include <cmath>

#include "game/core/TimeControl.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/ObstacleShapes.h"
#include "game/pickups/Pickup.h"
#include "game/pickups/PickupManager.h"
#include "game/services/Reports.h"
#include "tests/support/GameFixture.h"

// A classic run on an empty field with the spawners off: the tests place the pickups and obstacles they
// need and keep the ball flying, so that only what a test does can end a power-up.
class PowerupFixture : public GameFixture {
protected:
    void SetUp() override {
        Reports::reset();
        boot();
        clearField();
        spawner().setEnabled(false);
        for (engine::GameObject* o : PoolManager::pickupPool->all()) o->setActive(false);
    }
    PickupManager& spawner() { return *engine->find("Main")->getComponent<PickupManager>(); }

    // Steps while holding the ball at least `height` above the ring.
    void fly(float seconds, float dt = 1.0f / 60, float height = 8.0f) {
        for (int i = 0; i < static_cast<int>(seconds / dt + 0.5f); ++i) {
            Player& p = player();
            if (!p.isDead() && p.jumpModifier < height) p.jumpModifier = height;
            step(dt);
        }
    }
    // A ready pickup of the kind put on the ball; the next physics step collects it.
    Pickup& pickupOnBall(Pickup::EffectType kind) {
        engine::GameObject* o = PoolManager::pickupPool->tryGetNextObject({}, 0.0f);
        EXPECT_NE(o, nullptr);
        Pickup& pk = *o->getComponent<Pickup>();
        pk.setType(kind, false, true, -1.0f, -1.0f);
        pk.alpha = 1.0f;
        o->transform().setPosition(player().transform().position());
        return pk;
    }
    void collect(Pickup::EffectType kind) {
        pickupOnBall(kind);
        fly(2.0f / 60);
    }
    engine::Vec2 ball() { return player().transform().position().xy(); }
};
