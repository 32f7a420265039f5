#include "game/pickups/SlowMotionPickup.h"

#include "engine/core/Engine.h"
#include "game/core/Player.h"
#include "game/core/TimeControl.h"

namespace {
Player* playerOn(engine::GameObject& o) { return o.getComponent<Player>(); }
}  // namespace

void SlowMotionPickup::ApplyEffect() {
    timeElapsed = 0.0f;
    setEnabled(true);
    slowMotionSpeed = SLOW_MOTION_SPEED;
    TimeControl::requestSlowMotion(TimeControl::Source::SlowMotionPickup, slowMotionSpeed);
    if (Player* p = playerOn(gameObject())) p->thunderbolt = 5.5f;
}

void SlowMotionPickup::update() {
    if (TimeControl::paused()) return;  // the slow motion's clock stops with the game
    timeElapsed += time().unscaledDeltaTime;
    TimeControl::requestSlowMotion(TimeControl::Source::SlowMotionPickup, slowMotionSpeed);
    if (timeElapsed > EFFECT_TIME) RemoveEffect();
}

void SlowMotionPickup::RemoveEffect() {
    if (Player* p = playerOn(gameObject())) p->thunderbolt = 1.0f;
    slowMotionSpeed = 1.0f;
    TimeControl::releaseSlowMotion(TimeControl::Source::SlowMotionPickup);
    setEnabled(false);
}

void SlowMotionPickup::onDisable() {
    // However the component goes (removed, or its scene unloaded), it never leaves the game slowed.
    TimeControl::releaseSlowMotion(TimeControl::Source::SlowMotionPickup);
}
