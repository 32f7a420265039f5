/*
 * Runs a pickup's life from placement to collection. setType draws an angle and distance, has
 * checkShortestDistance move the angle if another pickup is too near, may then change the kind to
 * suit the distance, and sets the icon. update fades the icon in and pulses it, and ApplyPickup
 * puts the object away, announces the collection and starts the matching effect component on the
 * player. The player and ring references are shared by all pickups, while the icon, phase and fade
 * belong to each one.
 */
#include "game/pickups/Pickup.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "game/core/CirclePath.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameEvents.h"
#include "game/core/GameRandom.h"
#include "game/core/Player.h"
#include "game/core/SpriteManager.h"
#include "game/obstacles/PoolManager.h"
#include "game/pickups/BlackHole.h"
#include "game/pickups/Blast.h"
#include "game/pickups/ExplosionPowerup.h"
#include "game/pickups/MagnetPowerup.h"
#include "game/pickups/MarioMushroom.h"
#include "game/pickups/MegaJump.h"
#include "game/pickups/ThunderboltEffect.h"
#include "game/tutorial/TutorialManager.h"

namespace {

constexpr std::string_view kTag = "Pickup";

// A whole number in [a, b): the draws of placement exclude their upper bound.
int drawInt(int a, int b) { return GameRandom::range(a, b - 1); }

// The effect component is added on the first collection and reused afterwards, so collecting the
// same kind again calls ApplyEffect on the component that may still be running.
template <typename T>
void applyOnPlayer(engine::Engine& e) {
    engine::GameObject* p = e.find("Player");
    if (p == nullptr) return;
    T* effect = p->getComponent<T>();
    if (effect == nullptr) effect = &p->addComponent<T>();
    effect->ApplyEffect();
}

// Gives kNoSprite for None and while there is no SpriteManager. The mushroom's icon is the one
// held as Plus.
engine::SpriteId iconOf(Pickup::EffectType t) {
    SpriteManager* sm = SpriteManager::Instance();
    if (sm == nullptr) return engine::kNoSprite;
    switch (t) {
    case Pickup::EffectType::Magnet: return sm->Magnet;
    case Pickup::EffectType::Mushroom: return sm->Plus;
    case Pickup::EffectType::MegaJump: return sm->MegaJump;
    case Pickup::EffectType::Thunderbolt: return sm->Thunderbolt;
    case Pickup::EffectType::Star: return sm->Star;
    case Pickup::EffectType::Explosion: return sm->Explode;
    case Pickup::EffectType::BlackHole: return sm->BlackHole;
    case Pickup::EffectType::None: break;
    }
    return engine::kNoSprite;
}

// The colour of the burst left where a pickup was collected.
engine::Color burstColorOf(Pickup::EffectType t) {
    switch (t) {
    case Pickup::EffectType::Magnet: return engine::Color::hex(0xff4d5e);
    case Pickup::EffectType::Mushroom: return engine::Color::hex(0x4cd964);
    case Pickup::EffectType::MegaJump: return engine::Color::hex(0x5ee0c8);
    case Pickup::EffectType::Thunderbolt: return engine::Color::hex(0xffd23f);
    case Pickup::EffectType::Star: return engine::Color::hex(0xffd23f);
    case Pickup::EffectType::Explosion: return engine::Color::hex(0xff8a3d);
    case Pickup::EffectType::BlackHole: return engine::Color::hex(0x8f7bff);
    case Pickup::EffectType::None: break;
    }
    return engine::Color::white();
}

}  // namespace

const char* Pickup::name(EffectType type) {
    switch (type) {
    case EffectType::Magnet: return "Magnet";
    case EffectType::Mushroom: return "Mushroom";
    case EffectType::MegaJump: return "MegaJump";
    case EffectType::Thunderbolt: return "Thunderbolt";
    case EffectType::Star: return "Star";
    case EffectType::Explosion: return "Explosion";
    case EffectType::BlackHole: return "BlackHole";
    case EffectType::None: break;
    }
    return "None";
}

void Pickup::findPeers() {
    engine::Engine& e = engine();
    if (!player || !playerComp) {
        if (engine::GameObject* p = e.find("Player")) {
            player = p->weak();
            if (auto* pc = p->getComponent<Player>()) playerComp = pc->weakAs<Player>();
        }
    }
    if (!circlePath)
        if (engine::GameObject* c = e.find("CirclePath"))
            if (auto* cp = c->getComponent<CirclePath>()) circlePath = cp->weakAs<CirclePath>();
}

