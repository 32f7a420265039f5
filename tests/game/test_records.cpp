// The player's records during and at the end of a classic run, driven through play: smashed obstacles, the
// ball's own climb and loops, the jump component's chained jumps, the spawner's phases and the second chance.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ui/Button.h"
#include "game/core/JumpPickup.h"
#include "game/offer/OptInMenu.h"
#include "game/services/CloudVariables.h"
#include "game/ui/MainMenuLogic.h"
#include "tests/support/GameFixture.h"

namespace {

using namespace GameEventType;
using Type = SpawnParam::ObstacleType;
using CV = CloudVariables;

class Records : public GameFixture {
protected:
    // A classic run that starts with these records in the cloud copy (read by the player at its start).
    void startRunWith(int best, int leap, int multiplier, int phase) {
        boot(false);
        CV::HighestNormalModeScore.set(best);
        CV::FarthestLeapDistance.set(leap);
        CV::HighestMultiplier.set(multiplier);
        CV::HighestPhase.set(phase);
        MainMenuLogic::gameHasRestarted = true;
        engine->loadScene("MyScene");
        step(1.0f / 60);
        step(1.0f / 60);
        ASSERT_TRUE(player().isPlaying());
    }
    // Smashes a white obstacle with the ball: its points at the current multiplier.
    void smash() { spawnAt(Type::CIRCLE, false, {0.0f, 30.0f}).Explode(true); }
    // A frame with the ball held at this height (its orbit step still runs: the angle stays where it is).
    void frameAtHeight(float h) {
        Player& p = player();
        p.jumpModifier = h;
        p.jumpVel = 0.0f;
        p.playerAngleVel = 0.0f;
        step(1.0f / 60);
    }
    OptInMenu& offer() { return *engine->findIncludingInactive("OptInMenu")->getComponent<OptInMenu>(); }
};

TEST_F(Records, ANewBestIsAnnouncedOncePerRunAtTheFirstPointAboveTheOldBest) {
    const std::pair<int, int> cases[] = {{0, 1}, {5, 6}, {8, -1}};  // stored best, score at the announcement
    for (auto [best, expectedAt] : cases) {
        SCOPED_TRACE(testing::Message() << "best " << best);
        startRunWith(best, 0, 0, 0);
        std::vector<int> announcedAt;
        engine->bus().subscribe<NewHighScoreReachedEvent>([&](const auto&) { announcedAt.push_back(player().getScore()); });
        for (int i = 0; i < 8; ++i) smash();  // below 10: no extra-points circles
        ASSERT_EQ(player().getScore(), 8);
        if (expectedAt < 0) {
            EXPECT_TRUE(announcedAt.empty());
            EXPECT_FALSE(player().achievedHighScore());
        } else {
            EXPECT_EQ(announcedAt, std::vector<int>{expectedAt});
            EXPECT_TRUE(player().achievedHighScore());
        }
    }
}

TEST_F(Records, TheFarthestLeapIsAnnouncedOnceAboveAStoredBestAndNeverWithoutOne) {
    // Stored leap, height of the announcement (the run opens 14 units out, at a height of 12).
    const std::pair<int, float> cases[] = {{0, -1.0f}, {20, 18.75f}};
    for (auto [leap, expectedHeight] : cases) {
        SCOPED_TRACE(testing::Message() << "stored leap " << leap);
        startRunWith(0, leap, 0, 0);
        std::vector<float> announcedAt;
        engine->bus().subscribe<BeatFarthestDistance>([&](const auto&) { announcedAt.push_back(player().jumpModifier); });
        // The ball climbs to 30 above the ring (32.25 from the centre), falls back and climbs again.
        for (float h = 5.0f; h <= 30.0f; h += 0.25f) frameAtHeight(h);
        for (float h = 30.0f; h >= 5.0f; h -= 1.0f) frameAtHeight(h);
        for (float h = 5.0f; h <= 30.0f; h += 1.0f) frameAtHeight(h);
        EXPECT_EQ(player().getHighestDistanceCurrentSession(), 32);
        if (expectedHeight < 0.0f) {
            EXPECT_TRUE(announcedAt.empty());
            EXPECT_FALSE(player().achievedHighestLeap());
        } else {
            ASSERT_EQ(announcedAt.size(), 1u);
            EXPECT_FLOAT_EQ(announcedAt[0], expectedHeight);  // the first frame 21 whole units out
            EXPECT_TRUE(player().achievedHighestLeap());
        }
    }
}

TEST_F(Records, AChainedJumpIsABonusPointAtAnyMultiplier) {
    startRunWith(0, 0, 0, 0);
    Player& p = player();
    p.scoreMultiplier = 3;
    const int score = p.getScore(), destroyed = p.getNumObstaclesDestroyed();
    p.jumpVel = -0.2f;  // falling with the jump running: the next jump chains
    p.AddJump();
    EXPECT_EQ(p.getScore(), score + 1);
    EXPECT_EQ(p.getNumObstaclesDestroyed(), destroyed + 1);
    p.jumpVel = 0.2f;  // rising: a new jump is no bonus
    p.AddJump();
    EXPECT_EQ(p.getScore(), score + 1);
}

TEST_F(Records, PhaseAndMultiplierRecordsAreTakenOnlyWhenBeaten) {
    struct Case {
        int storedPhase, storedMultiplier;
        bool beatsBoth;
    };
    const Case cases[] = {{1, 1, true}, {2, 2, false}, {5, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored phase " << c.storedPhase << " multiplier " << c.storedMultiplier);
        startRunWith(0, 0, c.storedMultiplier, c.storedPhase);
        Player& p = player();
        // A loop: the ball crosses the top clockwise.
        p.playerAngle = 359.0f;
        p.playerAngleVel = 4.0f;
        p.jumpModifier = 3.0f;
        step(1.0f / 60, true);
        ASSERT_EQ(p.getScoreMultiplier(), 2);
        // Phase 2 comes with the 25th smashed obstacle; the phase record is saved at once.
        p.numObstaclesDestroyed = 24;
        const int saves = CV::saveCount();
        smash();
        ASSERT_EQ(p.phase, 2);
        EXPECT_EQ(p.achievedHighestMultiplier(), c.beatsBoth);
        EXPECT_EQ(p.achievedHighPhase(), c.beatsBoth);
        EXPECT_EQ(CV::HighestMultiplier.get(), c.beatsBoth ? 2 : c.storedMultiplier);
        EXPECT_EQ(p.getHighestMultiplierAllTime(), c.beatsBoth ? 2 : c.storedMultiplier);
        EXPECT_EQ(CV::HighestPhase.get(), c.beatsBoth ? 2 : c.storedPhase);
        EXPECT_EQ(CV::saveCount() - saves, c.beatsBoth ? 1 : 0);
    }
}

// Play time is added once a run is over: at a death with no offer, or when the offered run finally ends.
TEST_F(Records, PlayTimeIsAddedOnlyWhenNoOfferIsPendingAndOncePerRun) {
    enum class Offer { None, Taken, Declined };
    const Offer cases[] = {Offer::None, Offer::Taken, Offer::Declined};
    for (Offer c : cases) {
        SCOPED_TRACE(static_cast<int>(c));
        startRunWith(0, 0, 0, 0);
        CV::PlaytimeSecondsTotal.set(c == Offer::None ? 30 : 200);  // 200 s: played enough to be offered
        int finals = 0;
        Player::Died.attach([&] { ++finals; });
        Player& p = player();
        p.runPlayTime = 42.7f;
        p.score = 80;  // beats the first baseline (50)
        p.setPlayerDead(false);
        step(1.0f / 60);
        const int before = c == Offer::None ? 30 : 200;
        if (c == Offer::None) {
            EXPECT_FALSE(offer().isShown());
            EXPECT_EQ(CV::PlaytimeSecondsTotal.get(), before + 42);
            EXPECT_EQ(finals, 1);
            continue;
        }
        ASSERT_TRUE(offer().isShown());
        EXPECT_EQ(CV::PlaytimeSecondsTotal.get(), before) << "nothing while the offer is pending";
        EXPECT_EQ(finals, 0);
        for (int i = 0; i < 90; ++i) step(1.0f / 60);  // fully shown
        if (c == Offer::Declined) {
            offer().noThanksButton->click();
            step(1.0f / 60);
            EXPECT_TRUE(p.optedOutThisRun());
            EXPECT_EQ(CV::PlaytimeSecondsTotal.get(), before + 42) << "the declined run ends here";
            EXPECT_EQ(finals, 1);
            for (int i = 0; i < 60; ++i) step(1.0f / 60);
            EXPECT_EQ(CV::PlaytimeSecondsTotal.get(), before + 42);
            EXPECT_EQ(finals, 1);
            continue;
        }
        offer().playVideoButton->click();
        for (int i = 0; i < 60; ++i) step(1.0f / 60);
        ASSERT_FALSE(p.isDead());
        EXPECT_EQ(CV::PlaytimeSecondsTotal.get(), before);
        const float runTime = p.runPlayTime;
        p.setPlayerDead(false);
        step(1.0f / 60);
        EXPECT_EQ(finals, 1);
        EXPECT_EQ(CV::PlaytimeSecondsTotal.get(), before + static_cast<int>(runTime)) << "the whole run, once";
    }
}

}  // namespace
