/*
 * Animates the lines drawn around the ring by changing colour, width and end points every frame.
 * Bus events switch the state: a death freezes or fades a line, an extra life brings it back, and
 * a completed loop starts a flash. Line segments of daily obstacles simply follow their obstacle
 * out of play. The multiplier line has the most states: hidden, dotted and pulsing, then a solid
 * flash that hides it again.
 */
#include "game/obstacles/LinePaths.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/obstacles/Obstacle.h"

using namespace GameEventType;

// Line object ---------------------------------------------------------------------------------------------------

void LineObject::update() {
    if (obstacle != nullptr && !obstacle->activeInHierarchy()) {
        // The link is dropped before the segment goes idle, so a reused segment does not start out
        // tied to the old obstacle.
        obstacle = nullptr;
        gameObject().setActive(false);
    }
}

// Line path -----------------------------------------------------------------------------------------------------

void LinePathLogic::start() {
    if (lr == nullptr) lr = getComponent<engine::LineRenderer>();
    auto life = weakLife();
    // Stopping leaves alpha as it is, so after an extra life the fade goes on from where it stood.
    bus().subscribe<PlayerDiedEvent>([this](const auto&) { stopped_ = true; }, life);
    bus().subscribe<EarnedExtraLife>([this](const auto&) { stopped_ = false; }, life);
    bus().subscribe<CollectedCoin>([this](const auto&) { alpha = 0.0f; }, life);
}

void LinePathLogic::update() {
    if (stopped_ || lr == nullptr) return;
    // Rises by 0.3 a second up to the cap of 0.33, so a full fade-in takes about 1.1 s.
    if (alpha < 1.0f) alpha += 0.005f * 60.0f * time().deltaTime;
    alpha = std::min(alpha, 0.33f);
    lr->startColor = engine::Color::white().withAlpha(alpha);
    lr->endColor = engine::Color::white().withAlpha(alpha);
}

// Line to the player ---------------------------------------------------------------------------------------------

void LineToPlayerLogic::start() {
    playerDied = false;
    player = engine().find("Player");
    if (line == nullptr) line = getComponent<engine::LineRenderer>();
    auto life = weakLife();
    bus().subscribe<CompletedLoopEvent>([this](const auto& e) { OnCompletedLoop(e); }, life);
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, life);
    bus().subscribe<EarnedExtraLife>([this](const auto& e) { OnEarnedExtraLife(e); }, life);
    // Both ends start at the centre, giving a line of no length until update moves the second one
    // to the player.
    if (line != nullptr) line->positions = {{0, 0, 0}, {0, 0, 0}};
    tint(alpha);
}

void LineToPlayerLogic::tint(float a) {
    if (line == nullptr) return;
    line->startColor = engine::Color::white().withAlpha(a);
    line->endColor = engine::Color::white().withAlpha(a);
}

void LineToPlayerLogic::update() {
    if (stopped_ || line == nullptr || player == nullptr) return;
    // The fade rate is 0.84 a second: a loop flash from 1 to 0.2 takes just under a second, and
    // the fade after a death from 0.2 to 0 about a quarter of one.
    const float step = 0.014f * 60.0f * time().deltaTime;
    line->positions = {{0, 0, 0}, player->transform().position()};
    if (playerDied) {
        alpha -= step;
        if (alpha < 0.0f) {
            alpha = 0.0f;
            // Once invisible after a death, update does nothing until an extra life clears this
            // flag.
            stopped_ = true;
        }
        tint(alpha);
    } else if (alpha > 0.2f) {
        alpha = std::max(0.2f, alpha - step);
        tint(alpha);
        // Width follows the flash from 0.5 at alpha 1 down to 0.1 at alpha 0.2; at 0.6 it is 0.3.
        float w = 0.1f + (alpha - 0.2f) / 0.8f * 0.4f;
        line->startWidth = line->endWidth = w;
    }
}

void LineToPlayerLogic::OnCompletedLoop(const CompletedLoopEvent&) {
    alpha = 1.0f;
    tint(alpha);
}

void LineToPlayerLogic::OnPlayerDied(const PlayerDiedEvent&) { playerDied = true; }

void LineToPlayerLogic::OnEarnedExtraLife(const EarnedExtraLife&) {
    playerDied = false;
    stopped_ = false;
    alpha = 0.2f;
    tint(alpha);
    // The width must be set here, because update leaves it alone while alpha rests at 0.2.
    if (line != nullptr) line->startWidth = line->endWidth = 0.1f;
}

// Multiplier line -------------------------------------------------------------------------------------------------

engine::Vec3 MultiplierLine::getPosFromAngle(float angle) {
    float r = angle * engine::kDegToRad;
    return {200.0f * std::sin(r), 200.0f * std::cos(r), 0.0f};
}

