/*
 * Decides when a pickup appears and which kind is asked for. update runs two game-time clocks and,
 * when one allows it, passes the choice of ChooseRandomPowerup to spawnNewPickup, which takes an
 * object from the pool and lets Pickup::setType place it. OnPowerupCollected closes the loop by
 * lowering the count of pickups that are out and allowing another spawn.
 */
#include "game/pickups/PickupManager.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/core/GameManager.h"
#include "game/core/GameRandom.h"
#include "game/core/TimeControl.h"
#include "game/obstacles/PoolManager.h"
#include "game/tutorial/TutorialManager.h"

using namespace GameEventType;
using EffectType = Pickup::EffectType;

void PickupManager::awake() {
    // A freshly loaded scene plays at normal speed, whatever the last one was doing when it was left.
    TimeControl::reset();
}

void PickupManager::start() {
    firstPowerup = true;
    tutorialManager = TutorialManager::find(engine());
    bus().subscribe<PowerupCollectedEvent>([this](const auto& e) { OnPowerupCollected(e); }, weakLife());
    // The array is static and outlives a scene, so it is refilled with one of each kind before
    // shuffling.
    for (int i = 0; i < NUM_TYPES; ++i) types[static_cast<std::size_t>(i)] = static_cast<EffectType>(i);
    reshuffle(types);
}

void PickupManager::reshuffle(std::array<EffectType, NUM_TYPES>& type) {
    for (int i = 0; i < NUM_TYPES; ++i) {
        // Drawing from i onwards, i included, leaves settled slots alone and lets an entry stay in
        // place.
        int j = GameRandom::range(i, NUM_TYPES - 1);
        std::swap(type[static_cast<std::size_t>(i)], type[static_cast<std::size_t>(j)]);
    }
}

void PickupManager::update() {
    if (GameManager::playingDaily || GameManager::inMainMenu()) return;
    // The tutorial lets its first power-up come once its second bubble has been read.
    if (GameManager::tutorialModeOn() && (tutorialManager == nullptr || !tutorialManager->readyToSpawnPoewerup()))
        return;
    const float dt = time().deltaTime;
    timeSinceLastPowerupSpawned += dt;
    if (nextPowerupSpawn > 0.0f) nextPowerupSpawn -= dt;
    // With 12 out this branch is closed. A collection brings the count to 11, and if 2 s have
    // already passed the next update spawns at once, dropping the remaining wait.
    if (timeSinceLastPowerupSpawned > 2.0f && numPowerupsAvailable <= MAX_POWERUPS_AVAILABLE - 1) {
        readyToSpawnPowerup = true;
        nextPowerupSpawn = 0.0f;
    } else if (nextPowerupSpawn > 0.0f) {
        return;
    }
    if (!readyToSpawnPowerup) return;
    spawnNewPickup(ChooseRandomPowerup());
    readyToSpawnPowerup = false;
    nextPowerupSpawn = GameRandom::range(1.0f, 3.0f);
    timeSinceLastPowerupSpawned = 0.0f;
}

EffectType PickupManager::ChooseRandomPowerup() {
    int r = GameRandom::range(0, 99);
    // Draws of 61 to 99 give an explosion, 39 in 100, without advancing the rotation. The rotation
    // holds an explosion of its own, which may still follow one from here.
    if (r > 60 && lastPowerupSpawned != EffectType::Explosion) return EffectType::Explosion;
    EffectType t = types[static_cast<std::size_t>(nextTypeIndex)];
    nextTypeIndex = (nextTypeIndex + 1) % NUM_TYPES;
    return t;
}

void PickupManager::spawnNewPickup(EffectType type) {
    engine::GameObject* o = PoolManager::take(PoolManager::pickupPool, transform().position());
    if (o == nullptr) return;
    // Remembers the kind asked for; the tutorial's star below and the distance rules in setType
    // can still change what appears.
    lastPowerupSpawned = type;
    if (type == EffectType::None) {
        engine::log::error("PickupManager", "Attempting to spawn a Pickup of type None.");
        o->setActive(false);
        return;
    }
    ++numPowerupsAvailable;
    bool nextToPlayer = false;
    if (GameManager::tutorialModeOn() && firstPowerup) {
        firstPowerup = false;
        if (tutorialManager != nullptr) tutorialManager->powerupSpawned = true;
        type = EffectType::Star;
        nextToPlayer = true;
    }
    if (auto* p = o->getComponent<Pickup>()) p->setType(type, false, nextToPlayer, -1.0f, -1.0f);
}

void PickupManager::OnPowerupCollected(const PowerupCollectedEvent& e) {
    --numPowerupsAvailable;
    readyToSpawnPowerup = true;
    nextPowerupSpawn += GameRandom::range(1.0f, 3.0f);
    int k = static_cast<int>(e.type);
    // The bounds check keeps None, whose value is 7, out of the seven counters.
    if (k >= 0 && k < Pickup::kKinds) ++collected[static_cast<std::size_t>(k)];
}
