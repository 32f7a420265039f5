/*
 * Carries a pooled obstacle through its life. init leaves a copy idle; spawn resets it at almost
 * no size with its collider off; update grows it and then calls initCollider, which gives the body
 * its velocity. From then on update moves it, runs the daily expiry, fades it out once
 * readyForDelete is set and, outside the daily game, switches the collider by range. Explode ends
 * it early and pays the points. The player's death freezes it until an extra life is earned.
 * Obstacles share weak references to the player, circle path and manager, and a drawing-order
 * counter.
 */
#include "game/obstacles/Obstacle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "game/core/CirclePath.h"
#include "game/core/GameManager.h"
#include "game/core/GameRandom.h"
#include "game/core/Player.h"
#include "game/core/SpriteManager.h"
#include "game/core/View.h"
#include "game/daily/DailyChallengeLevel.h"
#include "game/obstacles/LinePaths.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/obstacles/ObstacleShapes.h"
#include "game/obstacles/PoolManager.h"
#include "game/presentation/ExplosionSprite.h"
#include "game/obstacles/Spike.h"
#include "game/scene/SortingLayers.h"

using namespace GameEventType;
using Type = SpawnParam::ObstacleType;

// findPeers skips a reference that is still set, so clearing them here is what makes the next call
// search again.
void Obstacle::resetStatics() {
    player.reset();
    circlePath.reset();
    obstacleManager.reset();
    zSort = 0;
}

// Looks up a peer when its weak reference is empty or dead. An object or component that is not
// found leaves the reference empty, which is why users test it first.
void Obstacle::findPeers() {
    engine::Engine& e = engine();
    auto lookUp = [&e]<typename T>(engine::WeakRef<T>& ref, const char* name) {
        if (ref) return;
        if (engine::GameObject* o = e.find(name))
            if (T* c = o->getComponent<T>()) ref = c->template weakAs<T>();
    };
    lookUp(player, "Player");
    lookUp(circlePath, "CirclePath");
    lookUp(obstacleManager, "Main");
}

// Fills in what is still null, so repeated calls are cheap and spawn need not rely on start having
// run. The order of shapes_ must match the indices in currentShape.
void Obstacle::bindComponents() {
    if (sprite == nullptr) sprite = getComponent<engine::SpriteRenderer>();
    if (rb == nullptr) rb = getComponent<engine::Rigidbody2D>();
    if (shapes_[0] == nullptr)
        shapes_ = {getComponent<CircleObstacle>(), getComponent<RectObstacle>(), getComponent<TriangleObstacle>(),
                   getComponent<TubeObstacle>()};
}

// The guard keeps a second awake from subscribing twice. The handlers capture this, so each
// subscription carries the component's weak life.
void Obstacle::awake() {
    if (subscribed_) return;
    subscribed_ = true;
    auto life = weakLife();
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, life);
    bus().subscribe<EarnedExtraLife>([this](const auto& e) { OnEarnedExtraLife(e); }, life);
}

void Obstacle::start() {
    bindComponents();
    findPeers();
}

void Obstacle::init() {
    gameObject().setTag("Obstacle");
    active = false;
    bindComponents();
    transform().reserveChildren(2);  // the extra-points marker, taken in play
    for (ObstacleShape* s : shapes_)
        if (s != nullptr) {
            s->prepareCollider();
            s->DisableObstacleType();
        }
    currentType = Type::NONE;
    gameObject().setActive(false);
}

// Falls back to a component search while the cache is unbound. NONE gives nullptr, and so does a
// missing shape, so callers must test the result.
ObstacleShape* Obstacle::currentShape() const {
    switch (currentType) {
    case Type::CIRCLE: return shapes_[0] != nullptr ? shapes_[0] : getComponent<CircleObstacle>();
    case Type::SQUARE: return shapes_[1] != nullptr ? shapes_[1] : getComponent<RectObstacle>();
    case Type::TRIANGLE: return shapes_[2] != nullptr ? shapes_[2] : getComponent<TriangleObstacle>();
    case Type::TUBE: return shapes_[3] != nullptr ? shapes_[3] : getComponent<TubeObstacle>();
    case Type::NONE: return nullptr;
    }
    return nullptr;
}

// spawn switches every shape off before enabling the current one, so a count above one means that
// a shape stayed on from an earlier use.
int Obstacle::collidersOn() const {
    int n = 0;
    for (const ObstacleShape* s : shapes_)
        if (s != nullptr && s->colliderOn()) ++n;
    return n;
}

