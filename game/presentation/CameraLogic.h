#pragma once

#include <random>

#include "engine/components/Rendering.h"
#include "game/core/GameEvents.h"

class Player;

// Frames the play: a fixed view behind the menu, a view that drifts toward the player and widens as it
// leaps higher in classic runs, a closer view that rides along the ring in the daily tournament, plus a decaying shake on impacts and a narrowing after a final death.
class CameraLogic : public engine::Component {
public:
    static constexpr float MIN_PLAYER_DISTANCE = 10.0f;
    static constexpr float REGULAR_ZOOM = 6.5f;
    static constexpr float MAX_ZOOM = 9.0f;

    engine::GameObject* player = nullptr;
    Player* playerComp = nullptr;
    engine::Camera* cameraComp = nullptr;
    float mShake = 0.0f;
    float mShakeSpeed = 0.925f;
    bool mUseDelta = false;
    bool zoomOut = false;
    float zoomVel = 0.05f;
    float targetOrtho = 18.0f;
    bool initialZoomIn = true;
    float inc = 0.035f;
    float MIN_CAMERA_DISTANCE_TOURNAMENT = 27.0f;
    float cameraVel = 5.0f;
    float mJumpVel = 0.0f;

    float adjust(float zoom) const;
    float getZoom() const { return adjust(REGULAR_ZOOM); }
    void shakeCamera(float intensity, float speed, bool delta);

    void start() override;
    void update() override;
    // The daily tournament's camera, after all per-frame work: rides along the ring with the player.
    void lateUpdate() override;

    void OnGameStarted(const GameEventType::GameStartedEvent&);
    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);
    void OnEarnedExtraLife(const GameEventType::EarnedExtraLife&);

private:
    void applyShake();
    std::mt19937 shakeRandom_{12345};
};
