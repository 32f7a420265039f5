/*
 * Moves and sizes the game camera, following the player that start() looks up by name. Behind the
 * menu and in classic runs update() does the work; in daily runs it steps aside for lateUpdate(),
 * so a single pass places the camera each frame, and in play the shake goes on last. The death and
 * extra-life handlers only set the shared zoom and shake fields, which the next pass reads.
 */
#include "game/presentation/CameraLogic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"

using namespace GameEventType;

// Scales by height over width on portrait screens, so the visible breadth holds: at 1080 by 1920,
// 9 becomes 16. Landscape, square or zero-width screens get the value back unchanged.
float CameraLogic::adjust(float zoom) const {
    engine::Vec2 s = input().screenSize();
    if (s.x >= s.y || s.x <= 0.0f) return zoom;
    return zoom * s.y / s.x;
}

// The speed is the share of the shake kept at each step, so a smaller one ends it sooner. A new
// call replaces a shake still running.
void CameraLogic::shakeCamera(float intensity, float speed, bool delta) {
    mShake = intensity;
    mShakeSpeed = speed;
    mUseDelta = delta;
}

void CameraLogic::start() {
    player = engine().find("Player");
    playerComp = player != nullptr ? player->getComponent<Player>() : nullptr;
    cameraComp = getComponent<engine::Camera>();
    if (cameraComp != nullptr) cameraComp->orthographicSize = 50.0f;
    initialZoomIn = true;
    zoomVel = 0.045f;
    auto life = weakLife();
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, life);
    bus().subscribe<EarnedExtraLife>([this](const auto& e) { OnEarnedExtraLife(e); }, life);
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, life);
    zoomOut = false;
}

void CameraLogic::update() {
    if (cameraComp == nullptr || playerComp == nullptr) return;
    if (GameManager::inMainMenu()) {
        transform().setPosition({0.0f, 0.0f, -10.0f});
        cameraComp->orthographicSize = 16.0f;
        return;
    }
    if (GameManager::playingDaily) return;  // the tournament camera runs after all per-frame work
    float dt = time().deltaTime;
    if (zoomOut) {
        // The speed drops by 0.0198 a second and stops at zero, so a narrowing begun at 0.045
        // lasts about 2.3 seconds.
        zoomVel = std::max(0.0f, zoomVel - 0.00033f * 60.0f * dt);
        cameraComp->orthographicSize -= adjust(zoomVel);
    }
    float zoom = std::min(0.34f * playerComp->jumpModifier, adjust(MAX_ZOOM));
    if (!zoomOut) {
        // On a landscape screen a jumpModifier of 15 gives 6.5 + 5.1 = 11.6, and the cap of 9
        // holds the size at 15.5.
        targetOrtho = getZoom() + adjust(zoom);
        if (initialZoomIn) {
            float size = cameraComp->orthographicSize;
            if (std::fabs(size - targetOrtho) < 0.1f) initialZoomIn = false;
            if (inc < 0.25f) inc += 0.00125f * 60.0f * dt;
            cameraComp->orthographicSize = size + (targetOrtho - size) * inc;
        } else {
            cameraComp->orthographicSize = targetOrtho;
        }
    }
    engine::Vec2 p = playerComp->transform().position().xy();
    engine::Vec3 cam{0.4f * p.x, 0.4f * p.y, -10.0f};
    engine::Vec3 d = engine::Vec3{p.x, p.y, 0.0f} - cam;
    float dl = d.length();
    // The distance includes the depth of 10, so any step off the centre exceeds the limit: a
    // player at (0, 5) is 10.44 away and the camera moves from 2 to 2.44. At the exact centre this
    // is skipped, so no zero vector is normalized.
    if (dl > MIN_PLAYER_DISTANCE) {
        engine::Vec2 u = p.normalized();
        cam = cam + engine::Vec3{u.x, u.y, 0.0f} * (dl - MIN_PLAYER_DISTANCE);
    }
    transform().setPosition(cam);
    applyShake();
}