// The shorter way round between two angles in whole degrees, from 0 to 180. For 350 and 10 the
// difference is 340, which is over 180, so the result is 20.
int Obstacle::distance(int a, int b) {
    int d = std::abs(b - a) % 360;
    return d > 180 ? 360 - d : d;
}

// Overwrites the state left by the copy's previous use. It sets the active flag but does not
// activate the game object; taking the copy from its pool does that.
void Obstacle::spawn(const SpawnParam& p) {
    bindComponents();
    findPeers();
    const bool daily = GameManager::playingDaily;
    rotationalVelocity = daily ? p.angularVelocity.z : 0.0f;
    movementLength = p.movementLength;
    movementSpeed = p.movementSpeed;
    if (p.lineObject != nullptr) p.lineObject->obstacle = &gameObject();
    tempAngle = 0.0f;
    // Negative means that the expiry countdown has not started.
    timeUntilExpires = -1.0f;
    float spawnAngle = p.spawnAngle;
    if (daily) {
        // Brings the angle into the range from 1 to below 360: 365 becomes 5, and 360 becomes 0
        // and then 1. One turn at most is taken off.
        if (spawnAngle >= 360.0f) spawnAngle -= 360.0f;
        if (spawnAngle < 1.0f) spawnAngle = 1.0f;
        float diff = spawnAngle - (player ? player->playerAngle : 0.0f);
        // A positive difference means that the obstacle lies ahead of the player, a negative one
        // behind. Up to a quarter of a degree behind counts as level, so that the expiry need not
        // wait for another lap.
        spawnPlayerAngleDiff = (diff > -0.25f && diff < 0.0f) ? 0.0f : diff;
    }

    suckedIn = forceColliderEnabled = playerDied = leftGravityField = velocityEffectedByGravity = readyForDelete = false;
    gravityEffected = false;
    isColliderEnabled = isGrowing = active = true;
    allBlack = p.allBlack;
    velocityBeforePlayerDied = {};
    velocity = p.velocity;
    innerCircle = nullptr;
    extraPoints = false;
    isSuperBlack = p.superBlack;

    if (!isSuperBlack && p.type == Type::CIRCLE) {
        bool extra = false;
        int score = player ? player->getScore() : 0;
        if (!daily) {
            if (score >= 10) extra = GameRandom::range(0, 99) >= 91;
        } else if (score >= 10 || p.forceWorthExtra) {
            // A forced extra skips both the score threshold and the call to decideExtraPoints.
            extra = p.forceWorthExtra || DailyChallengeLevel::decideExtraPoints();
        }
        if (extra) {
            engine::GameObject* marker = PoolManager::take(PoolManager::extraPointCirclePool, p.pos);
            // With no marker to be had the obstacle stays a plain one, so it does not pay extra
            // without showing it.
            if (marker != nullptr) {
                extraPoints = true;
                innerCircle = marker;
                transform().setLocalScale(1.0f);
                marker->transform().setParent(&transform(), false);
                marker->transform().setLocalPosition({0.0f, 0.0f, 0.0f});
                // Relative to the obstacle: at the full scale of 1.75 set below, the marker is
                // 1.05 across in scale.
                marker->transform().setLocalScale(0.6f);
                if (daily)
                    if (auto* sr = marker->getComponent<engine::SpriteRenderer>())
                        if (SpriteManager* sm = SpriteManager::Instance()) sr->sprite = sm->ShortBlast;
            }
        }
    }

    currentType = p.type;
    // Every shape goes off with its collider: a pooled copy that comes back as another shape keeps no
    // trace of the one before.
    for (ObstacleShape* s : shapes_)
        if (s != nullptr) s->DisableObstacleType();
    if (ObstacleShape* s = currentShape()) s->setEnabled(true);
    if (currentType == Type::CIRCLE)
        if (auto* c = getComponent<CircleObstacle>()) c->spawn();

    timeSincePlayerContact = 0.0f;
    playerTouching = false;
    tempScale = 0.001f;
    if (sprite != nullptr) {
        sprite->color = engine::Color::white();
        sprite->sortingOrder = SortingLayers::order(isSuperBlack ? SortingLayers::BlackObstacle : SortingLayers::Obstacle, zSort);
    }
    // Successive spawns take different drawing slots, and the remainder keeps the counter below
    // kSlots.
    zSort = (zSort + 1) % SortingLayers::kSlots;

    // The given scale survives for super black obstacles; the others get theirs from their
    // distance below.
    actualScale = extraPoints ? 1.0f : p.scale.x;
    transform().setLocalScale({0.001f, 0.001f, 1.0f});
    transform().setPosition(p.pos);
    float rot = -spawnAngle;
    // A daily obstacle can face another way than its place on the ring. An obstacleAngle outside 0
    // to 360 means none was given. The sign flips because ring angles run clockwise from the top.
    if (daily && p.obstacleAngle >= 0.0f && p.obstacleAngle <= 360.0f) rot = -p.obstacleAngle;
    transform().setRotation(rot);
    angle = spawnAngle;
    dist = p.distance;
    localAngle = p.obstacleAngle;

    if (!isSuperBlack) {
        float R = circlePath ? circlePath->getRadius() : 2.25f;
        // Distance beyond the ring, read from the transform, so the position must be set before
        // this.
        float e = transform().position().xy().length() - R;
        float lo = daily ? 40.0f : 1.0f, hi = daily ? 60.0f : 12.0f;
        e = std::clamp(e, lo, hi);
        // Shrinks evenly from 1.5 at the near bound to 0.8 at the far one. Halfway, at 6.5 in
        // normal play or 50 in the daily game, it gives 1.15.
        actualScale = 1.5f + (e - lo) / (hi - lo) * (0.8f - 1.5f);
        if (extraPoints) actualScale = 1.75f;
    }
    if (rb != nullptr) {
        rb->setVelocity({0.0f, 0.0f});
        rb->setAngularVelocity(0.0f);
    }
    // No collider while growing in.
    if (ObstacleShape* s = currentShape()) s->EnableCollider(false);
    isColliderEnabled = false;
}

