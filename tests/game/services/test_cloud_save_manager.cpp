/*
 * Follows the cloud save manager from scene load through service start, sign-in and remote load to
 * the one-time transfer of legacy records into CloudVariables. FakeGameServices decides whether
 * sign-in and loading succeed and records the calls, while the tests drive time by stepping the
 * engine with a snapshot that carries window focus. The transfer hangs on InitializedCloudSave: it
 * runs only after a remote copy has loaded and left that flag false. Legacy values, service
 * answers and local variables therefore have to be set before start or before the focus change
 * that triggers a retry. Variables and the manager's own state are static and are reset around
 * each test.
 */
#include "game/services/CloudSaveManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/Engine.h"
#include "game/services/CloudVariables.h"
#include "game/services/EncryptedPrefs.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/LogCapture.h"

using CV = CloudVariables;
using nlohmann::json;

namespace {

// Gives each test a fresh engine and reset statics. The scene is only registered here, so a test
// can seed prefs and services first and then call start.
class CloudSaveManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variables are static and would otherwise carry scores and the transfer flag over
        // from the test before.
        CV::detachAndReset();
        CloudSaveManager::resetStatics();
        engine = std::make_unique<engine::Engine>();
        engine->registerScene("Game", [](engine::Engine& e) {
            // Runs on every load of the scene, so it has to leave an existing manager in place.
            CloudSaveManager::ensureCreated(e);
            e.createObject("Board");
        });
    }
    void TearDown() override {
        // The engine goes first so that the manager is destroyed and unsubscribed before the
        // variables are reset.
        engine.reset();
        CV::detachAndReset();
    }
    // Loads the scene (the manager starts the services) and runs a frame.
    void start() {
        engine->loadScene("Game");
        step();
    }
    void step() { engine->step(1.0f / 60, snapshot); }
    void loseAndRegainFocus() {
        // Loss and gain take a frame each, because the manager reacts to the change in both
        // directions and a flip within one frame would go unseen.
        snapshot.hasFocus = false;
        step();
        snapshot.hasFocus = true;
        step();
    }
    // Belongs to the current engine, so a reference taken before another SetUp must not be kept.
    engine::Prefs& prefs() { return engine->prefs(); }
    // The remote copy of a player whose other device already ran the transfer.
    static json remoteOfASecondDevice(int best) {
        // Carries no stamps. Both variables keep the highest value, so the merge accepts them
        // without any.
        return {{"variables", {{"InitializedCloudSave", true}, {"HighestNormalModeScore", best}}}};
    }

    LogCapture log;
    FakeGameServices services;  // outlives the engine, whose manager unsubscribes from it
    std::unique_ptr<engine::Engine> engine;
    engine::InputSnapshot snapshot;
};

TEST_F(CloudSaveManagerTest, AFirstLoadTransfersLegacyRecordsThroughTheMergeRules) {
    // The legacy score is 300. Against a local 0 the transfer raises it to 300; against a local
    // 450 the write is refused and 450 stays.
    for (int local : {0, 450}) {
        SCOPED_TRACE(local);
        // Brings a new engine with new prefs for each round. The fake services are a member and
        // live on, which is why their remote copy and pushed list are set again below.
        SetUp();
        EncryptedPrefs::SetInt(prefs(), "score", 300);
        EncryptedPrefs::SetInt(prefs(), "phase", 3);
        const std::string legacy = prefs().serialize();
        CV::HighestNormalModeScore.set(local);
        services.signInSucceeds = true;
        // A copy that loads correctly but holds nothing: the load succeeds and the flag stays
        // false, which is the condition for the transfer.
        services.remote = json{{"variables", json::object()}};
        services.pushed.clear();
        start();
        EXPECT_TRUE(CV::InitializedCloudSave.get());
        EXPECT_EQ(CV::HighestNormalModeScore.get(), local > 300 ? local : 300);
        EXPECT_EQ(CV::HighestPhase.get(), 3);
        ASSERT_FALSE(services.pushed.empty());  // the transfer saved, and signed in that reaches the remote copy
        EXPECT_TRUE(services.pushed.back()["variables"]["InitializedCloudSave"].get<bool>());
        EXPECT_EQ(prefs().serialize(), legacy);  // legacy keys are only read
        TearDown();
    }
}

