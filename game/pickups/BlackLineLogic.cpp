/*
 * Sweeps a line round its own origin by rewriting both end points on every update.
 */
#include "game/pickups/BlackLineLogic.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "game/core/GameManager.h"

void BlackLineLogic::start() {
    if (line == nullptr) line = getComponent<engine::LineRenderer>();
}

void BlackLineLogic::update() {
    angle += 0.5f * 60.0f * GameManager::deltaTime;
    if (angle > 360.0f) angle -= 360.0f;
    if (line == nullptr) return;
    float r = angle * engine::kDegToRad;
    // Sine for x and cosine for y put angle 0 straight up and turn the line clockwise.
    line->positions = {{0.0f, 0.0f, 0.0f}, {lineLength * std::sin(r), lineLength * std::cos(r), 0.0f}};
}
