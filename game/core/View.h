#pragma once

#include "engine/core/Math.h"

namespace engine {
class Engine;
}

// Whether a circle of world space is inside the main camera's view this frame (the desktop's stand-in for
// the platform's became-visible/became-invisible notices).
bool isOnScreen(engine::Engine& engine, engine::Vec2 center, float radius);