TEST_F(CloudSaveManagerTest, EveryLegacyKeyLandsInItsVariable) {
    struct Row {
        const char* key;
        // Chooses the store the key is written to: EncryptedPrefs, which adds check entries, or
        // the plain prefs.
        bool protectedValue;
        int stored;
        std::function<int()> read;
        // Kept apart from the stored value because dailyLocked is inverted on the way: a stored 1
        // becomes false, read here as 0.
        int expected;
    };
    // Turns flags into 0 or 1 so that they fit the same integer columns as the counts.
    auto b = [](bool v) { return v ? 1 : 0; };
    // The counts all differ, so two keys landing in each other's variables would fail. The flags
    // are stored so that the result is the opposite of the variable's default where that default
    // is true.
    const Row rows[] = {
        {"multiplier", true, 11, [] { return CV::HighestMultiplier.get(); }, 11},
        {"phase", true, 12, [] { return CV::HighestPhase.get(); }, 12},
        {"A:user_cancelled_video_all_time", false, 13, [] { return CV::AdCancelCount.get(); }, 13},
        {"A:total_ads_all_time", false, 14, [] { return CV::AdShowCount.get(); }, 14},
        {"ask_review", true, 1, [&] { return b(CV::AskForReview.get()); }, 1},
        {"dailyLocked", true, 1, [&] { return b(CV::DailyModeLocked.get()); }, 0},
        {"distance", true, 17, [] { return CV::FarthestLeapDistance.get(); }, 17},
        {"A:last_score_made", false, 18, [] { return CV::LastRunScore.get(); }, 18},
        {"playtime", true, 19, [] { return CV::PlaytimeSecondsTotal.get(); }, 19},
        {"A:num_shares_all_time", false, 20, [] { return CV::RunShareCount.get(); }, 20},
        {"A:num_runs_all_time", false, 21, [] { return CV::TotalRunCount.get(); }, 21},
        {"A:num_sessions_all_time", false, 22, [] { return CV::TotalSessionCount.get(); }, 22},
        {"A:num_achievement_taps_all_time", false, 23, [] { return CV::AchievementsButtonTapCount.get(); }, 23},
        {"A:opt_in_all_time", false, 24, [] { return CV::AdOptInCount.get(); }, 24},
        {"A:opt_out_all_time", false, 25, [] { return CV::AdOptOutCount.get(); }, 25},
        {"A:num_incomplete_video_all_time", false, 26, [] { return CV::AdShowIncompleteCount.get(); }, 26},
        {"ask_later", true, 0, [&] { return b(CV::AskForReviewLater.get()); }, 0},
        {"total-medals-earned", true, 28, [] { return CV::DailyModeMedalsTotal.get(); }, 28},
        {"dailyScore", true, 29, [] { return CV::HighestDailyModeScore.get(); }, 29},
        {"score", true, 30, [] { return CV::HighestNormalModeScore.get(); }, 30},
        {"A:num_leaderboard_taps_all_time", false, 31, [] { return CV::LeaderboardButtonTapCount.get(); }, 31},
        {"A:num_reward_ads_shown", false, 32, [] { return CV::RewardAdShowCount.get(); }, 32},
        {"A:num_runs_previous_session", false, 33, [] { return CV::RunCountPreviousSession.get(); }, 33},
        {"A:num_runs_since_high_score", false, 34, [] { return CV::RunsSinceHighscoreCount.get(); }, 34},
        {"A:num_ads_previous_session", false, 35, [] { return CV::AdShowCountPreviousSession.get(); }, 35},
        {"medal_earned", true, 2, [] { return CV::CurrentDailyModeMedalEarned.get(); }, 2},
        {"A:num_later_taps_all_time", false, 37, [] { return CV::ReviewLaterButtonTapCount.get(); }, 37},
        {"A:sdk_error_videos", false, 38, [] { return CV::AdShowSdkErrorTotal.get(); }, 38},
    };
    for (const auto& r : rows) {
        if (r.protectedValue) EncryptedPrefs::SetInt(prefs(), r.key, r.stored);
        else prefs().setInt(r.key, r.stored);
    }
    int saves = CV::saveCount();
    // Called directly, with no scene and no services, so only the mapping from keys to variables
    // is under test.
    CloudSaveManager::TransferLocalRecordsToCloud(prefs());
    for (const auto& r : rows) EXPECT_EQ(r.read(), r.expected) << r.key;
    EXPECT_TRUE(CV::InitializedCloudSave.get());
    // The whole transfer saves once at its end, not once per variable.
    EXPECT_EQ(CV::saveCount(), saves + 1);
}

