// What a touch between the ball and an obstacle or pickup does, how the ball dies, and the extra life.
#include <cmath>

#include "engine/core/Engine.h"
#include "game/core/GameManager.h"
#include "game/core/JumpPickup.h"
#include "game/core/Player.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/ObstacleShapes.h"
#include "game/obstacles/PoolManager.h"
#include "game/pickups/Blast.h"
#include "game/pickups/ExplosionManager.h"
#include "game/pickups/MarioMushroom.h"
#include "game/pickups/Pickup.h"
#include "game/pickups/ThunderboltEffect.h"
#include "game/presentation/CameraLogic.h"
#include "game/presentation/ExplosionSprite.h"
#include "game/replay/RunRecorder.h"
#include "game/services/CloudVariables.h"
#include "game/services/AnalyticsManager.h"
#include "game/offer/AdManager.h"
#include "game/services/Reports.h"

using namespace GameEventType;
using Type = SpawnParam::ObstacleType;

JumpPickup& Player::jumpComponent() {
    if (jump_ == nullptr) jump_ = getComponent<JumpPickup>();
    if (jump_ == nullptr) jump_ = &gameObject().addComponent<JumpPickup>();
    return *jump_;
}

// The flag goes up before the effect is applied, so ApplyEffect runs with it already set; the next
// onTriggerEnter clears it.
void Player::AddJump() {
    jumpStartedFromObstacle = true;
    jumpComponent().ApplyEffect();
}

// The multiplier is raised first so that the event carries the new value: the first smash of a
// blast turns 0 into 1 and reports 1. A non-zero multiplier also keeps bounceOff from adding a
// jump.
void Player::addBlastCombo() {
    comboMultiplier += 1;
    triggerEvent(AddedComboEvent{comboMultiplier, transform().position(), 0});
}

// The hit event goes out on each call, but a jump follows only when no jump modifier and no combo
// is in force.
void Player::bounceOff() {
    triggerEvent(HitObstacleEvent{false});
    if (jumpModifier == 0.0f && comboMultiplier == 0) AddJump();
}

void Player::addTinyBlast() {
    if (!GameManager::playingDaily) return;
    auto* blast = getComponent<Blast>();
    if (blast == nullptr) blast = &gameObject().addComponent<Blast>();
    blast->ApplySmallBlast();
}

void Player::stretch() {
    if (!isBlasting && droppedFromBlast) yScaleTest = 1.5f;
}

// Tells whether the contact was on the side that the ball survives. An allBlack obstacle has no
// such side; daily runs and tubes use the end test, and other shapes go by the ball's direction of
// travel.
bool Player::whiteSideMet(const Obstacle& o) const {
    if (o.allBlack) return false;
    const engine::Transform& t = o.transform();
    engine::Vec2 pos = t.position().xy();
    engine::Vec2 ball = transform().position().xy();
    engine::Vec3 scale = t.lossyScale();
    // True when the ball is farther from the end point (along up) than the side point is, so only
    // contacts near that end fail. For a tube at the origin with scale 1 and up as +y, the end is
    // (0, 1.9), the side (0.54, 0) and the limit 3.61 + 0.29 = 3.90 squared. A ball at (0.6, 0)
    // gives 3.97 and passes; one at (0.6, 0.5) gives 2.32 and fails.
    auto endAndSide = [&](float endDistance, float sideDistance) {
        engine::Vec2 e = pos + t.up() * (endDistance * scale.y);
        engine::Vec2 s = pos + t.right() * (sideDistance * scale.x);
        return (ball - e).lengthSquared() > (s - e).lengthSquared();
    };
    if (GameManager::playingDaily) {
        // Half the drawn sprite's height along up and half its width along right (a tube's end is deadly).
        engine::Vec2 half{0.5f, 0.5f};
        if (o.sprite != nullptr && o.sprite->sprite != engine::kNoSprite) {
            const engine::Vec2 bounds = engine().sprites().get(o.sprite->sprite).bounds;
            // The object's scale is left out here because endAndSide multiplies it in.
            half = {0.5f * bounds.x * o.sprite->size.x, 0.5f * bounds.y * o.sprite->size.y};
        }
        return endAndSide(half.y, half.x);
    }
    if (o.currentType == Type::TUBE) return endAndSide(1.9f, 0.54f);
    if (jumpVel > 0.0f) return true;
    // Falling: only the half that faces the centre is safe.
    engine::Vec2 toBall = ball - pos;
    // The centre is the world origin. With the obstacle at (0, 10), a ball at (0, 9.5) gives 0 * 0
    // + -0.5 * 10 = -5 and passes, while one at (0, 10.5) gives +5 and fails.
    return engine::dot(toBall, pos) < 0.0f;
}

