#include "game/core/TimeControl.h"

#include <algorithm>

#include "engine/core/Engine.h"

void TimeControl::requestSlowMotion(Source source, float scale) {
    requests_[static_cast<int>(source)] = std::clamp(scale, 0.01f, NORMAL_TIME_SCALE);
    apply();
}

void TimeControl::releaseSlowMotion(Source source) {
    float& r = requests_[static_cast<int>(source)];
    if (r == 0.0f) return;
    r = 0.0f;
    apply();
}

bool TimeControl::slowMotionActive() {
    return std::any_of(requests_.begin(), requests_.end(), [](float r) { return r > 0.0f; });
}

void TimeControl::setPaused(bool paused) {
    paused_ = paused;
    apply();
}

float TimeControl::wantedTimeScale() {
    float s = NORMAL_TIME_SCALE;
    for (float r : requests_)
        if (r > 0.0f) s = std::min(s, r);
    return s;
}

void TimeControl::reset() {
    requests_.fill(0.0f);
    paused_ = false;
    apply();
}

void TimeControl::apply() {
    engine::Engine* e = engine::Engine::current();
    if (e == nullptr) return;
    float scale = wantedTimeScale();
    // The step follows the wanted scale even while paused, so that resuming never runs a moment of normal
    // speed at the slow step or of slow motion at the normal step.
    e->setFixedDeltaTime(scale * NORMAL_FIXED_STEP);
    e->setTimeScale(paused_ ? 0.0f : scale);
}