void CameraLogic::lateUpdate() {
    if (cameraComp == nullptr || playerComp == nullptr || !GameManager::playingDaily || GameManager::inMainMenu()) return;
    const float dt = time().deltaTime;
    if (zoomOut) {
        zoomVel = std::max(0.0f, zoomVel - 0.0005775f * 60.0f * dt);
        // Narrows the target, not the camera's size, because the size is derived from the target
        // below.
        targetOrtho -= adjust(zoomVel);
    } else {
        // Maps a jumpModifier of 15 to 16.5 and one of 38 to 22.5.
        targetOrtho = 16.5f + (playerComp->jumpModifier - 15.0f) * 6.0f / 23.0f;
    }
    if (initialZoomIn) {
        const float size = cameraComp->orthographicSize;
        if (std::fabs(size - targetOrtho) < 0.1f) initialZoomIn = false;
        cameraComp->orthographicSize = size + (targetOrtho - size) * 0.035f;
    } else {
        cameraComp->orthographicSize = targetOrtho;
    }
    const engine::Vec2 p = playerComp->transform().position().xy();
    const engine::Vec3 v{p.x, p.y, -10.0f};
    // Pulls the camera 9 units from the player toward the origin. The depth keeps the length at 10
    // or more, so the division cannot hit zero.
    engine::Vec3 c = v - v * (9.0f / v.length());
    const float cl = c.length();
    if (cl < MIN_CAMERA_DISTANCE_TOURNAMENT && cl > 0.0f) {
        // Pushed out to 27 with the depth back at -10: the sideways part takes the whole distance, so the
        // camera stays 27 from the centre with its depth included.
        c = c * (MIN_CAMERA_DISTANCE_TOURNAMENT / cl);
        c.z = -10.0f;
        const float side = std::sqrt(c.x * c.x + c.y * c.y);
        // The square root of 729 - 100, about 25.08. A player at the exact centre has no sideways
        // direction, so the camera then stays on the axis.
        const float want = std::sqrt(MIN_CAMERA_DISTANCE_TOURNAMENT * MIN_CAMERA_DISTANCE_TOURNAMENT - 100.0f);
        if (side > 0.0f) c = {c.x * want / side, c.y * want / side, -10.0f};
    }
    transform().setPosition(c);
    // A turn of playerAngle about -z: the player keeps its place on screen as it runs around the ring.
    transform().setRotation(-playerComp->playerAngle);
    mJumpVel += (playerComp->jumpVel - mJumpVel) * 0.1f;
    cameraVel = 5.0f;
    // Must follow setRotation(): the sideways offset runs along the camera's new right.
    const engine::Vec2 right = transform().right();
    transform().setPosition(c + engine::Vec3{right.x, right.y, 0.0f} * cameraVel);
    applyShake();
}

// Jitters each axis by up to a quarter of the strength, so 4 gives at most 1 unit. Callers set a
// fresh position first, which keeps the offsets from piling up.
void CameraLogic::applyShake() {
    if (mShake <= 0.0f) return;
    std::uniform_real_distribution<float> u(-mShake / 4.0f, mShake / 4.0f);
    engine::Vec3 p = transform().position();
    float dx = u(shakeRandom_), dy = u(shakeRandom_), dz = u(shakeRandom_);
    transform().setPosition({p.x + dx, p.y + dy, p.z + dz});
    // Per frame, 4 at 0.925 dies out after about 107 frames. With mUseDelta the exponent makes the
    // decay follow time: a frame at 30 a second counts as two steps.
    mShake *= mUseDelta ? std::pow(mShakeSpeed, 60.0f * time().deltaTime) : mShakeSpeed;
    if (mShake < 0.001f) mShake = 0.0f;
}

void CameraLogic::OnGameStarted(const GameStartedEvent&) {
    if (cameraComp == nullptr) cameraComp = getComponent<engine::Camera>();
    if (GameManager::playingDaily && playerComp != nullptr) {
        mJumpVel = 0.0f;
        const engine::Vec2 p = playerComp->transform().position().xy();
        transform().setPosition({p.x, p.y + 1.0f, -10.0f});
    }
}

void CameraLogic::OnPlayerDied(const PlayerDiedEvent& e) {
    if (e.choseSkull) return;
    mUseDelta = false;
    mShake = 4.0f;
    mShakeSpeed = 0.925f;
    zoomOut = true;
    if (GameManager::playingDaily && playerComp != nullptr) {
        const float h = std::clamp(playerComp->jumpModifier, 15.0f, 35.0f);
        // A higher leap narrows faster: 0.045 at 15, 0.0675 at 25, 0.09 from 35 up.
        zoomVel = 0.045f * (1.0f + (h - 15.0f) / 20.0f);
    }
}

void CameraLogic::OnEarnedExtraLife(const EarnedExtraLife&) {
    zoomOut = false;
    mShake = 0.0f;
    zoomVel = 0.05f;
}
