/*
 * Decides when a player may be offered an extra life for a video, and grants it. One instance
 * survives scene loads and subscribes again on each scene's bus; the lifecycle methods of other
 * copies do nothing. The offer depends on play time and on a score baseline, one for classic and
 * one for daily runs, which is kept in the preferences. News session callbacks set flags that
 * update turns into pausing or resuming the music.
 */
#include "game/offer/AdManager.h"

#include <chrono>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneSurvivor.h"
#include "engine/log/Log.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/offer/ZandleNewsClient.h"
#include "game/consent/Gdpr.h"
#include "game/services/AudioManager.h"
#include "game/services/CloudVariables.h"
#include "game/services/AnalyticsManager.h"

using namespace GameEventType;

namespace {
constexpr const char* kTag = "AdManager";
// 1 January 2017, 00:00 UTC, in seconds since 1 January 1970.
constexpr double kEpoch2017 = 1483228800.0;
}  // namespace

float AdManager::minutesSince2017() {
    const double now = clock ? clock()
                             : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    // The subtraction is done in double, then narrowed. Counting from 2017 keeps the value small:
    // below about 8.4 million minutes, some 16 years, a float still resolves half a minute.
    return static_cast<float>((now - kEpoch2017) / 60.0);
}

void AdManager::resetStatics() {
    instanceRef = nullptr;
    firstStart = false;
    score_baseline = score_baseline_daily = SCORE_BASELINE_DEFUALT;
    GameOverMenuDelaySeconds = 0.0f;
    shouldPauseAudio = false;
    shouldResumeAudio = true;
}

void AdManager::awake() {
    if (AdManager* survivor = engine::keepFirstAcrossLoads(instanceRef, *this)) {
        survivor->subscribeHandlers();  // this scene's bus
        return;
    }
    subscribeHandlers();
}

void AdManager::subscribeHandlers() {
    auto life = weakLife();
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, life);
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, life);
}

void AdManager::findPeers() {
    engine::GameObject* p = engine().find("Player");
    Player* pc = p != nullptr ? p->getComponent<Player>() : nullptr;
    player = pc != nullptr ? pc->weakAs<Player>() : engine::WeakRef<Player>{};
    engine::GameObject* a = engine().find("AudioObject");
    AudioManager* ac = a != nullptr ? a->getComponent<AudioManager>() : nullptr;
    audioManager = ac != nullptr ? ac->weakAs<AudioManager>() : engine::WeakRef<AudioManager>{};
}

Player* AdManager::thePlayer() {
    // The weak reference reads as null once its object is gone, for instance after a scene load,
    // so the lookup is repeated on demand.
    if (player.get() == nullptr) findPeers();
    return player.get();
}

AudioManager* AdManager::theAudio() {
    if (audioManager.get() == nullptr) findPeers();
    return audioManager.get();
}

void AdManager::start() {
    if (instanceRef != this || firstStart) return;
    findPeers();
    // cookZandles adds callbacks, so running it at every start would stack them up; this flag lets
    // it run once.
    firstStart = true;
    cookZandles();
}

void AdManager::cookZandles() {
    ZandleNewsClient::StartSession("google", Gdpr::InUse() && !Gdpr::IsTrackingAllowed());
    ZandleNewsClient::OnWillShowCreative.add([](bool shouldMuteAudio) {
        if (shouldMuteAudio) shouldPauseAudio = true;
    });
    ZandleNewsClient::OnDidDismissCreative.add([](bool) { shouldResumeAudio = true; });
}

void AdManager::onApplicationPause(bool paused) {
    if (instanceRef != this || paused) return;
    ZandleNewsClient::StartSession("google", Gdpr::InUse() && !Gdpr::IsTrackingAllowed());
}

void AdManager::update() {
    if (instanceRef != this) return;
    // Pause is handled before resume, so if both flags were set since the last frame the music
    // ends up playing. A request is dropped when no audio manager is found.
    if (shouldPauseAudio) {
        if (AudioManager* audio = theAudio()) audio->pauseMusic();
        shouldPauseAudio = false;
    }
    if (shouldResumeAudio) {
        if (AudioManager* audio = theAudio()) audio->resumeMusic();
        shouldResumeAudio = false;
    }
}

