/*
 * Feeds input to a swipe recogniser once a frame and sends a TouchSwipe event for each finished
 * swipe. The first instance survives scene loads, and any other stays silent because update
 * compares itself with Instance.
 */
#include "game/core/SwipeManager.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneSurvivor.h"
#include "game/core/GameEvents.h"

void SwipeManager::awake() {
    engine::keepFirstAcrossLoads(Instance, *this);
}

void SwipeManager::start() { recognizer_ = std::make_unique<engine::SwipeRecognizer>(0.0f, 0.5f, 0.1f); }

void SwipeManager::update() {
    if (!recognizer_ || Instance != this) return;
    // Unscaled time keeps swipe timing the same in slow motion and while paused.
    engine::SwipeEnd end = recognizer_->update(input(), time().unscaledDeltaTime);
    SwipeDirection dir;
    switch (end) {
    case engine::SwipeEnd::Left: dir = SwipeDirection::LEFT; break;
    case engine::SwipeEnd::Right: dir = SwipeDirection::RIGHT; break;
    case engine::SwipeEnd::Up: dir = SwipeDirection::UP; break;
    case engine::SwipeEnd::Down: dir = SwipeDirection::DOWN; break;
    default: return;
    }
    triggerEvent(GameEventType::TouchSwipe{dir});
}

void SwipeManager::onDestroy() {
    if (Instance == this) Instance = nullptr;
}
