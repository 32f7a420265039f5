/*
 * Moves the ball around the ring and keeps the run's score, records and look. start() resets the
 * run, finds the scene objects and subscribes to the bus; each update() then animates the sprite
 * and, while the ball lives, hands over to orbitStep(), which turns finger input into angle,
 * position and, in daily mode, score. The height used there, jumpModifier, is shared with the jump
 * component. Classic scoring comes through increaseScore() and completeLoop() instead. Records are
 * read from the cloud variables, and flags make sure that beating one is announced once rather
 * than on every further point.
 */
#include "game/core/Player.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"
#include "game/core/CirclePath.h"
#include "game/core/GameManager.h"
#include "game/core/JumpPickup.h"
#include "game/presentation/CameraLogic.h"
#include "game/services/CloudVariables.h"

using namespace GameEventType;

namespace {
constexpr const char* kScene = "MyScene";
// 2^31, the first float past the largest int.
constexpr float kMaxScoreAsFloat = 2147483648.0f;
}

// The value -1 in framesSinceExplosion means that no explosion is being counted.
void Player::resetStatics() {
    Died.clear();
    playerHighScore = 0;
    playerHighScoreDailyTournament = 0;
    blackHole = false;
    magnetEnabled = false;
    framesSinceExplosion = -1;
}

// runPlayTime grows only in update() frames where the ball is alive and the menu is closed, so
// this stays false until the first such frame has passed.
bool Player::isPlaying() const {
    return runPlayTime > 0.0f && !playerDied && time().timeScale > 0.0f && !GameManager::inMainMenu();
}

void Player::loadRecords() {
    playerHighScore = CloudVariables::HighestNormalModeScore.get();
    playerHighScoreDailyTournament = CloudVariables::HighestDailyModeScore.get();
    playerFarthestDistance = CloudVariables::FarthestLeapDistance.get();
    highestMultiplier = CloudVariables::HighestMultiplier.get();
    highestPhase = CloudVariables::HighestPhase.get();
    totalMedalsEarned = CloudVariables::DailyModeMedalsTotal.get();
}

// The flags can be cleared here but not raised. With a score of 120 over an old best of 100, a
// loaded best of 150 clears the flag, and the high score event fires again once the score passes
// 150.
void Player::OnCloudLoaded() {
    loadRecords();
    beatPreviousHighScore = beatPreviousHighScore && score > playerHighScore;
    beatPreviousFarthestDistance = beatPreviousFarthestDistance && currentFarthestDistance > playerFarthestDistance;
}

