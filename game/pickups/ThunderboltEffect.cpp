/*
 * Switches the boost on by writing to the Player beside it and counts it down, using the
 * component's own enabled state as the running flag: ApplyEffect enables it, update runs while it
 * is on, and RemoveEffect undoes the changes and disables it.
 */
#include "game/pickups/ThunderboltEffect.h"

#include "engine/core/Engine.h"
#include "game/core/Player.h"

void ThunderboltEffect::onEnable() {
    if (player == nullptr) player = getComponent<Player>();
}

void ThunderboltEffect::ApplyEffect() {
    setEnabled(true);
    if (player == nullptr) player = getComponent<Player>();
    if (player == nullptr) return;
    player->thunderbolt = 1.75f;
    // Assigned, not added: applying the boost again with 2 seconds left restarts the count at 6,
    // not 8.
    timeLeft = 6.0f;
    if (player->trail != nullptr) player->trail->time = 0.5f;
    if (player->outlineSpinner != nullptr) player->outlineSpinner->setActive(true);
}

void ThunderboltEffect::update() {
    if (player != nullptr && player->outlineSpinner != nullptr) {
        engine::Transform& spin = player->outlineSpinner->transform();
        spin.setLocalRotation(spin.localRotation() - 360.0f * time().deltaTime);
    }
    timeLeft -= time().deltaTime;
    if (timeLeft < 0.0f) RemoveEffect();
}

void ThunderboltEffect::RemoveEffect() {
    if (player == nullptr) player = getComponent<Player>();
    if (player != nullptr) {
        player->normalizeTrail();
        player->thunderbolt = 1.0f;
        if (player->outlineSpinner != nullptr) player->outlineSpinner->setActive(false);
    }
    setEnabled(false);
}
