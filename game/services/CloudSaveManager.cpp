/*
 * Connects the game services to the saved records. The first instance subscribes to the service
 * events and then starts the services with automatic sign-in and cloud loading; events drive the
 * rest. Completed initialisation allows sign-in retries on pause and resume, and a successful
 * cloud load starts the copy of old preference records unless InitializedCloudSave is already set.
 * Instance marks the one active manager, and onDestroy undoes the subscriptions made in awake.
 */
#include "game/services/CloudSaveManager.h"

#include "engine/core/Engine.h"
#include "engine/prefs/Prefs.h"
#include "game/services/CloudVariables.h"
#include "game/services/EncryptedPrefs.h"

void CloudSaveManager::ensureCreated(engine::Engine& engine) {
    if (Instance != nullptr) return;
    engine.createObject("CloudSaveManager").addComponent<CloudSaveManager>();
}

// Instance is left alone here; it is cleared by the manager's own onDestroy.
void CloudSaveManager::resetStatics() { hasInitializedCloudServices = false; }

void CloudSaveManager::awake() {
    // A second manager leaves before services_ is set, so its onDestroy unsubscribes nothing and
    // does not clear the first one's Instance.
    if (Instance != nullptr && Instance != this) {
        engine().destroy(gameObject());
        return;
    }
    Instance = this;
    services_ = &GameServices::current();
    // The handlers are in place before initialize is called, so an event raised during that call
    // is not missed.
    signInFailedToken_ = services_->signInFailed.subscribe([this] { OnCloudSignInFailed(); });
    loadToken_ = services_->cloudLoadComplete.subscribe([this](bool ok) { OnCloudLoadComplete(ok); });
    signedInToken_ = services_->signedInChanged.subscribe([this](bool in) { OnCloudSignInComplete(in); });
    initializeToken_ = services_->initializeComplete.subscribe([this] { OnCloudInitializeComplete(); });
    saveToken_ = services_->cloudSaveComplete.subscribe([this](bool ok) { OnCloudSaveComplete(ok); });
    newValuesToken_ =
        services_->newCloudValues.subscribe([this](const std::vector<std::string>& k) { OnNewCloudValues(k); });
    GameServicesSettings settings;
    settings.cloudSave = true;
    settings.autoSignIn = true;
    settings.autoCloudLoadAfterSignIn = true;
    services_->initialize(settings);
    engine().dontDestroyOnLoad(gameObject());
}

void CloudSaveManager::onDestroy() {
    // The handlers capture this, so they must be gone before the object is. The stored pointer
    // makes sure the tokens go back to the services that issued them.
    if (services_ != nullptr) {
        services_->signInFailed.unsubscribe(signInFailedToken_);
        services_->cloudLoadComplete.unsubscribe(loadToken_);
        services_->signedInChanged.unsubscribe(signedInToken_);
        services_->initializeComplete.unsubscribe(initializeToken_);
        services_->cloudSaveComplete.unsubscribe(saveToken_);
        services_->newCloudValues.unsubscribe(newValuesToken_);
        services_ = nullptr;
    }
    if (Instance == this) Instance = nullptr;
}

void CloudSaveManager::onApplicationPause(bool) { retrySignIn(); }

void CloudSaveManager::retrySignIn() {
    if (services_ == nullptr || !hasInitializedCloudServices || services_->isSignedIn()) return;
    // The reply may come after this component has been destroyed. The lambda therefore holds the
    // life record itself and checks it before touching this.
    services_->signIn(true, [life = weakLife(), this](bool signedIn) {
        if (life->alive) OnCloudSignInAttempt(signedIn);
    });
}

void CloudSaveManager::OnCloudInitializeComplete() { hasInitializedCloudServices = true; }

void CloudSaveManager::OnCloudLoadComplete(bool success) {
    // The flag is a cloud variable saved together with the records, so a copy made in one run also
    // prevents another in later runs.
    if (success && !CloudVariables::InitializedCloudSave.get()) TransferLocalRecordsToCloud();
}

void CloudSaveManager::OnCloudSignInAttempt(bool) {}
void CloudSaveManager::OnCloudSignInComplete(bool) {}
void CloudSaveManager::OnCloudSignInFailed() {}
void CloudSaveManager::OnCloudSaveComplete(bool) {}
void CloudSaveManager::OnNewCloudValues(const std::vector<std::string>&) {}

