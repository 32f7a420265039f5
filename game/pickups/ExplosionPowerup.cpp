/*
 * Answers the pickup with a fan of spikes, a damaging explosion, a flash of light and a short
 * motion blur. ApplyEffect() sets all of it off at once at the player's position; afterwards
 * update() only has the blur to time. The spikes come from their pool and fly on by themselves.
 */
#include "game/pickups/ExplosionPowerup.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/core/TimeControl.h"
#include "game/obstacles/PoolManager.h"
#include "game/obstacles/Spike.h"
#include "game/pickups/ExplosionManager.h"
#include "game/presentation/LightExplosion.h"
#include "game/presentation/MotionBlur.h"

void ExplosionPowerup::bind() {
    if (player == nullptr)
        if (engine::GameObject* p = engine().find("Player")) player = p->getComponent<Player>();
    if (blur == nullptr)
        if (engine::GameObject* c = engine().find("Main Camera")) blur = c->getComponent<MotionBlur>();
}

void ExplosionPowerup::onEnable() { bind(); }

void ExplosionPowerup::ApplyEffect() {
    // update() must run for the blur to be switched off again.
    setEnabled(true);
    bind();
    if (blur != nullptr && GameManager::useMotionBlur()) blur->setEnabled(true);
    timeSinceExplosion = 0.0f;
    spawnSpikes();
    // Without a player the explosion still happens, at the pickup itself, but spawnSpikes() throws
    // nothing.
    engine::Vec3 at = player != nullptr ? player->transform().position() : transform().position();
    ExplosionManager::createExplosion(at, 15, true, false);
    if (engine::GameObject* light = PoolManager::take(PoolManager::lightPool, at))
        if (auto* l = light->getComponent<LightExplosion>()) l->play();
}

void ExplosionPowerup::spawnSpikes() {
    if (player == nullptr) return;
    engine::Vec3 at = player->transform().position();
    // Points from the player to the origin, the middle of the fan's reference frame: -90 degrees
    // is square to it, and the fifth spike, at -90 + 4 * 22.5 = 0, flies straight inwards.
    engine::Vec2 inward = (at.xy() * -1.0f).normalized();
    float d = -90.0f;
    bool placed = false;
    for (int i = 0; i < NUM_SPIKES; ++i) {
        engine::GameObject* o = PoolManager::take(PoolManager::spikePool, at);
        if (o == nullptr) continue;
        Spike* spike = o->getComponent<Spike>();
        if (spike == nullptr) {
            // The object was already taken, so it is deactivated instead of being left active and
            // unused.
            o->setActive(false);
            continue;
        }
        spike->init(at, engine::rotate(inward, d), d);
        // Advances only after a spike is launched, so a failed take leaves no gap in the fan.
        d += 22.5f;
        placed = true;
    }
    // The player's frame counter restarts only if at least one spike really flew.
    if (placed) {
        engine::log::info("ExplosionPowerup", "setting frames since explosion = 0");
        Player::framesSinceExplosion = 0;
    }
}

void ExplosionPowerup::update() {
    // The blur is timed in real time so that slow motion does not stretch it, and the clock stands
    // still during a pause.
    if (blur == nullptr || !blur->enabled() || timeSinceExplosion >= BLUR_TIME || TimeControl::paused()) return;
    timeSinceExplosion += time().unscaledDeltaTime;
    if (timeSinceExplosion >= BLUR_TIME) blur->setEnabled(false);
}