void Player::start() {
    loadRecords();
    cloudLoads_.listen([this] { OnCloudLoaded(); });
    dailyScore = 0.0f;
    phase = 1;
    earnedStar = dailyUnlockedThisRound = optedOut = false;
    score = 0;
    numObstaclesDestroyed = 0;
    currentFarthestDistance = 0;
    beatPreviousHighScore = beatHighScoreDaily = beatPreviousFarthestDistance = beatHighestPhase = false;
    hasAchievedHighestMultiplier = false;

    showBall(false);
    if (ps != nullptr) ps->gameObject().setActive(false);
    if (outlineSpinner != nullptr) outlineSpinner->setActive(false);

    blackHole = false;
    magnetEnabled = false;
    framesSinceExplosion = -1;

    droppedFromBlast = true;
    megaJumping = blastedNoCollision = mushroomActive = alreadyEarnedSecondLife = false;
    extraLifeInvincibilityTime = 0.0f;
    jumpModiferAtDeath = 0.0f;
    runPlayTime = 0.0f;
    jumpCombo = 1;
    comboMultiplier = 0;
    thunderbolt = 1.0f;

    if (engine::GameObject* o = engine().findIncludingInactive("PlayerExplosion"))
        playerExplosionPS = o->getComponent<engine::ParticleSystem>();
    // showBall(false) may already have deactivated this object, so the search has to include
    // inactive ones.
    if (engine::GameObject* o = engine().findIncludingInactive("PlayerSprite")) {
        playerSpriteGO = o;
        playerSprite = o->getComponent<engine::SpriteRenderer>();
    }
    if (engine::GameObject* o = engine().findIncludingInactive("InvinciblePS")) ps = o->getComponent<engine::ParticleSystem>();
    if (engine::GameObject* o = engine().find("CirclePath")) circlePath = o->getComponent<CirclePath>();
    if (engine::GameObject* o = engine().find("Main Camera")) {
        cameraObj = o->getComponent<engine::Camera>();
        cameraLogic = o->getComponent<CameraLogic>();
    }
    if (trail == nullptr) trail = getComponent<engine::TrailRenderer>();
    if (playerCollider == nullptr) playerCollider = getComponent<engine::CircleCollider2D>();

    jumpComponent().ApplyEffect();
    // Set after ApplyEffect() so that these starting values stand whatever the effect wrote. The
    // daily run starts much higher above the ring than the classic one.
    jumpModifier = GameManager::playingDaily ? 32.0f : 12.0f;
    jumpVel = 0.3f;

    auto life = weakLife();
    bus().subscribe<EarnedExtraLife>([this](const auto& e) { OnEarnedExtraLife(e); }, life);
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, life);
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, life);
    bus().subscribe<TappedToStart>([this](const auto& e) { OnTappedToStart(e); }, life);
    bus().subscribe<NewSeedReceivedFromServer>([this](const auto& e) { OnNewSeedReceivedFromServer(e); }, life);
    bus().subscribe<JumpStarted>([this](const auto& e) { OnJumpStarted(e); }, life);
    bus().subscribe<NewLevelReached>([this](const auto& e) { OnNewLevelReached(e); }, life);

    engine().targetFrameRate = 60;
    playerAngleAccel = 0.0f;
    playerAngleVel = 0.0f;
    playerAngle = 0.1f;
    playerAngleTotal = 0.0f;
}

void Player::showBall(bool shown) {
    for (engine::GameObject* o : {leftEye, rightEye, face, playerSpriteGO})
        if (o != nullptr) o->setActive(shown);
}

// Starts the entrance that update() plays out. The alpha begins below zero, so at 2 per second the
// ball stays invisible for 0.05 s and is opaque after 0.55 s; the stretch of 8 shrinks by 0.4 a
// frame and is gone after 20 frames.
void Player::showUp() {
    showBall(true);
    jumpVel = 0.3f;
    playerAlpha = -0.1f;
    spawnStretchY = 8.0f;
    if (spawnParticles != nullptr) spawnParticles->play();
}

void Player::OnGameStarted(const GameStartedEvent&) { showUp(); }
void Player::OnTappedToStart(const TappedToStart&) { showUp(); }