void CloudSaveManager::TransferLocalRecordsToCloud() {
    TransferLocalRecordsToCloud(engine::Engine::current()->prefs());
}

void CloudSaveManager::TransferLocalRecordsToCloud(engine::Prefs& prefs) {
    using CV = CloudVariables;
    // Old entries live in two forms: some are read through EncryptedPrefs, the "A:" counters
    // directly. Using the wrong reader for a key would not give the stored number.
    auto prot = [&](const char* key, int def) { return EncryptedPrefs::GetInt(prefs, key, def); };
    auto plain = [&](const char* key) { return prefs.getInt(key, 0); };
    // Keep-latest variables take any write, so writing a legacy read default would replace what the player
    // did in this version before the first load with a made-up value. They only take legacy entries that exist.
    auto has = [&](const char* key) { return prefs.hasKey(key); };

    CV::InitializedCloudSave.set(true);
    // Variables with the Highest rule need no check for a missing entry: the default 0 here does
    // not beat the initial 1. Likewise an old score of 500 leaves a cloud score of 800 alone,
    // while 900 replaces it.
    CV::HighestMultiplier.set(prot("multiplier", 0));
    CV::HighestPhase.set(prot("phase", 1));
    if (has("A:user_cancelled_video_all_time")) CV::AdCancelCount.set(plain("A:user_cancelled_video_all_time"));
    CV::AdShowCount.set(plain("A:total_ads_all_time"));
    if (has("ask_review")) CV::AskForReview.set(prot("ask_review", 0) == 1);
    // The comparison is with 0 here, unlike ask_review above: a stored 0 sets the variable to true
    // and a stored 1 to false.
    if (has("dailyLocked")) CV::DailyModeLocked.set(prot("dailyLocked", 0) == 0);
    CV::FarthestLeapDistance.set(prot("distance", 0));
    if (has("A:last_score_made")) CV::LastRunScore.set(plain("A:last_score_made"));
    CV::PlaytimeSecondsTotal.set(prot("playtime", 0));
    CV::RunShareCount.set(plain("A:num_shares_all_time"));
    CV::TotalRunCount.set(plain("A:num_runs_all_time"));
    CV::TotalSessionCount.set(plain("A:num_sessions_all_time"));
    CV::AchievementsButtonTapCount.set(plain("A:num_achievement_taps_all_time"));
    CV::AdOptInCount.set(plain("A:opt_in_all_time"));
    CV::AdOptOutCount.set(plain("A:opt_out_all_time"));
    CV::AdShowIncompleteCount.set(plain("A:num_incomplete_video_all_time"));
    if (has("ask_later")) CV::AskForReviewLater.set(prot("ask_later", 1) == 1);
    CV::DailyModeMedalsTotal.set(prot("total-medals-earned", 0));
    // Checked for existence because this variable follows the Latest rule despite its name, so a
    // default 0 would overwrite a real score.
    if (has("dailyScore")) CV::HighestDailyModeScore.set(prot("dailyScore", 0));
    CV::HighestNormalModeScore.set(prot("score", 0));
    CV::LeaderboardButtonTapCount.set(plain("A:num_leaderboard_taps_all_time"));
    CV::RewardAdShowCount.set(plain("A:num_reward_ads_shown"));
    if (has("A:num_runs_previous_session"))
        CV::RunCountPreviousSession.set(plain("A:num_runs_previous_session"));
    if (has("A:num_runs_since_high_score"))
        CV::RunsSinceHighscoreCount.set(plain("A:num_runs_since_high_score"));
    if (has("A:num_ads_previous_session"))
        CV::AdShowCountPreviousSession.set(plain("A:num_ads_previous_session"));
    if (has("medal_earned")) CV::CurrentDailyModeMedalEarned.set(prot("medal_earned", 0));
    CV::ReviewLaterButtonTapCount.set(plain("A:num_later_taps_all_time"));
    CV::AdShowSdkErrorTotal.set(plain("A:sdk_error_videos"));
    // One save after all the writes, so the flag and the copied values go out in the same
    // document.
    CV::Save();
}
