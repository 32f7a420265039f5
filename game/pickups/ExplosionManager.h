#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/core/GameEvents.h"

namespace engine {
class ParticleSystem;
}

// Explosions at a point: the burst the player sees, the camera shake, and (for damaging ones) the
// destruction of the black obstacles near it. The component sits on "Explosion", the object that carries
// the burst's particles, and answers coin collections with an explosion at the ball.
class ExplosionManager : public engine::Component {
public:
    static constexpr float DAMAGE_RADIUS = 7.5f;

    engine::GameObject* player = nullptr;
    static inline engine::WeakRef<engine::GameObject> p;
    static inline engine::WeakRef<engine::GameObject> cam;

    static void createExplosion(engine::Vec3 pos, int combo, bool doDamage, bool blackExplosion = false);

    void awake() override;
    void start() override;
    void update() override;
    void OnCollectedCoin(const GameEventType::CollectedCoin&);

private:
    static void findPeers(engine::Engine& e);
    // The second, larger burst of a big explosion comes 0.15 s after the first.
    float secondBurstIn_ = -1.0f;
    int secondBurstCount_ = 0;
};
