/*
 * Checks where pickups are placed, which kind is chosen, how many the spawner keeps out, and when
 * one can be collected. The fixture leaves the pool inactive and the spawner disabled, so tests
 * take pickups by hand or enable the spawner themselves. Several of them share static state, such
 * as the pool and the daily flag, which has to be put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/core/GameManager.h"
#include "game/core/GameRandom.h"
#include "tests/game/pickups/PowerupFixture.h"

namespace {

using Kind = Pickup::EffectType;

class PickupSpawning : public PowerupFixture {
protected:
    // The pool's result is used without a null check, so a free pickup must remain; the fixture
    // frees them all beforehand.
    Pickup& take() { return *PoolManager::pickupPool->tryGetNextObject({}, 0.0f)->getComponent<Pickup>(); }
    int out() { return PoolManager::pickupPool->activeCount(); }
};

TEST_F(PickupSpawning, SpacingKeepsTheDistanceFromTheCentreAndOnlyMovesACrowdedPoint) {
    Pickup& first = take();
    // An arbitrary marker: if the search had turned the point, the angle would no longer be
    // exactly 33.
    first.mAngle = 33.0f;
    engine::Vec3 p = first.checkShortestDistance(0.0f, 20.0f, 20.0f, 0, 0);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 20.0f);
    EXPECT_EQ(first.mAngle, 33.0f);  // alone on the field: untouched
    // The first pickup now occupies the very point that the second asks for, which forces a move.
    first.transform().setPosition(p);

    Pickup& second = take();
    engine::Vec3 q = second.checkShortestDistance(0.0f, 20.0f, 20.0f, 0, 0);
    // The fast sine and cosine put the point near, not exactly on, the same circle.
    EXPECT_NEAR(q.xy().length(), 20.0f, 20.0f * 0.06f);
    // Squared distances are compared: the bound is about 105.8, a gap of roughly 10.3 units.
    EXPECT_GE((q.xy() - p.xy()).lengthSquared(), 115.0f - 55.0f * 2.0f / 12.0f);
}

TEST_F(PickupSpawning, AFullFieldGivesUpAfterTwentySevenComparisons) {
    // Eleven pickups on one spot: no angle on a tiny circle around it is far enough from all of them.
    for (int i = 0; i < 11; ++i) take().transform().setPosition({0.0f, 0.5f, 0.0f});
    Pickup& last = take();
    // Clears earlier messages, so the failure text can come only from the next call.
    log.lines.clear();
    engine::Vec3 q = last.checkShortestDistance(0.0f, 0.5f, 0.5f, 0, 0);
    EXPECT_LE(q.xy().length(), 0.6f);
    EXPECT_TRUE(log.contains("FAILED to find a good distance"));
}

TEST_F(PickupSpawning, DrawnPlacesFollowTheKindRules) {
    for (int i = 0; i < 300; ++i) {
        Kind asked = static_cast<Kind>(i % Pickup::kKinds);
        Pickup& pk = take();
        pk.setType(asked, false, false, -1.0f, -1.0f);
        float d = pk.transform().position().xy().length();
        SCOPED_TRACE(testing::Message() << "asked " << Pickup::name(asked) << " got " << Pickup::name(pk.type) << " at " << d);
        EXPECT_EQ(pk.gameObject().name(), "Powerup");
        // The 6% margins here and below allow for the approximate sine and cosine.
        EXPECT_GE(d, 10.0f * 0.94f);
        if (asked == Kind::BlackHole) EXPECT_LT(d, 55.0f * 1.06f);
        else EXPECT_LE(d, 40.0f * 1.06f);
        if (pk.type != asked) {
            // Only two changes exist: near ones may become mega jumps, far mega jumps usually black holes.
            bool nearToMega = pk.type == Kind::MegaJump;
            bool farMegaToHole = asked == Kind::MegaJump && pk.type == Kind::BlackHole && d >= 35.0f * 0.94f;
            EXPECT_TRUE(nearToMega || farMegaToHole);
        }
        // Handing the pickup back keeps the pool from running dry over 300 draws and leaves the
        // field empty for the next one.
        pk.gameObject().setActive(false);
    }
}

TEST_F(PickupSpawning, ExplosionsComeOftenButTheirRuleNeverRepeatsAndTheRotationVisitsEveryKind) {
    PickupManager& m = spawner();
    std::set<Kind> firstRound;
    int explosionsByRule = 0, draws = 700;
    for (int i = 0; i < draws; ++i) {
        int index = m.nextTypeIndex;
        Kind k = m.ChooseRandomPowerup();
        // A moved index marks a draw from the rotation; an unchanged one means the explosion rule
        // decided.
        bool fromRotation = m.nextTypeIndex != index;
        if (!fromRotation) {
            EXPECT_EQ(k, Kind::Explosion);
            // At this point the field still holds the previous draw, so the check proves that the
            // rule did not fire right after an explosion.
            EXPECT_NE(m.lastPowerupSpawned, Kind::Explosion);
            ++explosionsByRule;
        } else if (i < 60 && firstRound.size() < 7) {
            EXPECT_EQ(firstRound.count(k), 0u) << "the rotation repeated a kind before showing all seven";
            firstRound.insert(k);
        }
        // Recorded by hand because the next draw's rule depends on it.
        m.lastPowerupSpawned = k;
    }
    EXPECT_EQ(firstRound.size(), 7u);
    EXPECT_GT(explosionsByRule, draws / 5);
}

TEST_F(PickupSpawning, TheSpawnerKeepsPlacingUntilTwelveAreOutAndNoneInDailyRuns) {
    spawner().setEnabled(true);
    // Pickups lie at most about 58 units out (55 plus 6%), so a ball held at 80 collects none and
    // the count can only grow.
    const float aboveThemAll = 80.0f;
    fly(40.0f, 1.0f / 60, aboveThemAll);
    EXPECT_EQ(out(), 12);
    EXPECT_EQ(spawner().numPowerupsAvailable, 12);
    fly(5.0f, 1.0f / 60, aboveThemAll);
    EXPECT_EQ(out(), 12);

    // The field is emptied first, so a single pickup placed during the daily run would show up in
    // the count.
    for (engine::GameObject* o : PoolManager::pickupPool->all()) o->setActive(false);
    GameManager::playingDaily = true;
    fly(10.0f);
    // The flag is static and would otherwise carry over into later tests.
    GameManager::playingDaily = false;
    EXPECT_EQ(out(), 0);
}

TEST_F(PickupSpawning, APickupIsCollectedOnlyOnceHalfFadedIn) {
    int collected = 0;
    engine->bus().subscribe<GameEventType::PowerupCollectedEvent>([&](const auto& e) {
        ++collected;
        EXPECT_EQ(e.type, Kind::Thunderbolt);
        EXPECT_TRUE(e.jumpOnPickup);
    });
    Pickup& fresh = pickupOnBall(Kind::Thunderbolt);
    // The helper hands out a fully faded-in pickup, so the fade is restarted here.
    fresh.alpha = 0.0f;
    fly(0.3f);  // the ball is inside it, but it is not ready yet
    EXPECT_EQ(collected, 0);
    EXPECT_FALSE(fresh.isReady());
    // Together with the first 0.3 s this makes 0.7 s, past the 0.62 s needed.
    fly(0.4f);
    EXPECT_TRUE(fresh.isReady());  // about 0.62 s of real time
    // Touching it again collects it.
    fresh.transform().setPosition({0.0f, -200.0f, 0.0f});
    fly(2.0f / 60);
    fresh.transform().setPosition(player().transform().position());
    fly(2.0f / 60);
    EXPECT_EQ(collected, 1);
    EXPECT_FALSE(fresh.gameObject().activeSelf());
    EXPECT_EQ(spawner().collected[static_cast<int>(Kind::Thunderbolt)], 1);
}

}  // namespace
