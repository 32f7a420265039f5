/*
 * Turns game events into analytics events and keeps the statistics that go with them. awake
 * subscribes to the event bus and to the cloud load signal; the first successful load copies the
 * stored CloudVariables into the manager's own counters, which the events report. Handlers that
 * count something also write the stored value and save it. Every event passes through LogEvent,
 * which feeds both sinks. Nothing here subscribes LogGameOverEvent or LogShareEvent to anything,
 * so other code has to call them when a run ends or a score is shared.
 */
#include "game/services/AnalyticsManager.h"

#include <chrono>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/services/Analytics.h"
#include "game/services/CloudVariables.h"

using namespace GameEventType;
using engine::analytics::Params;
using CV = CloudVariables;

namespace {

// Scores, times and percentages are reported in steps, such as 25 points or 5 seconds, so that
// similar values fall together in the reports.
int nearest(int v, int step) { return ExtensionMethods::RoundToNearest(v, step); }
int nearest(float v, int step) { return ExtensionMethods::RoundToNearest(v, step); }

}  // namespace

// Gives the time as days since the epoch below, with the time of day as the fraction: noon on 2
// January 2017 is 1.5.
float AnalyticsManager::DateTimeStamp() {
    using namespace std::chrono;
    // 1 January 2017, 00:00 UTC.
    constexpr std::int64_t kEpochSeconds = 1483228800;
    // The subtraction is done in double because a float can hold present-day Unix seconds only in
    // steps of 128. Once reduced to days the number is small enough for a float.
    const double seconds = duration<double>(system_clock::now().time_since_epoch()).count() - kEpochSeconds;
    return static_cast<float>(seconds / 86400.0);
}

// Multiplier and phase of the run go back to 1, the value start() gives them too, while the
// all-time records go to 0.
void AnalyticsManager::resetStatics() {
    NumRunsThisSession = NumRunsAllTime = NumSessionsAllTime = NumSharesAllTime = 0;
    ScoreLastRun = HighestScoreAllTime = FarthestLeapDistanceAllTime = 0;
    MultiplierThisRun = 1;
    LargestMultiplierAllTime = 0;
    PhaseThisRun = 1;
    FarthestPhaseAllTime = 0;
    GotAchievementThisRun = GotFurthestPhaseThisRun = GotHighestMultiplierThisRun = false;
    RunLengthSeconds = TotalPlayTimeMinutes = 0.0f;
    NumOptInsAllTime = NumOptOutsAllTime = PercentRewardAdsToForcedInterstitials = 0;
    NumTimesLeaderboardTappedAllTime = NumTimesAchievementsTappedAllTime = 0;
    NumRunsSinceLastOptInDialogThisSession = NumRunsPreviousSession = NumAdsPreviousSession = 0;
    DaysSinceFirstPlay = NumRunsSinceHighScore = NumAchievementsUnlocked = NumLaterTapsAllTime = 0;
    // Clearing these flags lets the next start() log a new session and the next cloud load fill
    // the counters again.
    mInit = cloudInitialized = optInCountedThisRun = false;
}

// The bus subscriptions are tied to this object's life through the weak handle. The cloud load
// signal works with a token instead, which is why onDestroy has to give it back.
void AnalyticsManager::awake() {
    auto life = weakLife();
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, life);
    bus().subscribe<OptedOut>([this](const auto& e) { OnOptOut(e); }, life);
    bus().subscribe<MoreGamesTapped>([this](const auto& e) { OnMoreGamesButtonTapped(e); }, life);
    bus().subscribe<RateGameChoiceMade>([this](const auto& e) { OnRateGameChoiceMade(e); }, life);
    bus().subscribe<LeaderboardsOrAchievementsTapped>(
        [this](const auto& e) { OnLeaderboardOrAchievementsTapped(e); }, life);
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, life);
    bus().subscribe<EarnedExtraLife>([this](const auto& e) { OnEarnedExtraLife(e); }, life);
    // The services object is remembered so that onDestroy unsubscribes from the same one, even if
    // a different one is current by then.
    services_ = &GameServices::current();
    loadToken_ = services_->cloudLoadComplete.subscribe([this](bool ok) { OnCloudLoadComplete(ok); });
}

void AnalyticsManager::onDestroy() {
    // The callback captures this, so it must be gone before the object is. services_ is null if
    // awake never ran.
    if (services_ != nullptr) services_->cloudLoadComplete.unsubscribe(loadToken_);
    services_ = nullptr;
}

