#include "game/tools/BotPlayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphics.h"
#include "game/core/CirclePath.h"
#include "game/core/GameManager.h"
#include "game/core/JumpPickup.h"
#include "game/core/Player.h"
#include "game/obstacles/Obstacle.h"
#include "game/offer/OptInMenu.h"
#include "game/obstacles/PoolManager.h"
#include "game/pickups/Pickup.h"

namespace {

// Look-ahead steps at most (a little over two seconds at two frame-units a step).
constexpr int kMaxSteps = 72;

struct Target {
    engine::Vec2 pos;
    engine::Vec2 vel;
    float radius;
    bool black;
    bool tube;
    bool pickup = false;
    // Daily runs: the obstacle's deadly end lies along its up direction, half its drawn height out; its
    // white side is what lies nearer its side point than that end (the player's daily white-side test).
    bool daily = false;
    bool allBlack = false;
    engine::Vec2 up{0.0f, 1.0f};
    float halfHeight = 0.5f, halfWidth = 0.5f;
};

// Outcome of one path: when it first meets something, and what.
struct Outcome {
    float time = 1e9f;
    int kind = 0;  // 2 pickup, 1 white hit, -1 black hit, -2 landing, 0 nothing within the horizon
};

Outcome simulate(const Player& p, bool hold, const std::vector<Target>& targets, float horizon, float floor) {
    // Two frame-units per step: fine enough to see a contact coming, half the work.
    const float dt = 2.0f / 60.0f;
    const float R = 2.25f;
    float angle = p.playerAngle, vel = p.playerAngleVel, h = p.jumpModifier, jv = p.jumpVel;
    const float ballRadius = 0.5f * p.transform().localScale().x;

    // The ball's path first, up to the landing if there is one.
    struct Step {
        float t;
        engine::Vec2 ball;
        float jv;
    };
    Step steps[kMaxSteps];
    int count = 0;
    float landing = -1.0f;
    for (float t = dt; t <= horizon && count < kMaxSteps; t += dt) {
        vel = std::clamp(vel, -Player::MAX_PLAYER_VEL, Player::MAX_PLAYER_VEL);
        vel = hold ? vel + 2.0f * Player::ANGLE_ACCEL : vel * 0.7744f;
        if (h < floor) h = floor;
        float d = R + h;
        angle += 2.0f * p.thunderbolt * (R / d) * vel;
        h += 2.0f * jv;
        jv -= 2.0f * JumpPickup::NORMAL_GRAVITY;
        if (h < floor) {
            landing = t;
            break;
        }
        float r = angle * engine::kDegToRad;
        steps[count++] = {t, {d * std::sin(r), d * std::cos(r)}, jv};
    }

    // Then the targets, a stretch of the path at a time: only those whose swept box meets the stretch's box
    // are tested step by step, in their order, so the first contact is the same as testing them all.
    Outcome out;
    // Kept from call to call, so that a bot's frame allocates nothing once warm.
    static thread_local std::vector<const Target*> near;
    near.clear();
    near.reserve(targets.size());
    constexpr int kStretch = 8;
    constexpr float kSlack = 1e-3f;
    for (int first = 0; first < count; first += kStretch) {
        const int last = std::min(count, first + kStretch) - 1;
        engine::Vec2 lo = steps[first].ball, hi = lo;
        for (int k = first + 1; k <= last; ++k) {
            lo = {std::min(lo.x, steps[k].ball.x), std::min(lo.y, steps[k].ball.y)};
            hi = {std::max(hi.x, steps[k].ball.x), std::max(hi.y, steps[k].ball.y)};
        }
        const float t0 = steps[first].t, t1 = steps[last].t;
        near.clear();
        for (const Target& tg : targets) {
            engine::Vec2 a = tg.pos + tg.vel * t0, b = tg.pos + tg.vel * t1;
            float reach = tg.radius + ballRadius + kSlack;
            if (std::max(a.x, b.x) + reach < lo.x || std::min(a.x, b.x) - reach > hi.x ||
                std::max(a.y, b.y) + reach < lo.y || std::min(a.y, b.y) - reach > hi.y)
                continue;
            near.push_back(&tg);
        }
        if (near.empty()) continue;
        for (int k = first; k <= last; ++k) {
            const Step& st = steps[k];
            for (const Target* tg : near) {
                engine::Vec2 at = tg->pos + tg->vel * st.t;
                float reach = tg->radius + ballRadius;
                if ((st.ball - at).lengthSquared() > reach * reach) continue;
                out.time = st.t;
                if (tg->pickup) {
                    out.kind = 2;
                    return out;
                }
                // A black obstacle is safe from below while rising, or on its centre-facing half.
                bool safe = !tg->tube && (st.jv > 0.0f || engine::dot(st.ball - at, at) < 0.0f);
                if (tg->daily) {
                    const engine::Vec2 e = at + tg->up * tg->halfHeight;
                    const engine::Vec2 side = at + engine::Vec2{tg->up.y, -tg->up.x} * tg->halfWidth;
                    safe = !tg->allBlack && (st.ball - e).lengthSquared() > (side - e).lengthSquared();
                }
                out.kind = (tg->black && !safe) ? -1 : 1;
                return out;
            }
        }
    }
    if (landing >= 0.0f) {
        out.time = landing;
        out.kind = -2;
    }
    return out;
}

float value(const Outcome& o) {
    switch (o.kind) {
    case 2: return 12.0f - o.time;   // a pickup: a kick and a power-up, worth a detour
    case 1: return 10.0f - o.time;   // a white hit, the sooner the better
    case 0: return 0.0f;             // nothing yet: keep flying
    case -2: return -10.0f + o.time;  // landing: later is better
    default: return -20.0f + o.time;  // a deadly contact is the worst
    }
}

}  // namespace