// Runs once the obstacle is fully grown. Any turning done while growing is dropped: the rotation
// returns to its spawn value, and mRot starts from there.
void Obstacle::initCollider() {
    // Cleared first, or setColliderEnabled could find the flag already true and leave the shape's
    // collider untouched.
    isColliderEnabled = false;
    setColliderEnabled(true);
    if (rb == nullptr) return;
    // A kinematic body keeps its course when hit, while a dynamic one can be pushed and pulled.
    rb->setBodyType(isSuperBlack ? engine::physics::BodyType::Kinematic : engine::physics::BodyType::Dynamic);
    rb->setVelocity({0.0f, 0.0f});
    rb->setAngularVelocity(0.0f);
    float rot = -angle;
    if (GameManager::playingDaily && localAngle >= 0.0f && localAngle <= 360.0f) rot = -localAngle;
    transform().setRotation(rot);
    rb->setVelocity({velocity.x, velocity.y});
    mRot = rot;
}

// isColliderEnabled mirrors the shape's collider, so later changes should come through here to
// keep the two in step.
void Obstacle::setColliderEnabled(bool on) {
    if (on == isColliderEnabled) return;
    isColliderEnabled = on;
    if (ObstacleShape* s = currentShape()) s->EnableCollider(on);
}

// Deactivating the marker makes it idle for its pool. extraPoints stays set on purpose of the
// score: Explode calls this first and still pays the higher base. A second call does nothing.
void Obstacle::removeInnerCircle() {
    if (!extraPoints || innerCircle == nullptr) return;
    innerCircle->setActive(false);
    // Detached again, like every idle copy of a pool.
    innerCircle->transform().setParent(nullptr, false);
    innerCircle = nullptr;
}

void Obstacle::updateVisibility() {
    const engine::Transform& t = transform();
    const engine::Vec3 scale = t.lossyScale();
    float radius = std::max(scale.x, scale.y) * (currentType == Type::TUBE ? TubeObstacle::kHeight * 0.5f : 0.75f);
    // The old value is needed to catch the moment of leaving the screen; an obstacle that has not
    // yet appeared must not be removed.
    const bool wasVisible = isVisibleByCamera;
    isVisibleByCamera = isOnScreen(engine(), t.position().xy(), radius);
    // A daily obstacle whose expiry countdown runs goes back to its pool as soon as it leaves the screen.
    if (wasVisible && !isVisibleByCamera && GameManager::playingDaily && timeUntilExpires >= 0.0f) {
        removeInnerCircle();
        active = false;
        gameObject().setActive(false);
    }
}

