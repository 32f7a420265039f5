/*
 * Checks the rules around a run: unlocking the daily mode, turning key and focus states into
 * single events, and showing the menu, along with the small number and preference helpers. The
 * event tests step the engine with a shared input snapshot, which keeps its values from frame to
 * frame until a test changes them.
 */
#include "game/core/GameManager.h"

#include <gtest/gtest.h>

#include "game/core/ExtensionMethods.h"
#include "game/services/CloudVariables.h"
#include "tests/support/GameFixture.h"

namespace {

class GameManagerTest : public GameFixture {};

TEST_F(GameManagerTest, AClassicDeathWithABestOf250UnlocksTheDaily) {
    for (int best : {249, 250}) {
        SCOPED_TRACE(best);
        boot();
        step(1.0f / 60);
        ASSERT_TRUE(GameManager::dailyLocked);
        // The best score is static; setting it before the death lets the unlock check see 249 or
        // 250 whatever this run scored.
        Player::playerHighScore = best;
        player().setPlayerDead(true);
        EXPECT_EQ(GameManager::dailyLocked, best < 250);
        EXPECT_EQ(player().dailyUnlockedThisRound, best >= 250);
        EXPECT_EQ(CloudVariables::DailyModeLocked.get(), best < 250);
    }
}

TEST_F(GameManagerTest, TheBackKeyGivesOneEventPerPress) {
    boot();
    int presses = 0;
    engine->bus().subscribe<GameEventType::BackButtonPressed>([&](const auto&) { ++presses; });
    snapshot.setKey(engine::Key::Escape, true);
    // Five frames with the key held count as one press. The released frame that follows is what
    // lets the next one count as the second.
    for (int i = 0; i < 5; ++i) engine->step(1.0f / 60, snapshot);
    snapshot.setKey(engine::Key::Escape, false);
    engine->step(1.0f / 60, snapshot);
    snapshot.setKey(engine::Key::Escape, true);
    engine->step(1.0f / 60, snapshot);
    EXPECT_EQ(presses, 2);
}

TEST_F(GameManagerTest, FocusLossIsAnnounced) {
    boot();
    int lost = 0;
    step(1.0f / 60);
    // Subscribes after the first frame, so only the change of focus is counted; the second
    // unfocused frame must add nothing.
    engine->bus().subscribe<GameEventType::AppLostFocus>([&](const auto&) { ++lost; });
    snapshot.hasFocus = false;
    engine->step(1.0f / 60, snapshot);
    engine->step(1.0f / 60, snapshot);
    EXPECT_EQ(lost, 1);
}

TEST_F(GameManagerTest, TheMenuIsShownWhenNoRunWasRequested) {
    boot(false);
    run(1.0f, 1.0f / 60);
    EXPECT_TRUE(GameManager::inMainMenu());
    EXPECT_FLOAT_EQ(player().playerAngle, 0.1f);  // the player does nothing behind the menu
}

TEST(ExtensionMethodsTest, RangesRoundingAndFastTrig) {
    EXPECT_FLOAT_EQ(ExtensionMethods::convertToRange(5, 0, 10, 100, 200), 150);
    // Input outside the source range is extended, not clamped: 15 is 1.5 times the range, giving
    // 100 + 150.
    EXPECT_FLOAT_EQ(ExtensionMethods::convertToRange(15, 0, 10, 100, 200), 250);
    // Ties go to the even multiple: 25 / 10 = 2.5 rounds to 2 and gives 20, while 3.5 rounds to 4
    // and gives 40.
    const std::tuple<int, int, int> rounding[] = {{37, 25, 25}, {38, 25, 50}, {25, 10, 20}, {35, 10, 40}, {-25, 10, -20}};
    for (auto [i, r, want] : rounding) EXPECT_EQ(ExtensionMethods::RoundToNearest(i, r), want) << i << " to " << r;
    EXPECT_EQ(ExtensionMethods::RoundToNearest(37.4f, 25), 25);
    EXPECT_NEAR(FastMath::FastTrig::Sin(1.5707963f), 1.0f, 1e-5f);
    EXPECT_NEAR(FastMath::FastTrig::Sin(3.1415926f), 0.0f, 1e-5f);
    EXPECT_NEAR(FastMath::FastTrig::Cos(0.0f), 1.0f, 1e-5f);
    // FastTrig is an approximation, so between its exact points an error of up to 0.057 is
    // accepted.
    for (float x = -6.0f; x <= 6.0f; x += 0.01f) EXPECT_NEAR(FastMath::FastTrig::Sin(x), std::sin(x), 0.057f);
}

TEST(PrefsExtTest, BooleansAreStoredAsIntegers) {
    engine::Prefs prefs;
    EXPECT_TRUE(PrefsExt::GetBool(prefs, "sound", true));
    prefs.setInt("sound", 2);
    EXPECT_TRUE(PrefsExt::GetBool(prefs, "sound", false));
    PrefsExt::SetBool(prefs, "sound", false);
    // The default 9 tells a stored 0 from a missing entry.
    EXPECT_EQ(prefs.getInt("sound", 9), 0);
    EXPECT_FALSE(PrefsExt::GetBool(prefs, "sound", true));
}

}  // namespace