// The values of the current run are reset on each call, but the client is started and the session
// logged only once, until resetStatics clears mInit.
void AnalyticsManager::start() {
    GotFurthestPhaseThisRun = GotAchievementThisRun = GotHighestMultiplierThisRun = false;
    PhaseThisRun = 1;
    MultiplierThisRun = 1;
    // The client learns whether it may send before it is started and before the first event
    // reaches it.
    AnalyticsServices::client().setSendingAllowed(AnalyticsServices::trackingAllowed());
    if (mInit) return;
    mInit = true;
    AnalyticsServices::client().start(AnalyticsServices::apiKey);
    LogEvent("New Session Start", {
                                      {"[previous session] # runs played", NumRunsPreviousSession},
                                      {"[previous session] # ads shown", NumAdsPreviousSession},
                                      {"[all-time] # sessions", NumSessionsAllTime},
                                      {"[all-time] play time minutes", nearest(TotalPlayTimeMinutes, 5)},
                                      {"[all-time] days since first play", DaysSinceFirstPlay},
                                      {"[all-time] # runs since high score", NumRunsSinceHighScore},
                                      {"[all-time] # unlocked achievements", NumAchievementsUnlocked},
                                      {"[all-time] # leaderboard tapped", NumTimesLeaderboardTappedAllTime},
                                      {"[all-time] # achievements tapped", NumTimesAchievementsTappedAllTime},
                                  });
}

// This runs each frame, so a client must put up with hearing the same answer many times in a row.
void AnalyticsManager::update() {
    // Consent can be given or withdrawn at any moment; the client hears of it within a frame.
    AnalyticsServices::client().setSendingAllowed(AnalyticsServices::trackingAllowed());
}

void AnalyticsManager::OnCloudLoadComplete(bool success) {
    // Only the first successful load counts: running initStats again would add another session to
    // the stored total. After a failed load the flag stays clear, so a later success still fills
    // the counters.
    if (success && !cloudInitialized) initStats();
}

void AnalyticsManager::initStats() {
    cloudInitialized = true;
    // The counters are copies taken at this moment. Later changes to the stored values reach them
    // only where a method updates both.
    NumRunsAllTime = CV::TotalRunCount.get();
    NumSessionsAllTime = CV::TotalSessionCount.get();
    NumSharesAllTime = CV::RunShareCount.get();
    ScoreLastRun = CV::LastRunScore.get();
    HighestScoreAllTime = CV::HighestNormalModeScore.get();
    FarthestLeapDistanceAllTime = CV::FarthestLeapDistance.get();
    LargestMultiplierAllTime = CV::HighestMultiplier.get();
    FarthestPhaseAllTime = CV::HighestPhase.get();
    // Halves go to the even number: 150 seconds are 2.5 minutes and give 2, 210 seconds are 3.5
    // and give 4.
    TotalPlayTimeMinutes = roundHalfEven(static_cast<float>(CV::PlaytimeSecondsTotal.get()) / 60.0f);
    NumOptInsAllTime = CV::AdOptInCount.get();
    NumOptOutsAllTime = CV::AdOptOutCount.get();
    PercentRewardAdsToForcedInterstitials = CV::RewardAdPercentage.get();
    NumTimesLeaderboardTappedAllTime = CV::LeaderboardButtonTapCount.get();
    NumTimesAchievementsTappedAllTime = CV::AchievementsButtonTapCount.get();
    NumRunsPreviousSession = CV::RunCountPreviousSession.get();
    NumAdsPreviousSession = CV::AdShowCountPreviousSession.get();
    NumRunsSinceHighScore = CV::RunsSinceHighscoreCount.get();
    NumAchievementsUnlocked = CV::AchievementsUnlocked.get();
    NumLaterTapsAllTime = CV::ReviewLaterButtonTapCount.get();
    const float now = DateTimeStamp();
    // A stored 0 means that no first day has been recorded yet, so today becomes that day.
    // Otherwise the difference is rounded, not cut off: first day 100.2 and now 103.9 give 3.7,
    // reported as 4.
    if (CV::FirstInitializationDate.get() != 0.0f) {
        DaysSinceFirstPlay = static_cast<int>(roundHalfEven(now - CV::FirstInitializationDate.get()));
    } else {
        CV::FirstInitializationDate.set(now);
        DaysSinceFirstPlay = 0;
    }
    // NumSessionsAllTime was read before this step and so leaves out the present session: with 7
    // stored, events report 7 and 8 is saved.
    CV::TotalSessionCount.set(CV::TotalSessionCount.get() + 1);
    CV::Save();
    NumRunsThisSession = 0;
    NumRunsSinceLastOptInDialogThisSession = 0;
}