void Obstacle::update() {
    if (!active || playerDied) return;
    const engine::Time& t = time();
    const float dt = t.deltaTime;
    const bool daily = GameManager::playingDaily;
    updateVisibility();
    // updateVisibility may just have sent this copy back to its pool.
    if (!active) return;

    // Motion.
    if (daily) {
        if (!suckedIn) {
            if (rotationalVelocity != 0.0f) {
                // The factor 60 makes the velocity degrees per sixtieth of a second: 0.5 turns 30
                // degrees a second, clockwise when positive.
                mRot -= rotationalVelocity * 60.0f * GameManager::deltaTime;
                transform().setRotation(mRot);
            }
            if (movementLength.y > 0.0f) {
                tempAngle += movementSpeed.y * 60.0f * GameManager::deltaTime;
                // Swings along the ray through the centre: dist 50 with length 5 moves between 45
                // and 55. Working from dist each time keeps errors from adding up.
                float d = dist + movementLength.y * std::sin(tempAngle);
                float r = angle * engine::kDegToRad;
                transform().setPosition({d * std::sin(r), d * std::cos(r), 0.0f});
            }
        }
    } else if (currentType == Type::TUBE && !suckedIn) {
        transform().setRotation(transform().rotation() - 60.0f * dt);
    }

    // Daily expiry.
    if (daily && player) {
        if (timeUntilExpires < 0.0f) {
            // Ahead of the player, the countdown starts when the player's angle passes the
            // obstacle's.
            if (spawnPlayerAngleDiff >= 0.0f) {
                if (player->playerAngle > angle) timeUntilExpires = 6.0f;
            } else if (player->playerAngle < angle) {
                // Behind the player, it first waits for the angle to wrap. Spawned at 30 with the
                // player at 200, the difference is -170; when the player reaches 5 it becomes 25,
                // and passing 30 then starts the countdown.
                spawnPlayerAngleDiff = angle - player->playerAngle;
            }
        } else if (timeUntilExpires > 0.0f) {
            timeUntilExpires = std::max(0.0f, timeUntilExpires - dt);
            if (timeUntilExpires == 0.0f) readyForDelete = true;
        }
    }

    // Removal.
    if (transform().position().xy().lengthSquared() > MAX_DISTANCE * MAX_DISTANCE && !isVisibleByCamera)
        readyForDelete = true;
    if (suckedIn && !Player::blackHole) readyForDelete = true;
    if (readyForDelete) {
        removeInnerCircle();
        if (sprite != nullptr) {
            // Fades by 15% per update; from full opacity it drops below 0.05 on the 19th.
            float a = sprite->color.a * 0.85f;
            sprite->color = engine::Color::white().withAlpha(a);
            if (a < 0.05f) {
                if (obstacleManager) obstacleManager->SetObstacleInactive(gameObject());
                else gameObject().setActive(false);
                return;
            }
        }
    }

    // Gravity after-effect.
    if (velocityEffectedByGravity && rb != nullptr && !isSuperBlack && (leftGravityField || !Player::magnetEnabled)) {
        engine::Vec2 v = rb->velocity();
        // Slows the body by 2.5% per update until its speed is 2 or less. From 4 that takes 28
        // updates.
        if (v.lengthSquared() > 4.0f) rb->setVelocity(v * 0.975f);
        else velocityEffectedByGravity = false;
    }

    timeSincePlayerContact += dt;

    // A fading obstacle must not grow, since growing would overwrite its alpha.
    if (isGrowing && !readyForDelete) {
        float g = daily ? 0.075f : 0.03f;
        // Unscaled time keeps growth at the same pace when game time is slowed. A scale of 1.5
        // takes about 0.83 seconds, or 0.33 in the daily game.
        tempScale += g * 60.0f * t.unscaledDeltaTime;
        if (tempScale >= actualScale) {
            tempScale = actualScale;
            isGrowing = false;
            transform().setLocalScale({actualScale, actualScale, 1.0f});
            if (sprite != nullptr) sprite->color = sprite->color.withAlpha(1.0f);
            initCollider();
        } else {
            transform().setLocalScale({tempScale, tempScale, 1.0f});
            if (sprite != nullptr) sprite->color = sprite->color.withAlpha(tempScale / actualScale);
        }
        // Leaves before the range rule, which could switch the collider on too early.
        return;
    }
    if (!daily) colliderRangeRule();
}

