#include "game/core/View.h"

#include <cmath>

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"

bool isOnScreen(engine::Engine& engine, engine::Vec2 center, float radius) {
    // Asked by every obstacle every frame: the camera is remembered, and its view worked out once a frame.
    static engine::WeakRef<engine::Camera> cached;
    static const engine::Engine* viewEngine = nullptr;
    static long long viewFrame = -1;
    static bool haveView = false;
    static engine::Vec2 viewCentre{}, viewHalf{};
    // The camera is created first and so moves before the objects that ask; the view read at the first ask
    // of a frame holds for the rest of it.
    if (viewEngine != &engine || viewFrame != engine.time().frameCount) {
        if (!cached) {
            engine::Camera* found = engine::Camera::main(engine);
            cached = found != nullptr ? found->weakAs<engine::Camera>() : engine::WeakRef<engine::Camera>{};
        }
        engine::Camera* cam = cached.get();
        haveView = cam != nullptr;
        if (haveView) {
            engine::CameraView view = cam->view();
            engine::Vec2 screen = engine.input().screenSize();
            viewCentre = view.position;
            viewHalf = view.halfExtents(screen.y > 0 ? screen.x / screen.y : 1.0f);
        }
        viewEngine = &engine;
        viewFrame = engine.time().frameCount;
    }
    if (!haveView) return true;
    return std::fabs(center.x - viewCentre.x) <= viewHalf.x + radius &&
           std::fabs(center.y - viewCentre.y) <= viewHalf.y + radius;
}