// Looks the player up afresh on each call and returns null when there is no engine, no object
// named "Player" or no Player component on it. Callers must check.
Player* AnalyticsManager::findPlayer() {
    engine::Engine* e = engine::Engine::current();
    engine::GameObject* o = e != nullptr ? e->find("Player") : nullptr;
    return o != nullptr ? o->getComponent<Player>() : nullptr;
}

std::string AnalyticsManager::gameModeText() { return GameManager::playingDaily ? "Daily Tournament" : "Classic"; }

// Gives the score as a percentage of the high score. It also has a side effect: with a player in
// the scene it overwrites ScoreLastRun and HighestScoreAllTime with the player's values, so a
// caller that wants the old ones must read them first.
int AnalyticsManager::ScoreToHighScoreRatio() {
    if (Player* p = findPlayer()) {
        ScoreLastRun = p->getScore();
        HighestScoreAllTime = p->getHighestScore();
    }
    // This comes before the check for values below 1, so 0 against 0 gives 100, and the division
    // further down is reached only with a score below the record.
    if (ScoreLastRun >= HighestScoreAllTime) {
        HighestScoreAllTime = ScoreLastRun;
        return 100;
    }
    // -1 stands for "no meaningful ratio", for instance a score of 0 against a record of 500.
    if (ScoreLastRun < 1 || HighestScoreAllTime < 1) return -1;
    // A score of 430 against 1000 gives 43 and is reported as 45. A score of 994 gives 99 and is
    // reported as 100, so 100 does not prove that the record was reached.
    const float p = static_cast<float>(ScoreLastRun) / static_cast<float>(HighestScoreAllTime) * 100.0f;
    const int rounded = nearest(static_cast<int>(roundHalfEven(p)), 5);
    return rounded > 100 ? 100 : rounded;
}

// Both sinks get the same event, the client with each value as text and the engine's service with
// the typed values. The order of the parameters is kept.
void AnalyticsManager::LogEvent(const std::string& eventName, const Params& parameters, bool outputDebug) {
    AnalyticsTexts texts;
    texts.reserve(parameters.size());
    for (const auto& [key, value] : parameters) texts.emplace_back(key, AnalyticsServices::text(value));
    AnalyticsServices::client().logEvent(eventName, texts);
    AnalyticsServices::engineService().customEvent(eventName, parameters);
    if (outputDebug) {
        engine::log::info("Analytics", "Debug Log for: {}", eventName);
        for (const auto& [key, value] : texts) engine::log::info("Analytics", "{} = {}", key, value);
    }
}

void AnalyticsManager::OnGameStarted(const GameStartedEvent&) {
    GotFurthestPhaseThisRun = GotAchievementThisRun = GotHighestMultiplierThisRun = false;
    RunLengthSeconds = 0.0f;
    optInCountedThisRun = false;
    // The list is filled before ScoreToHighScoreRatio is called, because that call may replace the
    // previous run's score with that of the player now in the scene.
    Params params = {
        {"[run] game mode", gameModeText()},
        {"[session] # runs played", NumRunsThisSession},
        {"[all time] high score", nearest(HighestScoreAllTime, 25)},
        {"[previous run] score", ScoreLastRun},
    };
    params.emplace_back("[previous run] score/high-score %", ScoreToHighScoreRatio());
    params.emplace_back("[all time] largest multiplier", LargestMultiplierAllTime);
    params.emplace_back("[all time] furthest phase", FarthestPhaseAllTime);
    params.emplace_back("[all time] # opt-ins", NumOptInsAllTime);
    params.emplace_back("[all time] # opt-outs", NumOptOutsAllTime);
    LogEvent("New Run Start", params);
}

// Builds the parameters shared by the events around the offer of an extra life. With no player in
// the scene the score is reported as 0 and the multiplier as 1.
Params AnalyticsManager::offerParams() {
    Player* p = findPlayer();
    Params params = {
        {"[run] game mode", gameModeText()},
        {"[run] current score", nearest(p != nullptr ? p->getScore() : 0, 25)},
        {"[run] current multiplier", p != nullptr ? p->getScoreMultiplier() : 1},
    };
    params.emplace_back("[run] current score/high-score %", ScoreToHighScoreRatio());
    params.emplace_back("[session] # runs played", NumRunsThisSession);
    params.emplace_back("[session] # runs since last Opt-In Dialog", NumRunsSinceLastOptInDialogThisSession);
    params.emplace_back("[all-time] # runs played", NumRunsAllTime);
    params.emplace_back("[all time] # opt-ins", NumOptInsAllTime);
    params.emplace_back("[all time] # opt-outs", NumOptOutsAllTime);
    params.emplace_back("[all time] % reward to forced", PercentRewardAdsToForcedInterstitials);
    return params;
}

