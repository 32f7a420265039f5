#pragma once

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"

// The "+N" label at a black hole: the running total of what the current hole swallowed, popping in larger
// the more it holds, then fading out.
class BlackHolePointsLogic : public engine::Component {
public:
    static inline int totalPoints = 0;
    static inline float timeSinceLastObstacleSucked = 0.0f;

    engine::TextMesh* text = nullptr;
    float alpha = 1.0f;
    bool isLarger = false;
    bool paused = false;
    float dt = 0.0f;
    float NORMAL_SCALE = 4.75f;
    float SCALE_SPEED = 0.05f;
    float extraScale = 1.0f;

    void obstacleSucked(engine::Vec3 pos, int points);
    bool shown() const { return text != nullptr && text->enabled(); }

    void start() override;
    void onDestroy() override;
    void update() override;

private:
    void hide();
};
