/*
 * Raises the player's jump multiplier for a short spell and keeps a particle system on the player
 * meanwhile. ApplyEffect sets megaJumping, update works only while that flag is set, and
 * RemoveEffect clears it. bind looks up the player and particles on demand, so the other methods
 * do not rely on onEnable having run.
 */
#include "game/pickups/MegaJump.h"

#include "engine/core/Engine.h"
#include "game/core/Player.h"
#include "game/core/TimeControl.h"
#include "game/pickups/Blast.h"

void MegaJump::bind() {
    if (player == nullptr) player = getComponent<Player>();
    if (particles == nullptr)
        if (engine::GameObject* o = engine().findIncludingInactive("MegaJumpParticles"))
            particles = o->getComponent<engine::ParticleSystem>();
}

void MegaJump::onEnable() { bind(); }

void MegaJump::ApplyEffect() {
    setEnabled(true);
    bind();
    if (player == nullptr) return;
    player->jumpMultiplier = JUMP_MULTIPLIER;
    timeLeft = 0.33f;
    player->megaJumping = true;
    if (particles != nullptr) {
        particles->transform().setPosition(player->transform().position());
        particles->play();
    }
    player->yScaleTest = 0.75f;
    // A running Blast is ended here, and droppedFromBlast is set only in that case.
    if (auto* blast = getComponent<Blast>(); blast != nullptr && blast->enabled()) {
        blast->RemoveEffect();
        player->droppedFromBlast = true;
    }
}

void MegaJump::update() {
    if (player == nullptr || !player->megaJumping) return;
    if (particles != nullptr) particles->transform().setPosition(player->transform().position());
    if (TimeControl::paused()) return;
    if (timeLeft > 0.0f) timeLeft -= time().unscaledDeltaTime;
    // Both conditions are needed: the timer stops a jumpVel that is still zero or less just after
    // the pickup from ending the effect at once.
    if (timeLeft <= 0.0f && player->jumpVel <= 0.0f) RemoveEffect();
}

void MegaJump::RemoveEffect() {
    bind();
    if (player != nullptr) {
        player->jumpMultiplier = 1.0f;
        player->megaJumping = false;
    }
    if (particles != nullptr) particles->stop();
}
