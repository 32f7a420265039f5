#pragma once

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"

// A pooled radial light left by an explosion: a white glow that fades, or, for a black hole, a dark one
// that swells while time is slowed and shrinks away after.
class LightExplosion : public engine::Component {
public:
    engine::SpriteRenderer* light = nullptr;
    float alpha = 1.0f;
    bool blackHole = false;
    float scale = 1.0f;

    // Starts a normal light (the pool activates it; this resets it).
    void play();
    void setAsBlackHole();
    void onEnable() override;
    void update() override;
};