// Only children are searched, so scaling and turning the icon leaves the pickup's own transform
// alone. The first renderer found is kept for the life of the component.
void Pickup::findSprite() {
    if (sprite != nullptr) return;
    for (engine::Transform* child : transform().children())
        if (auto* sr = child->gameObject().getComponentInChildren<engine::SpriteRenderer>(true)) {
            sprite = sr;
            return;
        }
}

void Pickup::awake() {
    findPeers();
    findSprite();
    // A new pickup grows in from nothing before it starts to pulse.
    if (sprite != nullptr) sprite->transform().setLocalScale({0.001f, 0.001f, 1.0f});
}

void Pickup::onEnable() { findPeers(); }

void Pickup::setType(EffectType et, bool /*spawnClose*/, bool spawnNextToPlayer, float useAngle, float useDistance) {
    findPeers();
    findSprite();
    alpha = 0.0f;
    if (sprite != nullptr) {
        sprite->color = engine::Color::white().withAlpha(0.0f);
        // A pooled pickup may have been spinning as a star or black hole, or been tilted as a mega
        // jump, in its last use.
        sprite->transform().setLocalRotation(0.0f);
    }
    type = et;

    const float playerAngle = playerComp ? playerComp->playerAngle : 0.0f;
    float theta = static_cast<float>(drawInt(0, 360));
    // Measured round the ring: a draw just across 0 degrees from the player is as close as one beside it.
    float apart = std::fabs(std::remainder(theta - playerAngle, 360.0f));
    // The redraw lands 180 to 329 degrees on from the player, so at least 31 degrees away on
    // either side. With the player at 5, a draw of 350 is 15 degrees off and is replaced by an
    // angle from 185 to 334.
    if (apart < 25.0f) theta = playerAngle + 180.0f + static_cast<float>(drawInt(0, 150));
    float d;
    if (et == EffectType::BlackHole) {
        d = static_cast<float>(drawInt(45, 55));
    } else {
        d = GameRandom::range(7.0f, 40.0f);
        if (d < 10.0f) d = 10.0f;
    }
    // A given angle skips the 25-degree rule above but not the spacing check below, which can
    // still replace it. A given distance is kept.
    if (useAngle >= 0.0f) theta = useAngle;
    if (useDistance >= 0.0f) d = useDistance;
    mAngle = theta;
    float r = theta * engine::kDegToRad;
    // Angles run clockwise from straight up, hence sine for x and cosine for y: 90 degrees at
    // distance 10 is the point (10, 0).
    engine::Vec3 pos{d * std::sin(r), d * std::cos(r), 0.0f};
    pos = checkShortestDistance(pos.x, pos.y, d, 0, 0);

    if (!spawnNextToPlayer) {
        // The distance can override the requested kind: closer than 20, 14 draws in 100 (86 to 99)
        // turn it into a mega jump; from 35 outwards, 74 in 100 turn a mega jump into a black
        // hole. Such a black hole keeps its distance, so it can lie nearer than the usual 45 to
        // 54.
        if (d < 20.0f && drawInt(0, 100) > 85) type = EffectType::MegaJump;
        else if (d >= 35.0f && type == EffectType::MegaJump && drawInt(0, 100) >= 26) type = EffectType::BlackHole;
    }
    gameObject().setName("Powerup");
    if (spawnNextToPlayer) {
        // The tutorial's power-up goes where its bubble can point at it.
        const engine::Vec2 at = TutorialManager::getNextSpawnPoint();
        if (TutorialManager* tutorial = TutorialManager::find(engine())) tutorial->powerupPos = at;
        pos = {at.x, at.y, 0.0f};
    }
    transform().setPosition(pos);
    transform().setRotation(0.0f);

    if (sprite != nullptr) {
        sprite->sprite = iconOf(type);
        // This has to follow the spacing check, which may have replaced mAngle.
        if (type == EffectType::MegaJump) sprite->transform().setLocalRotation(-mAngle);
    }
}