// Runs for super black obstacles that did not kill the ball. The thunderbolt is spent only if it
// alone saved the ball, so a white-side hit or another protection leaves it in place.
void Player::survivedHit(bool whiteSide) {
    bool otherProtection = isBlasting || !droppedFromBlast || mushroomActive || blastedNoCollision || megaJumping;
    if (!whiteSide && thunderbolt > 1.1f && !otherProtection) {
        // The thunderbolt is used up by the hit it saved the player from.
        if (auto* bolt = getComponent<ThunderboltEffect>(); bolt != nullptr && bolt->enabled()) {
            bolt->RemoveEffect();
        } else {
            // With no enabled effect component to undo the boost, the value is put back by hand;
            // at 1.0 onTriggerEnter no longer counts it as protection.
            thunderbolt = 1.0f;
            normalizeTrail();
        }
    }
    if (mushroomActive) {
        if (cameraLogic != nullptr) cameraLogic->shakeCamera(1.75f, 0.925f, false);
        triggerEvent(HitObstacleEvent{false});
        yScaleTest = 1.5f;
    } else if (cameraLogic != nullptr) {
        cameraLogic->shakeCamera(3.5f, 0.925f, false);
    }
    // Stops a fall at the obstacle; a rising ball, a mega jump and the mushroom keep their
    // velocity.
    if (!megaJumping && !mushroomActive && jumpVel < 0.0f) jumpVel = 0.0f;
    triggerEvent(HitObstacleEvent{true});
}

// Sorts a contact in order: pickups, then obstacles that are not super black, which are smashed
// without harm, then super black ones, which can kill. The early returns matter, since the code
// after each one assumes the earlier kinds are gone.
void Player::onTriggerEnter(engine::Collider& other) {
    if (playerDied) return;
    jumpStartedFromObstacle = false;
    engine::GameObject& obj = other.gameObject();
    if (obj.tag() == "Pickup") {
        // Touching a pickup never harms the ball; a half-faded one is not collected yet.
        if (Pickup* pickup = obj.getComponent<Pickup>(); pickup != nullptr && pickup->isReady()) {
            // Also calls off a death that graceRoutine is still waiting to carry out.
            pausePlayerMovement = false;
            pickup->ApplyPickup();
        }
        stretch();
        return;
    }
    if (obj.tag() != "Obstacle") return;
    Obstacle* o = obj.getComponent<Obstacle>();
    if (o == nullptr || !o->active) return;
    if ((o->isSuperBlack || o->allBlack) && o->suckedIn) return;
    // Smashing an ordinary obstacle during the grace wait rescues the ball, because graceRoutine
    // kills only while this flag is still set.
    if (!o->isSuperBlack) pausePlayerMovement = false;

    bool isProtected = false;
    if (!isBlasting && droppedFromBlast) {
        isProtected = mushroomActive || blastedNoCollision || megaJumping;
        normalizeTrail();
        // A super black contact leaves this flag up, so survivedHit still sees it and does not
        // spend the thunderbolt as well.
        if (!o->isSuperBlack) blastedNoCollision = false;
    } else if (o->isSuperBlack) {
        isProtected = true;
    }

    if (!o->isSuperBlack) {
        o->Explode(true);
        ++obstaclesSmashed;
        if (cameraLogic != nullptr) cameraLogic->shakeCamera(2.0f, 0.925f, false);
        if (!GameManager::playingDaily && isBlasting) addBlastCombo();
        else bounceOff();
        stretch();
        return;
    }

    // One contact must count once. A new one needs an onTriggerExit since the last, more than 0.5
    // on the obstacle's contact timer and no running extra-life invincibility.
    if (o->playerTouching || o->timeSincePlayerContact <= 0.5f || extraLifeInvincibilityTime > 0.0f) return;
    o->timeSincePlayerContact = 0.0f;
    o->playerTouching = true;
    bool white = whiteSideMet(*o);
    if (isProtected || white || thunderbolt > 1.0f) {
        survivedHit(white);
        if (white && (o->currentType == Type::TUBE || GameManager::playingDaily)) {
            // Outside daily runs a rising ball keeps its own jump. A falling one still bounces,
            // because survivedHit has at most raised its negative jumpVel to 0, which passes the
            // <= 0 test.
            if (!GameManager::playingDaily && isBlasting) addBlastCombo();
            else if (GameManager::playingDaily || jumpVel <= 0.0f) bounceOff();
            stretch();
        }
        o->Explode(true);
        ++obstaclesSmashed;
        return;
    }
    // The flag doubles as a guard: while one death is pending, a second black contact neither
    // starts another routine nor changes the recorded cause.
    if (!pausePlayerMovement) {
        pausePlayerMovement = true;
        deathCause = o->currentType == Type::TRIANGLE && o->dist == 0.0f ? "spike" : "black obstacle";
        startCoroutine(graceRoutine());
    }
}

