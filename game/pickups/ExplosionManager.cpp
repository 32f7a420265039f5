/*
 * Builds an explosion from a pooled sprite, a camera shake and a particle burst, all scaled by the
 * combo, and optionally explodes nearby super-black obstacles. createExplosion is static and
 * reaches the scene through two weak references; the delayed second burst is left to the component
 * on the particle object, whose update counts it down.
 */
#include "game/pickups/ExplosionManager.h"

#include "engine/core/Scratch.h"

#include <algorithm>

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/PoolManager.h"
#include "game/presentation/CameraLogic.h"
#include "game/presentation/ExplosionSprite.h"

// Looks up only references that are empty, so objects replaced by a scene change are found again
// at the next explosion.
void ExplosionManager::findPeers(engine::Engine& e) {
    if (!p)
        if (engine::GameObject* o = e.findIncludingInactive("Explosion")) p = o->weak();
    if (!cam)
        if (engine::GameObject* o = e.find("Main Camera")) cam = o->weak();
}

void ExplosionManager::awake() {
    p = gameObject().weak();
    // Its bursts grow in play (50, then 75 more): room for two explosions' worth up front.
    if (auto* ps = getComponent<engine::ParticleSystem>()) ps->reserve(256);
    engine::Scratch<Obstacle*> warm;  // the victims' list, ready before the first explosion
}

void ExplosionManager::start() {
    player = engine().find("Player");
    findPeers(engine());
    bus().subscribe<GameEventType::CollectedCoin>([this](const auto& e) { OnCollectedCoin(e); }, weakLife());
}

void ExplosionManager::OnCollectedCoin(const GameEventType::CollectedCoin&) {
    // Combo 10 without damage gives a sprite scale of 4, a shake of 2 and both particle bursts,
    // and harms no obstacle.
    if (player != nullptr) createExplosion(player->transform().position(), 10, false, false);
}

void ExplosionManager::createExplosion(engine::Vec3 pos, int combo, bool doDamage, bool /*blackExplosion*/) {
    engine::Engine* e = engine::Engine::current();
    if (e == nullptr) return;
    findPeers(*e);
    const int c = std::min(combo, 10);
    const float cf = static_cast<float>(c);

    if (engine::GameObject* fx = PoolManager::take(PoolManager::spriteExplosionPool, pos))
        if (auto* es = fx->getComponent<ExplosionSprite>())
            {
            es->setScale(2.0f + 0.2f * cf);
            es->setColor(engine::Color::white().withAlpha(0.6f));
        }
    if (cam)
        if (auto* logic = cam->getComponent<CameraLogic>()) {
            // Combo 1 gives 1.5, combo 4 gives 3, and combo 8 or more stays at 5.
            float shake = doDamage ? std::clamp(0.5f * cf + 1.0f, 1.5f, 5.0f) : 2.0f;
            logic->shakeCamera(shake, 0.925f, false);
        }
    if (p) {
        p->transform().setPosition(pos);
        if (auto* ps = p->getComponent<engine::ParticleSystem>()) {
            ps->settings.shapeRadius = 0.01f;
            ps->settings.burstCount = c >= 6 ? 50 : 0;
            // The burst's speed limit damps harder for small explosions; here that is drag.
            ps->settings.drag = (0.33f - 0.025f * cf) * 12.0f;
            ps->settings.lifetime = 0.3f + 0.08f * cf;
            ps->play();
        }
        // The countdown lives on the component, as this function has no instance. A small
        // explosion writes -1 and so cancels a second burst still pending from an earlier one.
        if (auto* self = p->getComponent<ExplosionManager>()) {
            self->secondBurstIn_ = c >= 6 ? 0.15f : -1.0f;
            self->secondBurstCount_ = 75;
        }
    }
    if (!doDamage || !PoolManager::obstaclePool) return;
    // Exploding changes the pool's activity, so the victims are chosen first.
    engine::Scratch<Obstacle*> hitList;
    std::vector<Obstacle*>& hit = *hitList;
    for (engine::GameObject* o : PoolManager::obstaclePool->all()) {
        if (!o->activeInHierarchy() || o->tag() != "Obstacle") continue;
        Obstacle* ob = o->getComponent<Obstacle>();
        // Other obstacles survive even inside the radius, which is measured in the plane and
        // ignores depth.
        if (ob == nullptr || !ob->isSuperBlack) continue;
        if (engine::distance(o->transform().position().xy(), pos.xy()) < DAMAGE_RADIUS) hit.push_back(ob);
    }
    for (Obstacle* ob : hit) ob->Explode(true);
}

// A negative countdown means idle; it is put back to -1 before emitting, so each big explosion
// emits its second burst once.
void ExplosionManager::update() {
    if (secondBurstIn_ < 0.0f) return;
    secondBurstIn_ -= time().deltaTime;
    if (secondBurstIn_ > 0.0f) return;
    secondBurstIn_ = -1.0f;
    if (auto* ps = getComponent<engine::ParticleSystem>()) ps->emit(secondBurstCount_);
}
