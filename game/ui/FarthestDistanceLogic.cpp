/*
 * Draws the record circle and its label from one integer, distance, which is read from the cloud
 * variables at creation and again after a cloud load. A game start outside the daily mode reveals
 * both objects and sizes them from that value. Beating the record only arms a flag and sets the
 * starting look; update then runs the fade frame by frame and gives back the slow motion requested
 * at the start. Handlers are attached before the object hides, so the events still reach it while
 * it is inactive.
 */
#include "game/ui/FarthestDistanceLogic.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/core/TimeControl.h"
#include "game/services/CloudVariables.h"
#include "game/ui/CircleRenderer.h"
#include "game/ui/LocalizationManager.h"

using namespace GameEventType;

namespace {
constexpr const char* kTag = "FarthestDistance";
}

void FarthestDistanceLogic::awake() {
    if (engine::GameObject* o = engine().findIncludingInactive("Player")) player = o->getComponent<Player>();
    line_ = getComponent<engine::LineRenderer>();
    circle_ = getComponent<CircleRenderer>();
    // The same services object is kept for onDestroy, so the token is handed back to the event
    // that issued it even if the current services change in between.
    services_ = &GameServices::current();
    loadToken_ = services_->cloudLoadComplete.subscribe([this](bool ok) { OnCloudLoadComplete(ok); });
    // The desktop's services never complete a load without an account: the record is also read now.
    distance = CloudVariables::FarthestLeapDistance.get();
    useMaterial(dottedLine);
    auto life = weakLife();
    bus().subscribe<BeatFarthestDistance>([this](const auto& e) { OnBeatFarthestDistance(e); }, life);
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, life);
    show(false);
}

// The cloud callback captures this and is not tied to weakLife as the bus handlers are, so it has
// to be removed by hand before the component goes away.
void FarthestDistanceLogic::onDestroy() {
    if (services_ != nullptr) services_->cloudLoadComplete.unsubscribe(loadToken_);
    services_ = nullptr;
}

void FarthestDistanceLogic::OnCloudLoadComplete(bool) { distance = CloudVariables::FarthestLeapDistance.get(); }

void FarthestDistanceLogic::show(bool shown) {
    gameObject().setActive(shown);
    if (distanceText != nullptr) distanceText->gameObject().setActive(shown);
}

void FarthestDistanceLogic::useMaterial(const LineMaterial& m) {
    if (line_ == nullptr) return;
    line_->dashLength = m.dashLength;
    line_->dashGap = m.dashGap;
}

// With no record the objects are still activated, but the label is emptied and made transparent. A
// record of 20 passes 21 to the circle, one unit beyond the record itself.
void FarthestDistanceLogic::OnGameStarted(const GameStartedEvent&) {
    if (GameManager::playingDaily || !FARTHEST_LINE_ENABLED) return;
    show(true);
    if (distance > 0) {
        if (circle_ != nullptr) circle_->Init(100, static_cast<float>(distance) + 1.0f);
        if (distanceText != nullptr) {
            distanceText->text = std::to_string(distance) + LocalizationManager::Meters;
            distanceText->color = engine::Color::white().withAlpha(0.3f);
        }
    } else if (distanceText != nullptr) {
        distanceText->text.clear();
        distanceText->color = engine::Color::clear();
    }
}

void FarthestDistanceLogic::updateTextPosition() {
    if (distanceText == nullptr || player == nullptr) return;
    engine::Vec2 toward = player->transform().position().xy();
    float angle = player->playerAngle;
    // A player at the centre has no direction to normalise, so the angle supplies one: 0 degrees
    // gives (0, 1), 90 degrees gives (1, 0). Angles thus run clockwise from up, which is why the
    // rotation below is negated.
    if (toward.lengthSquared() < 1e-8f) {
        float r = angle * engine::kDegToRad;
        toward = {std::sin(r), std::cos(r)};
    }
    // A record of 20 puts the label 21.5 from the centre, half a unit beyond the 21 given to the
    // circle.
    toward = toward.normalized() * (static_cast<float>(distance) + 1.5f);
    engine::Transform& t = distanceText->transform();
    t.setLocalPosition({toward.x, toward.y, 0.0f});
    t.setLocalRotation(-angle);
}

void FarthestDistanceLogic::update() {
    updateTextPosition();
    // The dotted circle turns a quarter of a degree per update, whatever the frame time; fmod
    // keeps the angle from growing without bound.
    transform().setLocalRotation(std::fmod(transform().localRotation() - 0.25f, 360.0f));

    if (!highestDistanceReached) return;
    // k is 1 at 60 frames a second, so the steps below are per-frame amounts at that rate. From
    // 0.75 the fade takes 30 such steps, while a width of 0.05 grows to about 1.55.
    const float k = 60.0f * time().deltaTime;
    alpha = std::max(0.0f, alpha - 0.025f * k);
    width += 0.05f * k;
    if (line_ != nullptr) {
        line_->startColor = line_->endColor = engine::Color::white().withAlpha(alpha);
        line_->startWidth = line_->endWidth = width;
    }
    // The clamp above makes alpha land on exactly 0, and clearing the flag keeps the release from
    // being repeated in later frames.
    if (alpha <= 0.0f) {
        highestDistanceReached = false;
        // Only this moment's slow motion ends: a black hole's or a pickup's goes on.
        TimeControl::releaseSlowMotion(TimeControl::Source::FarthestDistance);
    }
}

void FarthestDistanceLogic::OnBeatFarthestDistance(const BeatFarthestDistance&) {
    // A record of 0 has no circle to celebrate, and it would also be the divisor of the arc below.
    if (GameManager::playingDaily || distance <= 0) return;
    highestDistanceReached = true;
    alpha = 0.75f;
    if (distanceText != nullptr) distanceText->text.clear();

    const float angle = player != nullptr ? player->playerAngle : 0.0f;
    if (engine::GameObject* o = engine().findIncludingInactive("FarthestDistancePS")) {
        o->setActive(true);
        if (auto* ps = o->getComponent<engine::ParticleSystem>()) {
            const float d = static_cast<float>(distance);
            // A record of 100 gives 20 degrees, and firstAngle is then 80.
            const float arc = 2000.0f / d;  // about 34.9 units of the circle whatever its radius
            ps->settings.shapeRadius = d;
            ps->settings.spreadDegrees = arc;
            // Particles leave within the arc around the object's up direction: turned toward the player, the
            // arc is centred on the player's direction.
            const float firstAngle = 90.0f - arc / 2.0f;
            o->transform().setLocalRotation(-angle);
            engine::log::info(kTag, "angle around z = {}", firstAngle);
            // Where the player is now: the record is beaten before the frame moves the player's object there.
            const float r = angle * engine::kDegToRad;
            const engine::Vec2 unit{std::sin(r), std::cos(r)};
            // The emitter is shifted by the overshoot: with a record of 100 and the player at 103
            // it moves 3 units outward, so its arc of radius 100 passes through the player.
            const engine::Vec2 at = unit * ((player != nullptr ? player->playerDistance : d) - d);
            o->transform().setPosition({at.x, at.y, 0.0f});
            ps->play();
        }
    }
    useMaterial(solidLine);
    TimeControl::requestSlowMotion(TimeControl::Source::FarthestDistance, slowSpeed);
}