void Player::onTriggerExit(engine::Collider& other) {
    if (other.gameObject().tag() != "Obstacle") return;
    if (Obstacle* o = other.getComponent<Obstacle>(); o != nullptr && o->isSuperBlack) o->playerTouching = false;
}

engine::Routine Player::graceRoutine() {
    co_await engine::nextFrame();
    float stepAt = time().fixedTime;
    co_await engine::until([this, stepAt] { return time().fixedTime > stepAt; });
    if (pausePlayerMovement) setPlayerDead(false);
}

// The guard lets a death through once and blocks it during extra-life invincibility, so the
// effects and finishRun do not repeat for the same death.
void Player::setPlayerDead(bool landedOnCenter) {
    if (playerDied || extraLifeInvincibilityTime > 0.0f) return;
    if (landedOnCenter) deathCause = "landed";
    // Kept for OnEarnedExtraLife, which gives the ball this modifier back.
    jumpModiferAtDeath = jumpModifier;
    if (outlineSpinner != nullptr) outlineSpinner->setActive(false);
    engine::Vec3 at = transform().position();
    if (engine::GameObject* fx = PoolManager::take(PoolManager::spriteExplosionPool, at))
        if (auto* es = fx->getComponent<ExplosionSprite>())
            {
            es->setScale(1.5f * transform().localScale().x);
            es->setColor(engine::Color::white().withAlpha(0.75f));
        }
    ExplosionManager::createExplosion(at, 5, false);
    if (playerExplosionPS != nullptr) {
        playerExplosionPS->transform().setPosition(at);
        playerExplosionPS->play();
    }
    playerDied = true;
    showBall(false);
    finishRun();
}

// Decides whether a second life can be offered, saves the records either way, and announces the
// death last, so listeners find the scores already stored.
void Player::finishRun() {
    bool possibleRevival = false;
    if (!alreadyEarnedSecondLife && !GameManager::tutorialModeOn())
        if (engine::GameObject* ads = engine().find("AdManager"))
            if (auto* manager = ads->getComponent<AdManager>()) possibleRevival = manager->shouldDisplayVideoOption();
    // A replay offers the second chance exactly where its run had it offered.
    if (std::optional<bool> replayed = RunRecorder::replayOffersExtraLife())
        possibleRevival = *replayed && !alreadyEarnedSecondLife && !GameManager::tutorialModeOn();
    if (!GameManager::tutorialModeOn()) {
        if (GameManager::playingDaily) saveHighScoresForDaily();
        else saveHighScores();
    }
    // While a revival is on offer the total stays as it is, since runPlayTime may still grow. The
    // time is added once later, at the second death or when the player declines in OnPlayerDied.
    if (!possibleRevival) {
        CloudVariables::PlaytimeSecondsTotal.set(CloudVariables::PlaytimeSecondsTotal.get() +
                                                 static_cast<int>(runPlayTime));
        CloudVariables::Save();
    }
    triggerEvent(PlayerDiedEvent{possibleRevival, false});
}

// Handles both the event from finishRun and the one with choseSkull set, which declines the offer.
// Died is raised only when the run is truly over.
void Player::OnPlayerDied(const PlayerDiedEvent& e) {
    if (e.choseSkull) {
        optedOut = true;
        // The run ends here rather than at its first death: its play time counts as any other run's.
        CloudVariables::PlaytimeSecondsTotal.set(CloudVariables::PlaytimeSecondsTotal.get() +
                                                 static_cast<int>(runPlayTime));
        CloudVariables::Save();
    } else if (e.possibleRevival) {
        return;  // the offer is showing
    }
    // The game-over screen takes it from here: its restart reloads the scene.
    if (e.choseSkull || !e.possibleRevival) {
        Died.invoke();
        AnalyticsManager::LogGameOverEvent();
    }
}

// Revives the ball at most once a run. The modifier and velocity are written after ApplyEffect so
// that they replace whatever it sets.
void Player::OnEarnedExtraLife(const EarnedExtraLife&) {
    if (alreadyEarnedSecondLife) return;
    pausePlayerMovement = false;
    playerDied = false;
    alreadyEarnedSecondLife = true;
    // Meanwhile super black contacts are ignored and setPlayerDead does nothing.
    extraLifeInvincibilityTime = 0.5f;
    jumpComponent().ApplyEffect();
    jumpModifier = jumpModiferAtDeath;
    jumpVel = 0.6f;
    showBall(true);
    if (trail != nullptr) trail->emitting = true;
    auto* mushroom = getComponent<MarioMushroom>();
    if (mushroom == nullptr) mushroom = &gameObject().addComponent<MarioMushroom>();
    mushroom->ApplyEffect();
}