void MultiplierLine::awake() {
    auto life = weakLife();
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, life);
    bus().subscribe<CompletedLoopEvent>([this](const auto& e) { OnCompletedLoop(e); }, life);
    if (line == nullptr) line = getComponent<engine::LineRenderer>();
    if (line != nullptr) line->setEnabled(false);
    a = start_value;
}

void MultiplierLine::start() {
    if (line == nullptr) line = getComponent<engine::LineRenderer>();
    if (player == nullptr)
        if (engine::GameObject* o = engine().find("Player")) player = o->getComponent<Player>();
    if (line != nullptr) line->setEnabled(false);
    angleToEnable = 180;
    int best = Player::playerHighScoreDailyTournament;
    if (GameManager::playingDaily && best > 0) {
        // Fifty points make one full loop, and the mark stands one point above the best. A best of
        // 24 gives 25 / 50 * 360 = 180 degrees, and the line may appear from 80 degrees on. Past
        // one loop the angle exceeds 360, so it is compared with the player's total angle.
        highestAngle = std::floor(static_cast<float>(best + 1) / 50.0f * 360.0f);
        angleToEnable = static_cast<int>(highestAngle) - 100;
    }
    setDotted();
    tint(0.0f);
}

void MultiplierLine::setDotted() {
    if (line == nullptr) return;
    line->startWidth = line->endWidth = 0.2f;
    line->dashLength = 0.6f;
    line->dashGap = 0.5f;
    // Leaving solid mode here sends update back to its pulsing branch.
    solid = false;
}

void MultiplierLine::tint(float value) {
    if (line == nullptr) return;
    line->startColor = engine::Color::white().withAlpha(value);
    line->endColor = engine::Color::white().withAlpha(value);
}

void MultiplierLine::startFlash() {
    if (line == nullptr) return;
    // A dash length of zero draws the line unbroken. The flag set below makes update fade the line
    // instead of pulsing it.
    line->dashLength = 0.0f;
    a = start_value;
    alpha = 1.0f;
    solid = true;
}

void MultiplierLine::OnGameStarted(const GameStartedEvent&) {
    gameObject().setActive(true);
    if (line != nullptr) line->startWidth = line->endWidth = 0.2f;
}

void MultiplierLine::OnCompletedLoop(const CompletedLoopEvent&) {
    // On daily runs a loop means nothing to this line; its flash starts in update, when the mark
    // is reached.
    if (GameManager::playingDaily || line == nullptr) return;
    startFlash();
    line->setEnabled(true);
}

void MultiplierLine::update() {
    if (line == nullptr || player == nullptr) return;
    const bool daily = GameManager::playingDaily;
    const float dt = time().deltaTime;
    // While hidden, this branch only waits for the angle at which to show. A daily line whose mark
    // was already reached stays hidden.
    if (!line->enabled()) {
        bool show = daily ? (Player::playerHighScoreDailyTournament > 0 && player->playerAngleTotal > angleToEnable)
                          : player->playerAngle > 180.0f;
        if (show && !(daily && achievedHighest)) {
            line->setEnabled(true);
            setDotted();
            tint(0.0f);
            alpha = 0.0f;
            a = start_value;
            // The daily line points at the record's angle; otherwise the end point is left as it
            // was.
            if (daily && line->positions.size() >= 2) line->positions[1] = getPosFromAngle(highestAngle);
        }
        return;
    }
    if (daily && !achievedHighest && player->playerAngleTotal >= highestAngle) {
        achievedHighest = true;
        startFlash();
    }
    if (solid) {
        // The power makes the fade independent of frame rate: 0.9 per frame at 60 frames a second,
        // about 0.73 s from 1 to below 0.01. Meanwhile the line widens from 0 towards 1.5.
        alpha *= std::pow(0.9f, 60.0f * dt);
        line->startWidth = line->endWidth = (1.0f - alpha) * 1.5f;
        if (alpha < 0.01f) {
            alpha = 0.0f;
            line->setEnabled(false);
            setDotted();
            a = start_value;
            // The mark is passed once in a daily run, so the whole object goes idle until
            // OnGameStarted activates it.
            if (daily) gameObject().setActive(false);
        }
    } else {
        // Pulses between 0.2 and 0.6. The start value is minus a quarter turn, where the sine is
        // -1, so each pulse begins at its dimmest.
        alpha = (FastMath::FastTrig::Sin(a) + 2.0f) * 0.2f;
        a += 0.1f * 60.0f * dt;
        // Taking off a full turn keeps the angle within about -pi to pi without a visible jump.
        if (a > 3.14159f) a -= 6.2831f;
    }
    tint(alpha);
}
