/*
 * Works out the main camera's position, half extents and rotation once a frame for isOnScreen to
 * test against. The camera is held by weak reference and looked up again when it is gone or
 * another engine is running.
 */
#include "game/core/View.h"

#include "engine/components/Rendering.h"

#include <cmath>

void view_detail::refreshFrameView(engine::Engine& engine) {
    static engine::WeakRef<engine::Camera> cached;
    static std::uint64_t cachedFor = 0;
    if (!cached || cachedFor != engine.instanceId()) {
        cachedFor = engine.instanceId();
        engine::Camera* found = engine::Camera::main(engine);
        cached = found != nullptr ? found->weakAs<engine::Camera>() : engine::WeakRef<engine::Camera>{};
    }
    FrameView& v = frameView;
    engine::Camera* cam = cached.get();
    v.haveCamera = cam != nullptr;
    if (v.haveCamera) {
        engine::CameraView view = cam->view();
        engine::Vec2 screen = engine.input().screenSize();
        v.centre = view.position;
        // A screen height of 0 falls back to an aspect of 1, avoiding a division by zero.
        v.half = view.halfExtents(screen.y > 0 ? screen.x / screen.y : 1.0f);
        v.turned = view.rotation != 0.0f;
        const float r = view.rotation * engine::kDegToRad;
        v.cosR = std::cos(r);
        v.sinR = std::sin(r);
    }
    // These stamps let isOnScreen skip the refresh until the frame or engine changes.
    v.engine = engine.instanceId();
    v.frame = engine.time().frameCount;
}