void AnalyticsManager::OnPlayerDied(const PlayerDiedEvent& e) {
    // The event goes out only for a death that the player could be revived from and that has
    // choseSkull unset.
    if (e.possibleRevival && !e.choseSkull) LogEvent("Reward Dialog Shown", offerParams());
}

void AnalyticsManager::OnOptOut(const OptedOut&) {
    CV::AdOptOutCount.set(CV::AdOptOutCount.get() + 1);
    CV::Save();
    // The parameters are collected before the counter is cleared, so the event still reports how
    // many runs passed since the last dialog.
    Params params = offerParams();
    NumRunsSinceLastOptInDialogThisSession = 0;
    LogEvent("Opt-Out Selected", params);
}

void AnalyticsManager::OnEarnedExtraLife(const EarnedExtraLife&) {
    if (optInCountedThisRun) return;  // the player takes one extra life per run
    // The flag is cleared in OnGameStarted, so a second EarnedExtraLife in the same run changes no
    // stored count.
    optInCountedThisRun = true;
    CV::AdOptInCount.set(CV::AdOptInCount.get() + 1);
    CV::Save();
}

// Writes the results of a finished run to the stored variables and saves them once at the end. The
// player must still hold the values of that run.
void AnalyticsManager::SaveEndRunStats(const Player& p) {
    const bool newHigh = p.achievedHighScore();
    // The counter goes up first and is set back to 0 on a new record, so the record run itself
    // does not count as a run since the record. The stored value below follows the same rule: 4
    // becomes 5 after an ordinary run and 0 after a record.
    NumRunsSinceHighScore += 1;
    if (newHigh) {
        NumRunsSinceHighScore = 0;
        HighestScoreAllTime = p.getScore();
    }
    CV::RunsSinceHighscoreCount.set(newHigh ? 0 : CV::RunsSinceHighscoreCount.get() + 1);
    // A tutorial run keeps no records (the player's own records are not saved either); it still counts.
    const bool records = !GameManager::tutorialModeOn();
    const int leap = p.getHighestDistanceCurrentSession();
    // A stored leap of 0 means that there is no record yet, so the first run that keeps records
    // fills it even if the player reports no new best.
    if (records && (p.achievedHighestLeap() || CV::FarthestLeapDistance.get() == 0)) {
        CV::FarthestLeapDistance.set(leap);
        FarthestLeapDistanceAllTime = leap;
    }
    if (records && p.achievedHighPhase()) {
        CV::HighestPhase.set(p.phase);
        FarthestPhaseAllTime = p.phase;
    }
    if (p.achievedHighestMultiplier()) LargestMultiplierAllTime = p.getScoreMultiplier();
    CV::TotalRunCount.set(CV::TotalRunCount.get() + 1);
    CV::RunCountPreviousSession.set(CV::RunCountPreviousSession.get() + 1);
    CV::LastRunScore.set(p.getScore());
    CV::Save();
}