// Tries the point against the other active pickups and, on the first clash, calls itself with a
// new random angle at the same distance. mAngle is updated together with the point, so the two
// agree on return.
engine::Vec3 Pickup::checkShortestDistance(float x, float y, float spawnDistance, int recursiveCount,
                                           int numComparisions) {
    const auto& pool = PoolManager::pickupPool;
    int n = pool ? std::clamp(pool->activeCount(), 0, 12) : 0;
    // The limit is a squared distance that shrinks as the ring fills: 115 with no active pickups
    // asks for about 10.7 units of clearance, 60 with twelve for about 7.7.
    float limit = ExtensionMethods::convertToRange(static_cast<float>(n), 0.0f, 12.0f, 115.0f, 60.0f);
    static const std::vector<engine::GameObject*> none;
    const std::vector<engine::GameObject*>& objects = pool ? pool->all() : none;
    for (std::size_t i = 0; i < 12 && i < objects.size(); ++i) {
        engine::GameObject* o = objects[i];
        if (o == nullptr || !o->activeInHierarchy() || o == &gameObject()) continue;
        ++numComparisions;
        engine::Vec2 other = o->transform().position().xy();
        engine::Vec2 delta{x - other.x, y - other.y};
        if (delta.lengthSquared() >= limit) continue;
        mAngle = static_cast<float>(drawInt(0, 360));
        float r = mAngle * engine::kDegToRad;
        float nx = FastMath::FastTrig::Sin(r) * spawnDistance;
        float ny = FastMath::FastTrig::Cos(r) * spawnDistance;
        // The running count is passed through the recursion and tested only on a clash, which
        // bounds the depth even on a crowded ring. The last point drawn is then used without being
        // checked.
        if (numComparisions > 27) {
            engine::log::warn(kTag, "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^ FAILED to find a good distance, numCompaisons > 27");
            return {nx, ny, 0.0f};
        }
        return checkShortestDistance(nx, ny, spawnDistance, recursiveCount + 1, numComparisions);
    }
    return {x, y, 0.0f};
}

void Pickup::update() {
    if (sprite == nullptr) return;
    const engine::Time& t = time();
    engine::Transform& icon = sprite->transform();
    // Until the icon first reaches full size the wave spans 0 to 1.5, so it grows from nothing;
    // after that it spans 1 to 1.5. Testing against 0.999 instead of 1 keeps a rounding error at
    // the bottom of the pulse from restarting the growth.
    float low = icon.localScale().x < 0.999f ? 0.0f : MIN_SCALE_POWERUP;
    float s = ExtensionMethods::convertToRange(std::sin(a), -1.0f, 1.0f, low, MAX_SCALE_POWERUP);
    icon.setLocalScale({s, s, 1.0f});
    a += 0.1f;
    // Taking off 159 whole turns, about 999.03, leaves the sine where it was: 1000.05 becomes
    // about 1.02.
    if (a > 1000.0f) a -= 2.0f * 3.14159265f * 159.0f;  // keeps the phase precise over long runs
    if (type == EffectType::Star) icon.setLocalRotation(icon.localRotation() + 60.0f * t.deltaTime);
    else if (type == EffectType::BlackHole) icon.setLocalRotation(icon.localRotation() + 300.0f * t.deltaTime);
    if (alpha < 1.0f) {
        // That is 0.81 per second of real time: isReady turns true after about 0.6 s and the icon
        // is opaque after about 1.2 s, even in slow motion.
        alpha = std::min(1.0f, alpha + t.unscaledDeltaTime * 0.0135f * 60.0f);
        sprite->color = engine::Color::white().withAlpha(alpha);
    }
}

void Pickup::ApplyPickup() {
    engine::Engine& e = engine();
    engine::Vec3 at = transform().position();
    // Place and kind are copied first, because once inactive this object can be handed out again
    // as a different pickup.
    EffectType kind = type;
    gameObject().setActive(false);
    // The burst is borrowed from the obstacles' explosion pool, so its colour has to be set on
    // each use. With no object to take, the collection goes on without a burst.
    if (engine::GameObject* fx = PoolManager::take(PoolManager::obstacleExplosionPool, at))
        if (auto* ps = fx->getComponent<engine::ParticleSystem>()) {
            ps->settings.startColor = burstColorOf(kind);
            ps->play();
        }
    triggerEvent(GameEventType::PowerupCollectedEvent{kind, jumpsOnPickup(kind)});
    switch (kind) {
    case EffectType::Magnet: applyOnPlayer<MagnetPowerup>(e); break;
    case EffectType::Mushroom: applyOnPlayer<MarioMushroom>(e); break;
    case EffectType::MegaJump: applyOnPlayer<MegaJump>(e); break;
    case EffectType::Thunderbolt: applyOnPlayer<ThunderboltEffect>(e); break;
    case EffectType::Star: applyOnPlayer<Blast>(e); break;
    case EffectType::Explosion: applyOnPlayer<ExplosionPowerup>(e); break;
    case EffectType::BlackHole: applyOnPlayer<BlackHole>(e); break;
    case EffectType::None: break;
    }
}
