#include "game/pickups/ExplosionManager.h"

#include <algorithm>

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "game/obstacles/PoolManager.h"
#include "game/presentation/CameraLogic.h"
#include "game/presentation/ExplosionSprite.h"

void ExplosionManager::createExplosion(engine::Vec3 position, int combo, bool damage) {
    engine::Engine* e = engine::Engine::current();
    if (e == nullptr) return;
    if (engine::GameObject* fx = PoolManager::take(PoolManager::spriteExplosionPool, position))
        if (auto* es = fx->getComponent<ExplosionSprite>()) es->play(2.0f + 0.2f * static_cast<float>(combo), engine::Color::white().withAlpha(0.6f));
    if (engine::GameObject* cam = e->find("Main Camera"))
        if (auto* logic = cam->getComponent<CameraLogic>()) {
            float shake = damage ? std::clamp(0.5f * static_cast<float>(combo) + 1.0f, 1.5f, 5.0f) : 2.0f;
            logic->shakeCamera(shake, 0.925f, false);
        }
}