// Closes a run: saves its statistics, copies the player's final values into the counters and then
// logs them. It must be called once per run, since each call adds a run to the stored totals.
void AnalyticsManager::LogGameOverEvent() {
    NumRunsSinceLastOptInDialogThisSession += 1;
    Player* p = findPlayer();
    // Without a player there are no results to save, so neither the stored run count nor the event
    // log changes.
    if (p == nullptr) {
        engine::log::warn("Analytics", "a run ended with no player in the scene; it is not counted");
        return;
    }
    SaveEndRunStats(*p);
    HighestScoreAllTime = p->getHighestScore();
    ScoreLastRun = p->getScore();
    MultiplierThisRun = p->getScoreMultiplier();
    PhaseThisRun = p->phase;
    GotHighestMultiplierThisRun = p->achievedHighestMultiplier();
    GotFurthestPhaseThisRun = p->achievedHighPhase();
    GotAchievementThisRun = false;  // no achievement is unlocked on the desktop yet
    RunLengthSeconds = static_cast<float>(p->getCurrentRunTimeSeconds());
    // Opting in wins when both answers are true. "N/A" means that the player did neither in this
    // run.
    const char* optIn = p->optedInThisRun() ? "Yes (Opted In)" : p->optedOutThisRun() ? "No (Opted Out)" : "N/A";
    Params params = {
        {"[run] score", nearest(ScoreLastRun, 25)},
        {"[run] multiplier", MultiplierThisRun},
        {"[run] phase", PhaseThisRun},
    };
    params.emplace_back("[run] score/high-score %", ScoreToHighScoreRatio());
    params.emplace_back("[run] set mulitplier record?", GotHighestMultiplierThisRun);
    params.emplace_back("[run] set best phase record?", GotFurthestPhaseThisRun);
    params.emplace_back("[run] unlocked achievement?", GotAchievementThisRun);
    // The explicit std::string makes sure that the text type of Value is chosen; by older library
    // rules a plain char pointer could turn into a bool.
    params.emplace_back("[run] opted in?", std::string(optIn));
    params.emplace_back("[run] time (seconds)", nearest(RunLengthSeconds, 5));
    params.emplace_back("[session] # runs played ", NumRunsThisSession);
    LogEvent("Game Over", params);
}

// The button's text decides both the event name and the stored counter. A text that matches
// neither is still logged, under the name "null", and changes no counter.
void AnalyticsManager::OnLeaderboardOrAchievementsTapped(const LeaderboardsOrAchievementsTapped& e) {
    std::string name = "null";
    if (e.button == "Leaderboards") {
        name = "Leaderboards Tapped";
        CV::LeaderboardButtonTapCount.set(CV::LeaderboardButtonTapCount.get() + 1);
        CV::Save();
    } else if (e.button == "Achievements") {
        name = "Achievements Tapped";
        CV::AchievementsButtonTapCount.set(CV::AchievementsButtonTapCount.get() + 1);
        CV::Save();
    }
    LogEvent(name, {
                       {"[all time] high score", nearest(HighestScoreAllTime, 25)},
                       {"[previous run] score", ScoreLastRun},
                       {"[session] # runs", NumRunsThisSession},
                       {"[all-time] # runs", NumRunsAllTime},
                       {"[all-time] total play time", TotalPlayTimeMinutes},
                       {"[all-time] # times leaderboards tapped", NumTimesLeaderboardTappedAllTime},
                       {"[all-time] # times achievements tapped", NumTimesAchievementsTappedAllTime},
                       {"[all-time] largest multiplier", LargestMultiplierAllTime},
                       {"[all-time] furthest leap", FarthestLeapDistanceAllTime},
                       {"[all-time] furthest phase", FarthestPhaseAllTime},
                   });
}

void AnalyticsManager::OnRateGameChoiceMade(const RateGameChoiceMade& e) {
    // Only "Later" is counted in the stored variables. Other choices appear just as the text in
    // the event.
    if (e.choice == "Later") {
        CV::ReviewLaterButtonTapCount.set(CV::ReviewLaterButtonTapCount.get() + 1);
        CV::Save();
    }
    LogEvent("Rate Game Choice", {
                                     {"button tapped", e.choice},
                                     {"[all-time] later taps ", NumLaterTapsAllTime},
                                 });
}

// Reports the counters as they stand and changes nothing, neither in memory nor in the stored
// variables.
void AnalyticsManager::OnMoreGamesButtonTapped(const MoreGamesTapped&) {
    LogEvent("More Games Tapped", {
                                      {"[all time] high score", nearest(HighestScoreAllTime, 25)},
                                      {"[all time] furthest phase", FarthestPhaseAllTime},
                                      {"[all time] largest multiplier", LargestMultiplierAllTime},
                                      {"[all-time] # runs played", NumRunsAllTime},
                                      {"[all-time] # sessions", NumSessionsAllTime},
                                      {"[all-time] play time minutes", nearest(TotalPlayTimeMinutes, 5)},
                                      {"[all time] # opt-ins", NumOptInsAllTime},
                                      {"[all time] # opt-outs", NumOptOutsAllTime},
                                  });
}

void AnalyticsManager::LogShareEvent() {
    // The counter in memory and the stored one go up together, before the event is built, so the
    // number reported includes this share: the first one is logged as 1.
    NumSharesAllTime += 1;
    CV::RunShareCount.set(CV::RunShareCount.get() + 1);
    CV::Save();
    LogEvent("Share Score", {{"[all-time] # shares", NumSharesAllTime}});
}
