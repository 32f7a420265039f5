/*
 * Poses the face and limbs from the player's speeds and turns the spinning parts. The eyes, hands
 * and feet read the player each frame and write only their own local transform, doing nothing
 * without a player. The mouth instead waits for an obstacle hit, which starts a short timed chew.
 * The spinners add to their current angle and wrap it with fmod; the thorns run on game time, the
 * others on real time.
 */
#include "game/presentation/CharacterAnimations.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"

using namespace GameEventType;

namespace {
// Zero stays 0, so at rest the eyes head for their centre and the hands for their neutral place.
float sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// Turns a local pose (position and angle) about a pivot of the parent's space, counter-clockwise.
void rotateAround(engine::Transform& t, engine::Vec2 pivot, float degrees) {
    // The turn adds to the present pose, so callers that run each frame reset the angle first.
    engine::Vec3 p = t.localPosition();
    engine::Vec2 r = engine::rotate(engine::Vec2{p.x, p.y} - pivot, degrees) + pivot;
    t.setLocalPosition({r.x, r.y, p.z});
    t.setLocalRotation(t.localRotation() + degrees);
}

// Also finds a player whose object is inactive; null if the object or its component is absent.
Player* findPlayer(engine::Engine& e) {
    engine::GameObject* o = e.findIncludingInactive("Player");
    return o != nullptr ? o->getComponent<Player>() : nullptr;
}
}  // namespace

// Eyes -------------------------------------------------------------------------------------------------------

void EyeMovement::update() {
    if (player == nullptr) return;
    engine::Vec3 target = centerSmall + engine::Vec3{0.0f, sign(player->jumpVel), 0.0f} * maxDistanceSmall;
    engine::Vec3 p = transform().localPosition();
    // Covers a tenth of the remaining gap each frame, so a change of direction glides instead of
    // jumping.
    lastPos = p + (target - p) * 0.1f;
    transform().setLocalPosition(lastPos);
}

// Mouth ------------------------------------------------------------------------------------------------------

void MouthMovement::start() {
    if (sprite == nullptr) sprite = getComponent<engine::SpriteRenderer>();
    bus().subscribe<HitObstacleEvent>([this](const auto& e) { OnHitObstacle(e); }, weakLife());
}

void MouthMovement::OnHitObstacle(const HitObstacleEvent&) {
    // Serves as a flag: any positive value keeps the chew running. Resetting the phase makes a hit
    // in mid-chew start it over.
    mouthOpenTime = 1.0f;
    yScale = 0.6f;
    a = 0.0f;
}

void MouthMovement::update() {
    if (mouthOpenTime <= 0.0f) return;
    engine::log::debug("MouthMovement", "yScale = {}", yScale);
    // Half a sine wave: the height goes from 0.55 up to 1 and back in about 0.9 seconds, then
    // update() restores the normal scale.
    yScale = 0.55f + 0.45f * std::sin(a);
    transform().setLocalScale({1.1f, yScale, 1.0f});
    a += 3.5f * time().deltaTime;
    if (a > 3.14f) {
        mouthOpenTime = 0.0f;
        transform().setLocalScale({1.0f, 1.0f, 1.0f});
    }
}

// Hands and feet ---------------------------------------------------------------------------------------------

void HandFeetLogic::update() {
    if (player == nullptr) return;
    // A blast counts as no vertical speed, so the limbs take their resting pose.
    const float v = player->isBlasting ? 0.0f : player->jumpVel;
    const float speed = std::clamp(player->actualPlayerVel, 0.0f, 2.0f);
    if (foot) updateFoot(v, speed);
    else updateHand(v, speed);
}

void HandFeetLogic::updateHand(float v, float speed) {
    const engine::Vec3 n{0.0f, -sign(v), 0.0f};
    const bool falling = n.y > 0.0f;
    float b = 1.0f;
    if (falling) {
        float c = std::clamp(v, -0.6f, 0.0f);
        // The spread grows with the fall: at the default settings -0.3 gives 0.4 * 1.375 = 0.55,
        // and -0.6 or faster gives 0.7.
        b = 1.0f + upper_hand_distance_mult * c / -0.6f;
    }
    engine::Vec3 target = neutralPos + n * (hand_distance_spread * b);
    engine::Transform& t = transform();
    engine::Vec3 p = t.localPosition();
    // Hands float up gradually in a fall but snap to their place otherwise.
    t.setLocalPosition(falling ? p + (target - p) * 0.05f : target);
    t.setLocalRotation(0.0f);
    // Leans clockwise about the parent's origin, by 5 degrees at the top speed of 2.
    rotateAround(t, {}, -(speed / 2.0f * 5.0f));
}

void HandFeetLogic::updateFoot(float v, float speed) {
    engine::Transform& t = transform();
    // Starting from the neutral pose makes the turn below absolute; otherwise it would add up from
    // frame to frame.
    t.setLocalPosition(neutralPos);
    t.setLocalRotation(0.0f);
    const engine::Vec2 pivot{neutralPos.x * 0.5f, neutralPos.y * 0.5f};
    // By default -0.6 gives -60 degrees, 0 gives -10 and 0.6 gives 40.
    float angle = min_foot_angle + (std::clamp(v, -0.6f, 0.6f) + 0.6f) / 1.2f * (max_foot_angle - min_foot_angle);
    // With two feet sharing this value, the gap shrinks to 81% per frame, not 90%.
    angle2 += (speed * 50.0f / 1.75f - angle2) * 0.1f;
    // The swing is mirrored between the sides, while the kick turns both feet the same way, a
    // third stronger on the right.
    float turn = neutralPos.x < 0.0f ? angle - angle2 : -1.33f * angle2 - angle;
    rotateAround(t, pivot, turn);
}

// Spinners ---------------------------------------------------------------------------------------------------

void RotatePlayerThorns::update() {
    transform().setLocalRotation(std::fmod(transform().localRotation() - 360.0f * time().deltaTime, 360.0f));
}

void outlineRotate::update() {
    transform().setLocalRotation(std::fmod(transform().localRotation() + 45.0f * 60.0f * time().unscaledDeltaTime, 360.0f));
}

void roateAnimation::update() {
    transform().setLocalRotation(
        std::fmod(transform().localRotation() - rotateSpeed * 60.0f * time().unscaledDeltaTime, 360.0f));
}

void RotateObject::start() {
    if (player == nullptr) player = findPlayer(engine());
}

void RotateObject::update() {
    float w = 0.0f;
    if (GameManager::inMainMenu()) w = 2.0f;
    else if (player != nullptr && player->isPlaying() && player->playerAngleVel != 0.0f) w = player->playerAngleVel;
    if (w == 0.0f) return;
    // With the default rotateSpeed the menu's pace of 2 comes to -3.6 degrees a second, a full
    // turn in 100 seconds.
    transform().setLocalRotation(
        std::fmod(transform().localRotation() + w * rotateSpeed * 60.0f * time().unscaledDeltaTime, 360.0f));
}
