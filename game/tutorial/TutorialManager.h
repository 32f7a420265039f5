#pragma once

#include <array>

#include "engine/core/Component.h"
#include "engine/core/Lifetime.h"
#include "engine/core/Math.h"

class Player;

// The guided first run, on "Main": while the game manager's tutorial mode is on it freezes the game to show
// a pointing finger that asks for a hold, then three speech bubbles in turn. The classic spawner and the
// pickup spawner hold back the run's first black obstacle and first power-up until this asks for them, and
// place them where getNextSpawnPoint() says, so that the second and third bubbles can point at them. After
// the third bubble the tutorial is finished for good (GameManager::tutorialFinished()).
class TutorialManager : public engine::Component {
public:
    static constexpr int MAX_BUBBLES = 3;

    // Scene objects ----------------------------------------------------------------------------------------
    engine::GameObject* fingerIcon = nullptr;
    // The bubbles in order; each carries a SpeechBubble, a DialogAnimation and an AnimatedScaleButton, with
    // its text label among its children.
    std::array<engine::GameObject*, MAX_BUBBLES> bubble{};

    // State ------------------------------------------------------------------------------------------------
    float timeUntilNextBubble = 2.0f;
    int nextBubbleIndex = 0;
    bool hasShownFinger = false;
    int minAngleFinger = 45;
    bool blackSpawned = false;
    float timeSinceBlackSpawned = 0.0f;
    bool powerupSpawned = false;
    float timeSincePowerupSpawned = 0.0f;
    engine::Vec2 blackPos{};
    engine::Vec2 powerupPos{};

    static inline engine::WeakRef<Player> player;
    static inline engine::Vec2 lastSpawnPoint{};

    // Asked by the spawners ---------------------------------------------------------------------------------
    // The classic spawner may place the tutorial's black obstacle (the first bubble has been shown).
    bool readyToSpawnBlackObstacle() const;
    // The pickup spawner may place the tutorial's power-up (the second bubble has been shown).
    bool readyToSpawnPoewerup() const;
    // A point in the ring's plane near the middle of the view, clear of the ring's centre and of the player.
    static engine::Vec2 getNextSpawnPoint();
    static bool playerOnRight();

    // The tutorial of the running scene ("Main"), or nullptr.
    static TutorialManager* find(engine::Engine& engine);

    bool fingerShown() const;

    void start() override;
    void update() override;

private:
    void updateFinger(Player& p, bool input);
    void updateBubbles(Player& p);
    bool bubbleReady(const Player& p) const;
    void showBubble(Player& p);
    void showFinger(bool on);
};