void Player::update() {
    // A finger on a button is the interface's, not a finger on the game.
    fingerOnGame = engine::ui::gameTouchCount(engine()) > 0;
    if (GameManager::inMainMenu()) return;
    const engine::Time& t = time();
    float dt = t.deltaTime;
    float real = t.unscaledDeltaTime;

    // Whoever sets this to 0 starts a short count: the next update makes it 1, the one after puts
    // it back to -1.
    if (framesSinceExplosion >= 0) {
        ++framesSinceExplosion;
        if (framesSinceExplosion > 1) framesSinceExplosion = -1;
    }
    if (jumpVel < -0.1f) jumpCombo = 1;
    // In daily mode the ball must fall faster than 0.285 before a blast counts as over; in classic
    // mode the first downward movement is enough.
    float dropThreshold = GameManager::playingDaily ? -0.285f : 0.0f;
    if (jumpVel < dropThreshold && !droppedFromBlast && !isBlasting) droppedFromBlast = true;

    // The angle grows clockwise from the top of the ring, opposite to the usual rotation sense,
    // hence the minus sign; it keeps the ball's top pointing away from the centre.
    transform().setLocalRotation(-playerAngle);
    engine::Vec3 s = transform().localScale();
    if (s.x != targetScale2 || s.y != targetScale2) transform().setLocalScale({targetScale2, targetScale2, 1.0f});
    if (playerSpriteGO != nullptr)
        playerSpriteGO->transform().setLocalScale({1.0f + xScaleTest, 1.0f + yScaleTest + spawnStretchY, 1.0f});
    if (spawnStretchY > 0.0f) spawnStretchY = std::max(0.0f, spawnStretchY - 0.4f);
    if (playerAlpha < 1.0f) {
        // Fading, squash and protection run on unscaled time, so they go on at normal speed when
        // the time scale is changed.
        playerAlpha = std::min(playerAlpha + 2.0f * real, 1.0f);
        if (playerSprite != nullptr) playerSprite->color = engine::Color::white().withAlpha(std::max(playerAlpha, 0.0f));
    }
    yScaleTest = std::max(0.0f, yScaleTest - bounce_retract_ammt * 60.0f * real);
    xScaleTest = std::max(0.0f, xScaleTest - 0.01f * 60.0f * real);
    if (extraLifeInvincibilityTime > 0.0f) extraLifeInvincibilityTime -= real;
    if (ps != nullptr && ps->gameObject().activeSelf() && !ps->isAlive()) ps->gameObject().setActive(false);

    // Everything above still runs for a dead ball, so its animations can finish; the orbit and the
    // run clock stop here. A movement pause stops just the orbit, and the clock keeps counting.
    if (playerDied) return;
    if (!pausePlayerMovement) orbitStep(dt);
    runPlayTime += dt;
}

void Player::orbitStep(float dt) {
    // During a blast the finger and the friction have no say, and the ball keeps the angular
    // velocity it was given.
    if (!isBlasting) {
        const bool touching = fingerOnGame;
        playerAngleAccel = touching ? ANGLE_ACCEL : 0.0f;
        playerAngleVel = std::clamp(playerAngleVel, -MAX_PLAYER_VEL, MAX_PLAYER_VEL);
        // Raising the friction to 60 * dt makes it independent of frame rate: a frame at 60 fps
        // multiplies by 0.88, one at 30 fps by 0.7744, the same as two of the shorter ones.
        if (!touching) playerAngleVel *= std::pow(0.88f, 60.0f * dt);
        else playerAngleVel += playerAngleAccel * 60.0f * dt;
        if (jumpModifier < 0.0f) jumpModifier = 0.0f;
    }
    float R = circlePath != nullptr ? circlePath->getRadius() : 2.25f;
    float d = R + jumpModifier;
    // Scales the turn by the distance so that the ball covers the same arc length at each height.
    // On the ring the factor is 1; at height 12 it is 2.25 / 14.25, about 0.158, so a high ball
    // turns far more slowly around the centre.
    float k = R / d;
    actualPlayerVel = thunderbolt * 60.0f * dt * playerAngleVel * k;
    playerAngle += thunderbolt * k * playerAngleVel * 60.0f * dt;

    if (GameManager::playingDaily) {
        playerAngleTotal += actualPlayerVel;
        // The factor is 50 / 360, so a full turn of 360 degrees earns 50 points, the value of
        // SCORE_PER_LOOP. The sum is kept as a float because one frame often adds less than a
        // point.
        dailyScore += actualPlayerVel * 0.1388889f;
        // Past the largest int the score stays there: a float beyond it has no int value (the cast would
        // come out negative), and the records, the boards and the server keep scores as ints.
        score = dailyScore >= kMaxScoreAsFloat ? std::numeric_limits<int>::max() : static_cast<int>(dailyScore);
        if (score > playerHighScoreDailyTournament && !beatHighScoreDaily) {
            beatHighScoreDaily = true;
            triggerEvent(NewHighScoreReachedEvent{});
        }
    }

    if (playerAngle > 360.0f) {
        // Subtracting keeps the overshoot: 362 becomes 2, so no movement is lost at the top.
        // Crossing backwards below zero wraps as well but does not take a loop away.
        playerAngle -= 360.0f;
        if (!GameManager::playingDaily) completeLoop();
    } else if (playerAngle < 0.0f) {
        playerAngle += 360.0f;
    }

    playerDistance = d;
    updateFarthestDistance(d);

    // Sine gives x and cosine gives y, so angle 0 is straight above the centre and 90 is to its
    // right.
    float theta = playerAngle * engine::kDegToRad;
    actualPlayerPos = {d * std::sin(theta), d * std::cos(theta)};
    transform().setPosition({actualPlayerPos.x, actualPlayerPos.y, 0.0f});
}

