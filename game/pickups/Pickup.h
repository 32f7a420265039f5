#pragma once

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"

class Player;
class CirclePath;

// A collectable power-up around the ring: chooses its own place (keeping clear of the other pickups), fades
// in, pulses, and starts its effect on the player when collected.
class Pickup : public engine::Component {
public:
    enum class EffectType {
        Magnet = 0,
        Mushroom = 1,
        MegaJump = 2,
        Thunderbolt = 3,
        Star = 4,
        Explosion = 5,
        BlackHole = 6,
        None = 7
    };
    static constexpr int kKinds = 7;

    static constexpr float MIN_SCALE_POWERUP = 1.0f;
    static constexpr float MAX_SCALE_POWERUP = 1.5f;

    // Every kind but the star gives the player an upward kick when collected.
    static bool jumpsOnPickup(EffectType type) { return type != EffectType::Star; }
    static const char* name(EffectType type);

    // Shared peers, looked up when a pickup is created or enabled and they are missing.
    static inline engine::WeakRef<engine::GameObject> player;
    static inline engine::WeakRef<Player> playerComp;
    static inline engine::WeakRef<CirclePath> circlePath;

    EffectType type = EffectType::None;
    float mAngle = 0.0f;
    float alpha = 0.0f;
    float a = -1.5707964f;
    engine::SpriteRenderer* sprite = nullptr;

    // Gives a freshly activated pickup its kind, place and look. A useAngle or useDistance of 0 or more is
    // used instead of a drawn one.
    void setType(EffectType et, bool spawnClose, bool spawnNextToPlayer, float useAngle, float useDistance);
    bool isReady() const { return alpha >= 0.5f; }
    // Collects it: back to the pool, PowerupCollectedEvent, then the effect starts on the player.
    void ApplyPickup();
    // Moves a point at spawnDistance from the centre to a new angle until it keeps clear of the other
    // pickups, giving up after 27 comparisons in all.
    engine::Vec3 checkShortestDistance(float x, float y, float spawnDistance, int recursiveCount,
                                       int numComparisions);

    void awake() override;
    void onEnable() override;
    void update() override;

private:
    void findPeers();
    void findSprite();
};