void AdManager::onDestroy() {
    // A surplus copy that is destroyed must not clear the pointer to the surviving instance.
    if (instanceRef == this) instanceRef = nullptr;
}

void AdManager::OnGameStarted(const GameStartedEvent&) {
    findPeers();
    presentedOptInDialogThisRun = false;
    GameOverMenuDelaySeconds = 0.0f;
    score_baseline = engine().prefs().getInt(SCORE_BASELINE, SCORE_BASELINE_DEFUALT);
    score_baseline_daily = engine().prefs().getInt(SCORE_BASELINE_DAILY, SCORE_BASELINE_DEFUALT);
}

bool AdManager::shouldDisplayVideoOption() {
    // The score test must stay last: it lowers the baseline when it fails, which should not happen
    // in a run where no offer could be made anyway.
    return !presentedOptInDialogThisRun && hasPlayedEnoughForAds(true) && isPlayerScoreGoodEnough();
}

bool AdManager::hasPlayedEnoughForAds(bool /*forRewardVideo*/) {
    if (AnalyticsManager::NumSessionsAllTime > 1 || AnalyticsManager::NumRunsAllTime > 3) return true;
    Player* p = thePlayer();
    const int thisRun = p != nullptr ? p->getCurrentRunTimeSeconds() : 0;
    const float minutes = static_cast<float>(CloudVariables::PlaytimeSecondsTotal.get() + thisRun) / 60.0f;
    return minutes > TOTAL_MINUTES_BEFORE_OPT_IN_FRESH_INSTALL;
}

bool AdManager::isPlayerScoreGoodEnough() {
    Player* p = thePlayer();
    const int score = p != nullptr ? p->getScore() : 0;
    const bool daily = GameManager::playingDaily;
    int& baseline = daily ? score_baseline_daily : score_baseline;
    if (baseline < score) return true;
    // Each failed test makes the next one easier by a tenth, down to the hard minimum. A baseline
    // of 200 drops to 180; 25 loses 2.5, rounded to the even 2, and becomes 23, if the minimum
    // allows it.
    baseline -= static_cast<int>(roundHalfEven(static_cast<float>(baseline) * 0.1f));
    if (baseline <= SCORE_BASELINE_HARD_MIN - 1) baseline = SCORE_BASELINE_HARD_MIN;
    engine().prefs().setInt(daily ? SCORE_BASELINE_DAILY : SCORE_BASELINE, baseline);
    engine().prefs().save();
    return false;
}

void AdManager::OnPlayerDied(const PlayerDiedEvent& e) {
    GameOverMenuDelaySeconds = 0.0f;
    // A death that could be revived uses up the run's offer, whatever the player chose.
    if (e.possibleRevival) presentedOptInDialogThisRun = true;
    if (!e.choseSkull) return;
    Player* p = thePlayer();
    const int score = p != nullptr ? p->getScore() : 0;
    const bool daily = GameManager::playingDaily;
    (daily ? score_baseline_daily : score_baseline) = score;
    // Declining makes this score the new mark to beat. It has to be stored, because OnGameStarted
    // reads the baselines back from the preferences and would otherwise restore the old one.
    engine().prefs().setInt(daily ? SCORE_BASELINE_DAILY : SCORE_BASELINE, score);
    engine().prefs().save();
    engine::log::info(kTag, "Offer declined; the {} baseline is now {}", daily ? "daily" : "classic",
                      score);
}

void AdManager::startVideo() {
    // No video network on this platform: the reward follows the take at once.
    GiveReward();
}

void AdManager::GiveReward() {
    // The time is stored before the event goes out, so a handler of EarnedExtraLife that reads it
    // gets the new value.
    resetAdTimer();
    theAudio();
    triggerEvent(EarnedExtraLife{});
}

void AdManager::resetAdTimer() {
    engine().prefs().setFloat(TIMESTAMP_LAST_AD, minutesSince2017());
    engine().prefs().save();
}
