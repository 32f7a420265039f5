// Achievements as a run earns them: score, loop multiplier, phase, farthest leap and daily stars, each asked
// of the game services once its threshold is crossed; the menu's percentage counts what the services hold.
#include <gtest/gtest.h>

#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/services/GameServices.h"
#include "game/services/SocialManager.h"
#include "game/ui/MainMenuLogic.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/GameFixture.h"

namespace {

using namespace GameEventType;

class Social : public GameFixture {
protected:
    SocialManager& social() { return *engine->find("Main")->getComponent<SocialManager>(); }
    void scoreTo(int s) {
        player().score = s;
        engine->bus().trigger(ScoreIncreasedEvent{0.0f, 5.0f, 1, false, false, 0.0f, {}});
    }
    bool has(const char* id) { return services.isAchievementUnlocked(id); }
    void TearDown() override { engine.reset(); }  // the scene lets go of the services before they go
    FakeGameServices services;
};

TEST_F(Social, ScoreAchievementsAskOncePerThresholdAndSkipWhatAJumpPassedOver) {
    boot();
    ASSERT_EQ(SocialManager::All().size(), 34u);
    scoreTo(48);
    EXPECT_FALSE(has("Score50"));
    scoreTo(52);
    EXPECT_TRUE(has("Score50"));
    EXPECT_TRUE(SocialManager::newAchievement);
    scoreTo(90);
    scoreTo(260);  // crosses 100 and 250 at once: only 100 is asked for, and 250 never in this run
    EXPECT_TRUE(has("Score100"));
    EXPECT_FALSE(has("Score250"));
    scoreTo(400);
    EXPECT_FALSE(has("Score250"));
    EXPECT_EQ(MainMenuLogic::achievementCounts(), (std::pair<int, int>{2, 34}));
}

TEST_F(Social, LoopsPhasesAndLeapsAskForTheirExactThresholds) {
    boot();
    engine->bus().trigger(CompletedLoopEvent{10});
    engine->bus().trigger(CompletedLoopEvent{11});
    engine->bus().trigger(NewLevelReached{5});
    engine->bus().trigger(NewLevelReached{6});
    EXPECT_TRUE(has("Multi10"));
    EXPECT_TRUE(has("Phase5"));
    EXPECT_EQ(SocialManager::achievementCounts().first, 2);
    SocialManager::CheckForDistanceAchievement(59.0f);
    EXPECT_EQ(SocialManager::achievementCounts().first, 2);
    SocialManager::CheckForDistanceAchievement(95.0f);
    EXPECT_TRUE(has("Distance90"));
    EXPECT_FALSE(has("Distance80"));
    EXPECT_FALSE(has("Distance60"));
}

TEST_F(Social, DailyRunsEarnOnlyStarAchievements) {
    bootDaily(20260101);
    engine->bus().trigger(NewLevelReached{5});
    scoreTo(60);
    EXPECT_EQ(SocialManager::achievementCounts().first, 0);
    Player::playerHighScoreDailyTournament = 160;
    player().totalMedalsEarned = 9;
    player().earnedStar = true;
    engine->bus().trigger(PlayerDiedEvent{true, false});
    EXPECT_TRUE(has("EarnedBronzeStar"));
    EXPECT_TRUE(has("EarnedSilverStar"));
    EXPECT_FALSE(has("EarnedGoldStar"));
    EXPECT_FALSE(has("Earned10Stars"));
}

TEST_F(Social, AClassicDeathSubmitsBothLeaderboards) {
    boot();
    player().score = 321;
    player().currentFarthestDistance = 77;
    player().saveHighScores();
    EXPECT_EQ(services.bestSubmitted("HighScore"), 321);
    EXPECT_EQ(services.bestSubmitted("HighestLeap"), 77);
    EXPECT_TRUE(has("Distance70"));
}

}  // namespace