void Obstacle::colliderRangeRule() {
    if (!player) return;
    if (!isVisibleByCamera && !isSuperBlack) {
        setColliderEnabled(false);
        return;
    }
    engine::Vec2 d = player->transform().position().xy() - transform().position().xy();
    float s = d.lengthSquared();
    // Within about 31.6 units, a black hole or a recent explosion forces the collider on whatever
    // the limits below say.
    if (s < 1000.0f && !forceColliderEnabled &&
        (Player::blackHole || (isSuperBlack && Player::framesSinceExplosion >= 0))) {
        forceColliderEnabled = true;
        setColliderEnabled(true);
    }
    if (forceColliderEnabled) {
        // The forced state holds while spikes or a black hole remain; after that the ordinary
        // limits apply again in this same call.
        if (Spike::spikesInScene > 0 || Player::blackHole) return;
        forceColliderEnabled = false;
    }
    if (!isVisibleByCamera) {
        setColliderEnabled(false);
        return;
    }
    // Squared distances: on within about 5.5 units, off beyond about 7.7. In between, say at 45,
    // the collider stays as it is, so it does not flicker at the edge.
    float nearLimit = 30.0f, farLimit = 60.0f;
    if (currentType == Type::TUBE) nearLimit = 100.0f, farLimit = 150.0f;
    else if (!isSuperBlack && Player::magnetEnabled) nearLimit = 80.0f, farLimit = 100.0f;
    if (!isColliderEnabled && s < nearLimit) setColliderEnabled(true);
    else if (isColliderEnabled && s > farLimit) setColliderEnabled(false);
}

// An inactive copy returns at once and pays nothing. Handing the obstacle over comes last, after
// its position, scale and flags have been used.
void Obstacle::Explode(bool earnPoints) {
    if (!gameObject().activeInHierarchy()) return;
    removeInnerCircle();
    engine::Vec3 pos = transform().position();
    // Read from the transform, so an obstacle hit while growing bursts at the size it has reached.
    float scale = transform().localScale().x;
    if (engine::GameObject* fx = PoolManager::take(PoolManager::spriteExplosionPool, pos))
        if (auto* es = fx->getComponent<ExplosionSprite>())
            {
            es->setScale(scale);
            es->setColor(isSuperBlack ? engine::Color::black() : engine::Color::white());
        }
    findPeers();
    if (earnPoints && player) {
        int base = (extraPoints && !isSuperBlack) ? 5 : 1;
        if (base == 5 && GameManager::playingDaily) player->addTinyBlast();
        // An extra-points obstacle at multiplier 3 pays 15, a plain one 3.
        int points = base * player->getScoreMultiplier();
        player->increaseScore(points);
        float fromPlayer = engine::distance(player->transform().position().xy(), pos.xy());
        triggerEvent(ScoreIncreasedEvent{angle, dist, points, extraPoints, isSuperBlack, fromPlayer, pos});
    }
    if (engine::GameObject* ps = PoolManager::take(PoolManager::obstacleExplosionPool, pos))
        if (auto* p = ps->getComponent<engine::ParticleSystem>()) {
            p->settings.startColor = isSuperBlack ? engine::Color::hex(0x111118) : engine::Color::white();
            p->play();
        }
    if (GameManager::playingDaily) {
        triggerEvent(ObstacleExploded{&gameObject()});
    } else if (obstacleManager) {
        obstacleManager->ObstacleExploded(gameObject(), earnPoints);
    } else {
        gameObject().setActive(false);
    }
}

// Idle copies hear this too but have no motion to save; spawn clears their flag. One still growing
// saves zero velocity and gets its real one later from initCollider.
void Obstacle::OnPlayerDied(const PlayerDiedEvent&) {
    playerDied = true;
    if (rb != nullptr && gameObject().activeInHierarchy()) {
        engine::Vec2 v = rb->velocity();
        velocityBeforePlayerDied = {v.x, v.y, 0.0f};
        rb->setVelocity({0.0f, 0.0f});
    }
}

void Obstacle::OnEarnedExtraLife(const EarnedExtraLife&) {
    if (rb != nullptr && gameObject().activeInHierarchy())
        rb->setVelocity({velocityBeforePlayerDied.x, velocityBeforePlayerDied.y});
    playerDied = false;
}
