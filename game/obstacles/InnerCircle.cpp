/*
 * Drives three visuals at the centre of the ring, which work independently and are steered by
 * events on the bus. The inner circle turns and shows the loop multiplier, the red overlay pulses
 * ahead of a spike wave, and the pattern fades in and out with invincibility. The handlers mostly
 * set state, and each update turns that state into rotation or colour. The two overlays switch
 * their renderer off once fully faded, which also makes their update return early.
 */
#include "game/obstacles/InnerCircle.h"

#include <cmath>

#include <spdlog/fmt/fmt.h>

#include "engine/core/Engine.h"
#include "game/core/GameManager.h"
#include "game/core/GameRandom.h"
#include "game/core/Player.h"
#include "game/core/SpriteManager.h"

using namespace GameEventType;

// Inner circle -------------------------------------------------------------------------------------------------

void InnerCircleLogic::start() {
    if (engine::GameObject* o = engine().find("Player")) player = o->getComponent<Player>();
    auto life = weakLife();
    bus().subscribe<CollectedCoin>([this](const auto& e) { OnCollectedCoin(e); }, life);
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, life);
    bus().subscribe<CompletedLoopEvent>([this](const auto& e) { OnCompletedLoop(e); }, life);
    // Daily runs show the spiked sprite at about three times the size, and the label handlers
    // below leave the multiplier text alone.
    if (GameManager::playingDaily) {
        if (auto* sr = getComponent<engine::SpriteRenderer>())
            if (SpriteManager* sm = SpriteManager::Instance()) sr->sprite = sm->SpikedCenterLarge;
        transform().setLocalScale(transform().localScale() * 3.1125f);
    }
}

void InnerCircleLogic::update() {
    // Sixty degrees a second, so a full turn takes six seconds of game time.
    transform().setLocalRotation(transform().localRotation() - 60.0f * time().deltaTime);
    // The label stays upright while the circle turns.
    if (multiplierText != nullptr) multiplierText->transform().setRotation(0.0f);
}

void InnerCircleLogic::OnGameStarted(const GameStartedEvent&) {
    if (!GameManager::playingDaily && multiplierText != nullptr) {
        multiplierText->gameObject().setActive(true);
        multiplierText->text = "x1";
    }
}

void InnerCircleLogic::OnCompletedLoop(const CompletedLoopEvent& e) {
    if (!GameManager::playingDaily && multiplierText != nullptr) multiplierText->text = fmt::format("x{}", e.scoreMultiplier);
}

void InnerCircleLogic::OnCollectedCoin(const CollectedCoin&) { transform().setLocalScale({0.001f, 0.001f, 1.0f}); }

// Spike-wave warning ---------------------------------------------------------------------------------------------

void InnerCircleRedLogic::start() {
    if (sprite == nullptr) sprite = getComponent<engine::SpriteRenderer>();
    bus().subscribe<SpawnSpikesAlert>([this](const auto& e) { OnSpawnSpikesAlert(e); }, weakLife());
    if (sprite != nullptr) sprite->setEnabled(false);
}

void InnerCircleRedLogic::OnSpawnSpikesAlert(const SpawnSpikesAlert& e) {
    alpha = 0.0f;
    a = 0.0f;
    // The pulse runs on for three quarters of a second past the spawn: a warning of 2 s pulses for
    // 2.75 s.
    timeLeft = e.timeUntilSpawn + 0.75f;
    if (sprite != nullptr) sprite->setEnabled(true);
}

void InnerCircleRedLogic::update() {
    if (sprite == nullptr || !sprite->enabled()) return;
    // Takes over the circle's rotation so that the overlay stays lined up with it.
    if (InnerCircle != nullptr) transform().setRotation(InnerCircle->transform().rotation());
    const float dt = time().deltaTime;
    timeLeft -= dt;
    if (timeLeft > 0.0f) {
        // Maps the sine from -1..1 to 0..1. A fresh alert has a at 0 and so starts at half
        // opacity.
        alpha = (std::sin(a) + 1.0f) / 2.0f;
        a += 10.0f * dt;
        if (a > 360.0f) a -= 360.0f;
    } else {
        // Once the time is up, the overlay loses a tenth per update, so it is gone after about ten
        // updates.
        alpha = std::max(0.0f, alpha - 0.1f);
    }
    sprite->color = engine::Color::white().withAlpha(alpha);
    // The clamp above lands on exactly 0, which is what makes this equality test dependable.
    if (timeLeft < 0.0f && alpha == 0.0f) sprite->setEnabled(false);
}

// Invincibility pattern --------------------------------------------------------------------------------------------

void PatternLogic::start() {
    if (meshRenderer == nullptr) meshRenderer = getComponent<engine::SpriteRenderer>();
    auto life = weakLife();
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, life);
    bus().subscribe<InvincibilityChanged>([this](const auto& e) { OnInvincibilityChanged(e); }, life);
    // Shuffles the patterns in place: each position swaps with one drawn from itself onward, so
    // positions already settled are not touched again. With an empty or single-entry list the loop
    // does not run.
    for (std::size_t i = 0; i + 1 < patterns.size(); ++i) {
        int j = GameRandom::range(static_cast<int>(i), static_cast<int>(patterns.size()) - 1);
        std::swap(patterns[i], patterns[static_cast<std::size_t>(j)]);
    }
    patternIndex = 0;
    use(MainMenuPattern);
    alpha = 0.0f;
    if (meshRenderer != nullptr) {
        meshRenderer->color = current_.withAlpha(0.0f);
        meshRenderer->setEnabled(false);
    }
}

void PatternLogic::use(engine::Color pattern) { current_ = pattern; }

void PatternLogic::OnGameStarted(const GameStartedEvent&) {
    if (!patterns.empty()) use(patterns[static_cast<std::size_t>(patternIndex)]);
}

void PatternLogic::OnInvincibilityChanged(const InvincibilityChanged& e) {
    if (e.isInvincible) {
        if (meshRenderer != nullptr) meshRenderer->setEnabled(true);
        // Moves to the next pattern only when invincibility begins; a repeated notice while it
        // lasts keeps the current one. With four patterns, index 3 is followed by 0. The empty
        // check also guards the modulo against zero.
        if (!playerInvincible && !patterns.empty()) {
            patternIndex = (patternIndex + 1) % static_cast<int>(patterns.size());
            use(patterns[static_cast<std::size_t>(patternIndex)]);
        }
        playerInvincible = true;
    } else {
        playerInvincible = false;
    }
}

void PatternLogic::update() {
    if (meshRenderer == nullptr || !meshRenderer->enabled()) return;
    const float dt = time().deltaTime;
    if (playerInvincible) {
        // Fading in to 0.15 takes half a second and fading out 1.5 s. Either starts from the
        // current alpha, so invincibility regained during a fade-out does not jump in opacity.
        alpha = std::min(normal_alpha, alpha + 0.3f * dt);
    } else {
        alpha = std::max(0.0f, alpha - 0.1f * dt);
        if (alpha == 0.0f) meshRenderer->setEnabled(false);
    }
    meshRenderer->color = current_.withAlpha(alpha);
}
