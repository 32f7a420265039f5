#pragma once

#include <array>

#include "engine/core/Component.h"
#include "game/core/GameEvents.h"
#include "game/pickups/Pickup.h"

class TutorialManager;

// The pickup spawner on "Main": in classic runs a new pickup at least every 2 seconds while fewer than 12
// are out, an earlier one after each collection; the kind comes from a shuffled rotation of all seven, with
// explosions thrown in often (never two in a row by that rule).
class PickupManager : public engine::Component {
public:
    static constexpr int MAX_POWERUPS_AVAILABLE = 12;
    static constexpr int NUM_TYPES = 7;

    static inline std::array<Pickup::EffectType, NUM_TYPES> types{};

    int nextTypeIndex = 0;
    float nextPowerupSpawn = 1.0f;
    bool readyToSpawnPowerup = true;
    float timeSinceLastPowerupSpawned = 0.0f;
    int numPowerupsAvailable = 0;
    Pickup::EffectType lastPowerupSpawned = Pickup::EffectType::None;
    bool firstPowerup = true;
    TutorialManager* tutorialManager = nullptr;

    // Pickups collected in this scene, by kind (reports).
    std::array<int, Pickup::kKinds> collected{};

    Pickup::EffectType ChooseRandomPowerup();
    void spawnNewPickup(Pickup::EffectType type);
    static void reshuffle(std::array<Pickup::EffectType, NUM_TYPES>& type);

    void awake() override;
    void start() override;
    void update() override;
    void OnPowerupCollected(const GameEventType::PowerupCollectedEvent&);
};