bool BotPlayer::decide(engine::Engine& engine) {
    if (sceneLoads_ != engine.sceneLoadCount()) {
        sceneLoads_ = engine.sceneLoadCount();
        engine::GameObject* po = engine.find("Player");
        player_ = po != nullptr ? po->getComponent<Player>() : nullptr;
        pool_ = nullptr;
        pickupPool_ = nullptr;
    }
    Player* p = player_;
    if (p == nullptr || p->isDead() || GameManager::inMainMenu()) return false;
    // A person reacts no faster than every other frame: think then, hold the choice in between.
    long long frame = engine.time().frameCount;
    if (frame - decidedFrame_ < 2) return last_;
    decidedFrame_ = frame;
    static thread_local std::vector<Target> targets;  // kept from frame to frame: no allocation once warm
    targets.clear();
    const bool daily = GameManager::playingDaily;
    // Below the daily floor the ball dies as it does on the ring.
    const float floor = daily ? 14.35f : 0.0f;
    if (PoolManager::obstaclePool) {
        targets.reserve(64);
        engine::Vec2 ball = p->transform().position().xy();
        // Only what the ball can reach within the look-ahead: below its highest point, and not behind it.
        float rise = std::max(p->jumpVel, 0.0f);
        float ceiling = 2.25f + p->jumpModifier + rise * rise / (2.0f * JumpPickup::NORMAL_GRAVITY) + 3.0f;
        if (pool_ != PoolManager::obstaclePool.get()) {
            pool_ = PoolManager::obstaclePool.get();
            obstacles_.clear();
            for (engine::GameObject* o : PoolManager::obstaclePool->all())
                if (const Obstacle* ob = o->getComponent<Obstacle>()) obstacles_.push_back(ob);
        }
        for (const Obstacle* ob : obstacles_) {
            const engine::GameObject* o = &ob->gameObject();
            if (!o->activeInHierarchy() || !ob->active || ob->readyForDelete) continue;
            engine::Vec2 pos = o->transform().position().xy();
            if ((pos - ball).lengthSquared() > 900.0f) continue;
            if (pos.length() - 2.0f * ob->actualScale > ceiling) continue;
            float s = std::max(ob->actualScale, 0.1f);
            bool tube = ob->currentType == SpawnParam::ObstacleType::TUBE;
            engine::Vec2 v = ob->rb != nullptr && !ob->isGrowing ? ob->rb->velocity() : ob->velocity.xy();
            Target tg{pos, v, tube ? s * 1.2f : s * 0.5f, ob->isSuperBlack, tube};
            if (daily) {
                // The radial back-and-forth of a daily obstacle, as a velocity along its direction.
                if (ob->movementLength.y > 0.0f && pos.lengthSquared() > 0.0f)
                    v = v + pos.normalized() * (ob->movementLength.y * std::cos(ob->tempAngle) * ob->movementSpeed.y * 60.0f);
                tg.vel = v;
                tg.daily = true;
                tg.allBlack = ob->allBlack;
                tg.up = o->transform().up();
                const engine::Vec3 scale = o->transform().lossyScale();
                float hh = 0.5f * scale.y, hw = 0.5f * scale.x;
                if (ob->sprite != nullptr && ob->sprite->sprite != engine::kNoSprite) {
                    const engine::Vec2 b = engine.sprites().get(ob->sprite->sprite).bounds;
                    hh *= b.y * ob->sprite->size.y;
                    hw *= b.x * ob->sprite->size.x;
                }
                tg.halfHeight = hh;
                tg.halfWidth = hw;
            }
            targets.push_back(tg);
        }
        if (PoolManager::pickupPool) {
            if (pickupPool_ != PoolManager::pickupPool.get()) {
                pickupPool_ = PoolManager::pickupPool.get();
                pickups_.clear();
                for (engine::GameObject* o : PoolManager::pickupPool->all())
                    if (const Pickup* pk = o->getComponent<Pickup>()) pickups_.push_back(pk);
            }
            for (const Pickup* pk : pickups_) {
                const engine::GameObject* o = &pk->gameObject();
                // Only one that will be collectable by the time the ball gets there.
                if (!o->activeInHierarchy() || pk->alpha < 0.3f) continue;
                engine::Vec2 pos = o->transform().position().xy();
                if ((pos - ball).lengthSquared() > 900.0f || pos.length() > ceiling) continue;
                targets.push_back({pos, {}, 1.0f, false, false, true});
            }
        }
    }
    Outcome hold = simulate(*p, true, targets, lookAheadSeconds, floor);
    Outcome release = simulate(*p, false, targets, lookAheadSeconds, floor);
    float vh = value(hold), vr = value(release);
    if (std::fabs(vh - vr) < 1e-3f) return last_;
    last_ = vh > vr;
    return last_;
}

bool BotPlayer::answerOffer(engine::Engine& engine, bool take) {
    engine::GameObject* holder = engine.find("OptInMenu");
    OptInMenu* menu = holder != nullptr ? holder->getComponent<OptInMenu>() : nullptr;
    if (menu == nullptr || !menu->isShown() || menu->canvasGroup == nullptr || menu->canvasGroup->alpha < 1.0f ||
        menu->readyToPlayVideo || menu->removeScreen)
        return false;
    engine::ui::Button* button = take ? menu->playVideoButton : menu->noThanksButton;
    if (button == nullptr || !button->interactable) return false;
    button->click();
    return true;
}