TEST_F(CloudSaveManagerTest, ProtectedLegacyValuesWithABadCheckReadAsTheirDefaults) {
    EncryptedPrefs::SetInt(prefs(), "phase", 6);
    // The value itself is untouched, but its check entry no longer matches, so the 6 must not be
    // believed.
    prefs().setString("phase_encryption_check", std::string(32, '0'));
    EncryptedPrefs::SetInt(prefs(), "score", 300);
    // The protected value lies under its plain key, so an ordinary write can change it. The check
    // entries still belong to 300, and 3000 is refused.
    prefs().setInt("score", 3000);  // edited outside the game
    prefs().setInt("dailyLocked", 1);  // no check entries at all
    CloudSaveManager::TransferLocalRecordsToCloud(prefs());
    EXPECT_EQ(CV::HighestPhase.get(), 1);
    EXPECT_EQ(CV::HighestNormalModeScore.get(), 0);
    // If the bare 1 were accepted it would turn into false, so true shows that it was ignored.
    EXPECT_TRUE(CV::DailyModeLocked.get());

    CV::detachAndReset();
    // The prefs still hold the bad phase. Its fallback of 1 is below 4, and the highest rule keeps
    // the 4.
    CV::HighestPhase.set(4);
    CloudSaveManager::TransferLocalRecordsToCloud(prefs());
    EXPECT_EQ(CV::HighestPhase.get(), 4);
}

TEST_F(CloudSaveManagerTest, MissingLegacyEntriesDoNotOverwriteThisVersionsValues) {
    // Played in this version before ever signing in; there are no legacy records.
    CV::HighestDailyModeScore.set(140);
    // The daily score, the medal and the flags would take whatever was written last. A missing
    // legacy entry therefore has to be skipped; writing its default would wipe out this progress.
    CV::CurrentDailyModeMedalEarned.set(1);
    CV::DailyModeLocked.set(false);
    CV::AskForReviewLater.set(false);
    CV::RunsSinceHighscoreCount.set(5);
    CloudSaveManager::TransferLocalRecordsToCloud(prefs());
    EXPECT_EQ(CV::HighestDailyModeScore.get(), 140);
    EXPECT_EQ(CV::CurrentDailyModeMedalEarned.get(), 1);
    EXPECT_FALSE(CV::DailyModeLocked.get());
    EXPECT_FALSE(CV::AskForReviewLater.get());
    EXPECT_EQ(CV::RunsSinceHighscoreCount.get(), 5);
    // With nothing written yet, the variables keep the defaults the legacy reads would give.
    CV::detachAndReset();
    CloudSaveManager::TransferLocalRecordsToCloud(prefs());
    EXPECT_TRUE(CV::DailyModeLocked.get());
    EXPECT_TRUE(CV::AskForReviewLater.get());
}

TEST_F(CloudSaveManagerTest, ASecondDeviceNeverTransfers) {
    // Higher than the remote 200 on purpose: if the transfer ran, the highest rule would let 900
    // through and the check would catch it.
    EncryptedPrefs::SetInt(prefs(), "score", 900);
    services.signInSucceeds = true;
    services.remote = remoteOfASecondDevice(200);
    start();
    EXPECT_TRUE(CV::InitializedCloudSave.get());
    EXPECT_EQ(CV::HighestNormalModeScore.get(), 200);
    loseAndRegainFocus();
    services.loadCalls = 0;
    // Makes the next focus change sign in and load again. The counter was cleared just before, so
    // the later check proves that a second load took place and still transferred nothing.
    services.signedIn = false;
    loseAndRegainFocus();
    EXPECT_GT(services.loadCalls, 0);
    EXPECT_EQ(CV::HighestNormalModeScore.get(), 200);
}