// The multiplier is raised before the event, so listeners receive the new value: the first loop
// from a multiplier of 1 reports 2.
void Player::completeLoop() {
    ++loopsCompleted;
    ++scoreMultiplier;
    triggerEvent(CompletedLoopEvent{scoreMultiplier});
    if (scoreMultiplier > highestMultiplier) {
        highestMultiplier = scoreMultiplier;
        hasAchievedHighestMultiplier = true;
        CloudVariables::HighestMultiplier.set(highestMultiplier);
    }
}

// Distance is measured from the centre of the ring and cut to whole units, so 14.25 counts as 14.
// With no earlier record (0) nothing is announced, which spares a first run the message; daily
// runs track the distance but do not announce it either.
void Player::updateFarthestDistance(float d) {
    currentFarthestDistance = std::max(currentFarthestDistance, static_cast<int>(d));
    if (!GameManager::playingDaily && !beatPreviousFarthestDistance && playerFarthestDistance > 0 &&
        currentFarthestDistance > playerFarthestDistance) {
        beatPreviousFarthestDistance = true;
        triggerEvent(BeatFarthestDistance{});
    }
}

// The counter goes up even in daily mode, where the score comes from the orbit instead. The limit
// is tested by subtracting from the largest int, since adding first could overflow.
void Player::increaseScore(int points) {
    ++numObstaclesDestroyed;
    if (GameManager::playingDaily) return;
    // Saturates instead of wrapping to a negative score.
    score = points > 0 && score > std::numeric_limits<int>::max() - points ? std::numeric_limits<int>::max()
                                                                           : score + points;
    // Equalling the record is not beating it. playerHighScore stays as it was here, so without the
    // flag each later point would raise the event again.
    if (score > playerHighScore && !beatPreviousHighScore) {
        beatPreviousHighScore = true;
        triggerEvent(NewHighScoreReachedEvent{});
    }
}

void Player::OnJumpStarted(const JumpStarted& e) {
    if (e.bonus) increaseScore(BONUS_JUMP_POINTS);
}

void Player::OnNewLevelReached(const NewLevelReached& e) {
    if (highestPhase < e.levelNumber) {
        beatHighestPhase = true;
        highestPhase = phase;
        CloudVariables::HighestPhase.set(highestPhase);
        CloudVariables::Save();
    }
}

// A new seed starts the daily best from zero in memory; the cloud variable is not touched here.
// Clearing the flag lets the high score event fire again, as soon as the score reaches 1.
void Player::OnNewSeedReceivedFromServer(const NewSeedReceivedFromServer&) {
    playerHighScoreDailyTournament = 0;
    beatHighScoreDaily = false;
}

// The spikes take the new colour at full strength but keep their own alpha, so a change of colour
// does not disturb how visible they are.
void Player::setOutlineColor(engine::Color c) {
    if (playerOutline != nullptr)
        if (auto* sr = playerOutline->getComponent<engine::SpriteRenderer>()) sr->color = c * 0.8f;
    if (spikesOutline != nullptr)
        if (auto* sr = spikesOutline->getComponent<engine::SpriteRenderer>())
            sr->color = {c.r, c.g, c.b, sr->color.a};
}

// Gives the trail a taper from half a unit to a point, a quarter of a second long.
void Player::normalizeTrail() {
    if (trail == nullptr) return;
    trail->startWidth = 0.5f;
    trail->endWidth = 0.0f;
    trail->time = 0.25f;
}

