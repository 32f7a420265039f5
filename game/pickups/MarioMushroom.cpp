/*
 * Drives the player's growth along half a sine wave: the phase s runs from 0 to 180 degrees, halts
 * just past 120 while pauseTime counts down, then finishes. ApplyEffect resets that state and puts
 * the spikes on, update moves the phase and writes size, collider radius and blinking to the
 * Player, and RemoveEffect restores the normal look and disables the component. update calls
 * RemoveEffect itself once the phase is complete.
 */
#include "game/pickups/MarioMushroom.h"

#include "game/core/TimeControl.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "game/core/GameEvents.h"
#include "game/core/Player.h"

namespace {
void setSpriteColor(engine::GameObject* o, engine::Color c) {
    if (o == nullptr) return;
    if (auto* sr = o->getComponent<engine::SpriteRenderer>()) sr->color = c;
}
engine::Color spriteColor(engine::GameObject* o) {
    if (o != nullptr)
        if (auto* sr = o->getComponent<engine::SpriteRenderer>()) return sr->color;
    return engine::Color::white();
}
void show(engine::GameObject* o, bool on) {
    if (o != nullptr) o->setActive(on);
}
}  // namespace

void MarioMushroom::onEnable() {
    if (player == nullptr) player = getComponent<Player>();
}

void MarioMushroom::ApplyEffect() {
    setEnabled(true);
    if (player == nullptr) player = getComponent<Player>();
    if (player == nullptr) return;
    scale = 0.0f;
    s = 0.0f;
    willExpireSoon = false;
    swapTime = 0.0f;
    alpha = 1.0f;
    pauseTime = TIME_BEFORE_SHRINK;
    show(player->playerOutline, false);
    show(player->HandsAndFeet, true);
    show(player->spikes, true);
    player->shieldEnabled = true;
    player->mushroomActive = true;
    setSpriteColor(player->spikes, engine::Color::white());
    // The outline keeps its own colour and only gets its alpha back, which an earlier run may have
    // left at 0 in mid-blink.
    setSpriteColor(player->spikesOutline, spriteColor(player->spikesOutline).withAlpha(1.0f));
    if (player->trail != nullptr) {
        player->trail->startWidth = 1.0f;
        player->trail->endWidth = 0.0f;
        player->trail->time = 0.5f;
    }
    triggerEvent(GameEventType::InvincibilityChanged{true});
}

void MarioMushroom::update() {
    // Like every effect's clock: a paused game holds it, and the mushroom resumes where it was.
    if (player == nullptr || TimeControl::paused()) return;
    const float dt = time().deltaTime;
    // The peak is 2.85 at s = 90; during the hold, at about 120 degrees, the size is 1 + 1.85 *
    // 0.866, or about 2.6.
    scale = 1.0f + 1.85f * std::sin(s * engine::kDegToRad);
    if (pauseTime < 1.5f) {
        // Raised once per run, when less than 1.5 s of the hold is left; the flag keeps it from
        // repeating every frame.
        if (!willExpireSoon) {
            willExpireSoon = true;
            triggerEvent(GameEventType::InvincibilityChanged{false});
        }
        swapTime -= dt;
        if (swapTime < 0.0f) {
            swapTime = 0.1f;
            alpha = alpha == 1.0f ? 0.0f : 1.0f;
        }
        if (pauseTime > 0.0f) {
            setSpriteColor(player->spikes, {1.0f, 1.0f, 1.0f, alpha});
            setSpriteColor(player->spikesOutline, spriteColor(player->spikesOutline).withAlpha(alpha));
        } else if (player->spikes != nullptr && player->spikes->activeSelf()) {
            show(player->spikes, false);
            show(player->playerOutline, true);
        }
    }
    // Growing to 120 degrees takes about 0.6 s at 198 degrees a second, and the last 60 degrees
    // take about 0.5 s at 120. Both follow game time, but the hold counts real time, so slow
    // motion does not lengthen it.
    if (s > 120.0f && pauseTime > 0.0f) pauseTime -= time().unscaledDeltaTime;
    else s += (pauseTime > 0.0f ? 3.3f : 2.0f) * dt * 60.0f;
    player->targetScale2 = scale;
    if (auto* c = player->playerCollider) {
        if (s < 170.0f) c->setRadius(0.6f);
        else c->setRadius(static_cast<double>(c->radius) > 0.6 ? 0.5f : 0.6f);
    }
    if (s >= 180.0f) {
        s = 180.0f;
        RemoveEffect();
    }
}

void MarioMushroom::RemoveEffect() {
    if (player == nullptr) player = getComponent<Player>();
    if (player != nullptr) {
        show(player->playerOutline, true);
        show(player->HandsAndFeet, false);
        show(player->spikes, false);
        player->mushroomActive = false;
        player->targetScale2 = 1.0f;
        if (player->playerCollider != nullptr && player->playerCollider->radius > 0.5f)
            player->playerCollider->setRadius(0.5f);
        if (player->trail != nullptr) {
            player->trail->startWidth = 0.5f;
            player->trail->endWidth = 0.0f;
            player->trail->time = 0.25f;
        }
    }
    setEnabled(false);
}