TEST_F(CloudSaveManagerTest, AFailedOrMalformedLoadLeavesTheTransferWaiting) {
    EncryptedPrefs::SetInt(prefs(), "score", 300);
    services.signInSucceeds = true;
    services.remote.reset();  // the fetch fails
    start();
    EXPECT_FALSE(CV::InitializedCloudSave.get());
    // Retries happen only while signed out, so the test drops the sign-in before it offers the
    // next copy.
    services.signedIn = false;
    // The flag is text where a boolean belongs. The copy is refused as a whole, and a refused copy
    // counts as no load at all.
    services.remote = json{{"variables", {{"InitializedCloudSave", "yes"}}}};
    loseAndRegainFocus();
    EXPECT_FALSE(CV::InitializedCloudSave.get());
    EXPECT_EQ(CV::HighestNormalModeScore.get(), 0);

    services.signedIn = false;
    services.remote = json{{"variables", json::object()}};
    loseAndRegainFocus();
    // Once a readable copy arrives, the transfer that was held back by the two failures goes
    // ahead.
    EXPECT_EQ(CV::HighestNormalModeScore.get(), 300);
}

TEST_F(CloudSaveManagerTest, AnInstallThatNeverSignsInPlaysOnLocalRecords) {
    GameServices::install(nullptr);  // the desktop's own services
    EncryptedPrefs::SetInt(prefs(), "score", 300);
    start();
    EXPECT_TRUE(CloudSaveManager::hasInitializedCloudServices);
    // Lower than the legacy 300, so a transfer at any later focus change would raise it and be
    // noticed.
    CV::HighestNormalModeScore.set(120);
    EXPECT_TRUE(CV::Save());
    for (int i = 0; i < 3; ++i) loseAndRegainFocus();
    EXPECT_FALSE(CV::InitializedCloudSave.get());
    EXPECT_EQ(CV::HighestNormalModeScore.get(), 120);
    GameServices::install(&services);
}

TEST_F(CloudSaveManagerTest, SignInIsRetriedOnFocusChangesOnceInitialised) {
    // Holds the completion back, which leaves the manager between asking for initialisation and
    // being told that it is done.
    services.completeInitialization = false;
    start();
    ASSERT_EQ(services.initializeCalls.size(), 1u);
    EXPECT_TRUE(services.initializeCalls[0].cloudSave);
    EXPECT_TRUE(services.initializeCalls[0].autoSignIn);
    EXPECT_TRUE(services.initializeCalls[0].autoCloudLoadAfterSignIn);
    loseAndRegainFocus();
    EXPECT_EQ(services.signInCalls, 0);  // not initialised yet

    services.completeInitializationNow();
    loseAndRegainFocus();
    // The loss and the gain each made one attempt, and both failed. The automatic sign-in after
    // initialisation is not counted here.
    EXPECT_EQ(services.signInCalls, 2);  // on pause and on focus gain

    services.signInSucceeds = true;
    services.remote = json{{"variables", json::object()}};
    EncryptedPrefs::SetInt(prefs(), "score", 300);
    loseAndRegainFocus();
    EXPECT_EQ(services.signInCalls, 3);  // signed in on the pause: no retry on the gain
    // The sign-in made on the pause also loaded the remote copy and set off the transfer.
    EXPECT_EQ(CV::HighestNormalModeScore.get(), 300);
}

TEST_F(CloudSaveManagerTest, OneManagerLivesAcrossSceneLoadsAndUnsubscribesAtTheEnd) {
    start();
    CloudSaveManager* first = CloudSaveManager::Instance;
    ASSERT_NE(first, nullptr);
    // Together with start this makes four loads, yet there must be one manager, one initialise
    // call and one load handler. A second handler would process each load twice.
    for (int i = 0; i < 3; ++i) {
        engine->loadScene("Game");
        step();
    }
    EXPECT_EQ(CloudSaveManager::Instance, first);
    EXPECT_EQ(engine->findObjectsOfType<CloudSaveManager>(true).size(), 1u);
    EXPECT_EQ(services.initializeCalls.size(), 1u);
    EXPECT_EQ(services.cloudLoadComplete.size(), 1u);
    // Destroys the manager while the fake services are still alive, so that their handler lists
    // can be examined. The later reset in TearDown finds an empty pointer and does nothing.
    engine.reset();
    EXPECT_EQ(CloudSaveManager::Instance, nullptr);
    // Sizes cannot be negative, so a sum of 0 means that each of the six lists is empty. A handler
    // left behind would point to a destroyed manager.
    EXPECT_EQ(services.cloudLoadComplete.size() + services.signInFailed.size() + services.signedInChanged.size() +
                  services.initializeComplete.size() + services.cloudSaveComplete.size() +
                  services.newCloudValues.size(),
              0u);
}

}  // namespace
