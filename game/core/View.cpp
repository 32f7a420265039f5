#include "game/core/View.h"

#include <cmath>

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"

bool isOnScreen(engine::Engine& engine, engine::Vec2 center, float radius) {
    // Asked by every obstacle every frame: remember the camera instead of searching the scene each time.
    static engine::WeakRef<engine::Camera> cached;
    if (!cached) {
        engine::Camera* found = engine::Camera::main(engine);
        cached = found != nullptr ? found->weakAs<engine::Camera>() : engine::WeakRef<engine::Camera>{};
    }
    engine::Camera* cam = cached.get();
    if (cam == nullptr) return true;
    engine::CameraView view;
    view.position = cam->transform().position().xy();
    view.orthographicSize = cam->orthographicSize;
    view.minHalfWidth = cam->minHalfWidth;
    engine::Vec2 screen = engine.input().screenSize();
    engine::Vec2 half = view.halfExtents(screen.y > 0 ? screen.x / screen.y : 1.0f);
    return std::fabs(center.x - view.position.x) <= half.x + radius &&
           std::fabs(center.y - view.position.y) <= half.y + radius;
}
