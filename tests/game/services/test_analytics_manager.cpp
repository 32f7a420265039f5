// Player statistics and analytics events, driven through real runs of the game scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/analytics/AnalyticsService.h"
#include "game/consent/Gdpr.h"
#include "game/core/GameEvents.h"
#include "game/services/Analytics.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/CloudVariables.h"
#include "game/services/GameServices.h"
#include "game/ui/MainMenuLogic.h"
#include "tests/support/GameFixture.h"
#include "tests/support/MemoryAnalyticsClient.h"
#include "tests/support/ScratchDir.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
using CV = CloudVariables;

// Runs the game with two recording sinks: a client in memory that keeps parameters as text, and a
// typed store that writes to a scratch directory. Both belong to the fixture, while the services
// that point at them are static, so the services are reset before and after each test.
class Analytics : public GameFixture {
protected:
    void SetUp() override {
        AnalyticsServices::reset();
        AnalyticsServices::install(memory, &typed);
    }
    void TearDown() override {
        AnalyticsServices::reset();
        Gdpr::resetStatics();
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : memory->events) out.push_back(e.name);
        return out;
    }
    // Finds the newest event of that name, which matters when a test plays several runs. If there
    // is none, the test is marked as failed but goes on with an empty static event, since a
    // reference must be returned.
    const MemoryAnalyticsClient::Event& last(const std::string& name) const {
        for (auto it = memory->events.rbegin(); it != memory->events.rend(); ++it)
            if (it->name == name) return *it;
        static MemoryAnalyticsClient::Event none;
        ADD_FAILURE() << "no " << name << " event";
        return none;
    }
    // A missing key gives a text that names it, so the failing comparison shows which parameter
    // was absent.
    static std::string param(const MemoryAnalyticsClient::Event& e, const std::string& key) {
        for (const auto& [k, v] : e.params)
            if (k == key) return v;
        return "<missing " + key + ">";
    }
    // Keeps the order in which the parameters were sent, so comparing the lists checks their order
    // as well.
    static std::vector<std::string> keys(const MemoryAnalyticsClient::Event& e) {
        std::vector<std::string> out;
        for (const auto& [k, v] : e.params) out.push_back(k);
        return out;
    }
    // Writes score and time straight into the player, bypassing increaseScore, then ends the run.
    // The frame stepped afterwards lets the game deal with the death before a test reads the
    // events.
    void dieWith(int score, float seconds) {
        player().score = score;
        player().runPlayTime = seconds;
        player().setPlayerDead(true);
        step(kFrame);
    }

    // Must be declared before the typed store, whose file path is built from this directory.
    ScratchDir dir{"analytics"};
    engine::analytics::TypedEventStore typed{dir.path / "engine-analytics.jsonl"};
    MemoryAnalyticsClient recorded;
    MemoryAnalyticsClient* memory = &recorded;
};

TEST_F(Analytics, ARunSendsSessionRunAndGameOverWithTheirParametersToBothSinks) {
    boot();
    dieWith(137, 62.0f);
    EXPECT_EQ(names(), (std::vector<std::string>{"New Session Start", "New Run Start", "Game Over"}));
    EXPECT_TRUE(memory->started);
    const auto& over = last("Game Over");
    EXPECT_EQ(keys(over), (std::vector<std::string>{
                              "[run] score", "[run] multiplier", "[run] phase", "[run] score/high-score %",
                              "[run] set mulitplier record?", "[run] set best phase record?",
                              "[run] unlocked achievement?", "[run] opted in?", "[run] time (seconds)",
                              "[session] # runs played "}));
    // Events carry the score in steps of 25 and the time in steps of 5 seconds: 137 / 25 = 5.48
    // becomes 5, so 125 is sent, and 62 / 5 = 12.4 becomes 12, so 60. The stored last score
    // further down stays at the exact 137.
    EXPECT_EQ(param(over, "[run] score"), "125");
    EXPECT_EQ(param(over, "[run] time (seconds)"), "60");
    EXPECT_EQ(param(over, "[run] opted in?"), "N/A");
    EXPECT_EQ(param(over, "[run] set best phase record?"), "False");
    EXPECT_EQ(param(over, "[run] score/high-score %"), "100") << "the run set the best";
    EXPECT_EQ(keys(last("New Run Start")).size(), 9u);
    EXPECT_EQ(param(last("New Run Start"), "[run] game mode"), "Classic");
    EXPECT_EQ(keys(last("New Session Start")).size(), 9u);

    // The run is counted and its score kept, for the rate prompt and the automatic share.
    EXPECT_EQ(CV::TotalRunCount.get(), 1);
    EXPECT_EQ(CV::LastRunScore.get(), 137);

    // The engine's service got the same events with typed values.
    const auto kept = typed.readAll();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[2].name, "Game Over");
    ASSERT_EQ(kept[2].params.size(), 10u);
    // Positions follow the key list above: 0 is the score, 4 the multiplier record and 7 the
    // opt-in.
    EXPECT_EQ(std::get<int>(kept[2].params[0].second), 125);
    EXPECT_EQ(std::get<bool>(kept[2].params[4].second), false);
    EXPECT_EQ(std::get<std::string>(kept[2].params[7].second), "N/A");
}

TEST_F(Analytics, ScoresAndTimesAreRoundedToEvenSteps) {
    // 138 / 25 = 5.52 rounds up to 6, giving 150, and 63 / 5 = 12.6 rounds to 13, giving 65. The
    // last case tests a tie: 2.5 / 5 is exactly 0.5, and halves go to the even side, here 0.
    struct Case {
        int score;
        float seconds;
        const char* sentScore;
        const char* sentTime;
    } cases[] = {{137, 62.0f, "125", "60"}, {138, 63.0f, "150", "65"}, {12, 2.5f, "0", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        boot();
        dieWith(c.score, c.seconds);
        EXPECT_EQ(param(last("Game Over"), "[run] score"), c.sentScore);
        EXPECT_EQ(param(last("Game Over"), "[run] time (seconds)"), c.sentTime);
    }
}

TEST_F(Analytics, ScoreRatioFollowsTheBest) {
    // The ratio is a percentage in steps of 5: 80 of 120 is 66.7, sent as 65, and 119 of 120 is
    // 99.2, sent as 100. A zero score against a real best gives -1, while 0 of 0 gives 100.
    struct Case {
        int score, best, ratio;
    } cases[] = {{80, 120, 65}, {120, 120, 100}, {0, 120, -1}, {0, 0, 100}, {119, 120, 100}};
    boot();
    for (const Case& c : cases) {
        player().score = c.score;
        Player::playerHighScore = c.best;
        EXPECT_EQ(AnalyticsManager::ScoreToHighScoreRatio(), c.ratio) << c.score << " of " << c.best;
    }
}

TEST_F(Analytics, StatisticsStartOnceAtTheFirstSuccessfulCloudLoad) {
    boot();
    CV::TotalRunCount.set(7);
    CV::TotalSessionCount.set(3);
    CV::PlaytimeSecondsTotal.set(150);  // 2.5 minutes: 2, halves to even
    // The stamp counts in days, so a first play 10.4 days ago is reported as 10.
    CV::FirstInitializationDate.set(AnalyticsManager::DateTimeStamp() - 10.4f);
    // Not before a successful load: the session's events carry zeros.
    EXPECT_EQ(param(last("New Session Start"), "[all-time] # sessions"), "0");
    // A failed load must start nothing. The two successful ones after it must count a single
    // session, so the stored count goes from 3 to 4, not 5.
    GameServices::current().cloudLoadComplete(false);
    EXPECT_FALSE(AnalyticsManager::cloudInitialized);
    GameServices::current().cloudLoadComplete(true);
    GameServices::current().cloudLoadComplete(true);
    EXPECT_TRUE(AnalyticsManager::cloudInitialized);
    EXPECT_EQ(AnalyticsManager::NumRunsAllTime, 7);
    EXPECT_EQ(AnalyticsManager::NumSessionsAllTime, 3) << "the copy is taken before the count rises";
    EXPECT_EQ(CV::TotalSessionCount.get(), 4) << "once per app run";
    EXPECT_EQ(AnalyticsManager::DaysSinceFirstPlay, 10);
    EXPECT_EQ(AnalyticsManager::TotalPlayTimeMinutes, 2.0f);
}

TEST_F(Analytics, AFirstSessionStoresTheFirstPlayDate) {
    boot();
    // No first date is stored yet, so this load has to write the present one, and the days since
    // then are 0.
    GameServices::current().cloudLoadComplete(true);
    EXPECT_EQ(AnalyticsManager::DaysSinceFirstPlay, 0);
    EXPECT_NEAR(CV::FirstInitializationDate.get(), AnalyticsManager::DateTimeStamp(), 0.01f);
}

TEST_F(Analytics, HighScoresResetTheRunsSinceTheBest) {
    boot();
    // Set before the load, so that the zero expected below can come only from the new best, not
    // from an empty start.
    CV::RunsSinceHighscoreCount.set(4);
    GameServices::current().cloudLoadComplete(true);
    Player::playerHighScore = 100;
    // Passes the best through the game's own scoring, which dieWith does not use because it
    // assigns the score directly.
    player().increaseScore(300);  // past the best: a new high score
    dieWith(300, 10.0f);
    EXPECT_EQ(AnalyticsManager::NumRunsSinceHighScore, 0);
    EXPECT_EQ(CV::RunsSinceHighscoreCount.get(), 0);
    // The restart reloads the scene; the statistics live on.
    MainMenuLogic::gameHasRestarted = true;
    engine->loadScene("MyScene");
    step(kFrame);
    step(kFrame);
    // The best is now 300, so this run raises the count since the best from 0 to 1.
    dieWith(10, 10.0f);  // below the best
    EXPECT_EQ(AnalyticsManager::NumRunsSinceHighScore, 1);
    EXPECT_EQ(CV::RunsSinceHighscoreCount.get(), 1);
    EXPECT_EQ(CV::TotalRunCount.get(), 2);
}

TEST_F(Analytics, TapsSharesAndChoicesAreCountedAndSent) {
    boot();
    triggerEvent(GameEventType::LeaderboardsOrAchievementsTapped{"Leaderboards"});
    triggerEvent(GameEventType::LeaderboardsOrAchievementsTapped{"Achievements"});
    // A name that is neither of the two known ones is still sent, as an event called "null", and
    // neither tap counter moves.
    triggerEvent(GameEventType::LeaderboardsOrAchievementsTapped{"Something"});
    triggerEvent(GameEventType::RateGameChoiceMade{"Later"});
    triggerEvent(GameEventType::RateGameChoiceMade{"Rate Now"});
    triggerEvent(GameEventType::MoreGamesTapped{});
    AnalyticsManager::LogShareEvent();
    EXPECT_EQ(names(), (std::vector<std::string>{"New Session Start", "New Run Start", "Leaderboards Tapped",
                                                 "Achievements Tapped", "null", "Rate Game Choice",
                                                 "Rate Game Choice", "More Games Tapped", "Share Score"}));
    // Two rating choices were made, but only "Later" raises the review-later counter. The newest
    // choice event is therefore the one with "Rate Now".
    EXPECT_EQ(CV::LeaderboardButtonTapCount.get(), 1);
    EXPECT_EQ(CV::AchievementsButtonTapCount.get(), 1);
    EXPECT_EQ(CV::ReviewLaterButtonTapCount.get(), 1);
    EXPECT_EQ(CV::RunShareCount.get(), 1);
    EXPECT_EQ(param(last("Share Score"), "[all-time] # shares"), "1");
    EXPECT_EQ(param(last("Rate Game Choice"), "button tapped"), "Rate Now");
    EXPECT_EQ(param(last("Leaderboards Tapped"), "[all-time] total play time"), "0");
}

TEST_F(Analytics, TheOfferShownTakenAndDeclinedIsSentAndCounted) {
    boot();
    triggerEvent(GameEventType::PlayerDiedEvent{true, false});  // the offer is made
    triggerEvent(GameEventType::EarnedExtraLife{});              // and taken
    triggerEvent(GameEventType::EarnedExtraLife{});              // a second one is not a second opt-in
    EXPECT_EQ(CV::AdOptInCount.get(), 1);
    // Ends the invincible time that comes with the extra life, so that it cannot interfere with
    // the death on the next line.
    player().extraLifeInvincibilityTime = 0.0f;
    player().setPlayerDead(true);
    step(kFrame);
    EXPECT_EQ(param(last("Game Over"), "[run] opted in?"), "Yes (Opted In)");

    MainMenuLogic::gameHasRestarted = true;
    engine->loadScene("MyScene");
    step(kFrame);
    step(kFrame);
    // The second run takes the other path: the offer is shown, declined, and followed by the final
    // death event. No frame is stepped in between, so the handlers must do their work as the
    // events are triggered.
    triggerEvent(GameEventType::PlayerDiedEvent{true, false});
    triggerEvent(GameEventType::OptedOut{});
    triggerEvent(GameEventType::PlayerDiedEvent{false, true});
    EXPECT_EQ(CV::AdOptOutCount.get(), 1);
    EXPECT_EQ(keys(last("Opt-Out Selected")).size(), 10u);
    EXPECT_EQ(param(last("Game Over"), "[run] opted in?"), "No (Opted Out)");
    // Each run sees two deaths, one with the offer and one final, yet only the final one may send
    // "Game Over". Two runs therefore give two offers and two endings.
    const auto all = names();
    EXPECT_EQ(std::count(all.begin(), all.end(), "Reward Dialog Shown"), 2);
    EXPECT_EQ(std::count(all.begin(), all.end(), "Game Over"), 2);
}

TEST_F(Analytics, TheClientHearsWhetherItMaySend) {
    bool allowed = false;
    // Captured by reference, so the test can change the answer later. The client must hear the new
    // answer after one frame, which requires the question to be asked again after boot.
    AnalyticsServices::mayTrack = [&allowed] { return allowed; };
    boot();
    EXPECT_FALSE(memory->sendingAllowed);
    allowed = true;
    step(kFrame);
    EXPECT_TRUE(memory->sendingAllowed);
}

TEST_F(Analytics, NothingMaySendWhileConsentIsRequiredAndNotGiven) {
    // Uses the real consent decision in place of a fixed answer. Sending must stay off through
    // three states, unknown, unanswered and refused, and come on only with a given consent.
    AnalyticsServices::mayTrack = &AnalyticsServices::consentFromGdpr;
    boot();
    EXPECT_FALSE(memory->sendingAllowed) << "the consent state is not known yet";
    // Stored before Initialize, which is to start from this earlier finding. Each later change of
    // consent is followed by a step, because the client is told during a frame.
    engine->prefs().setInt(Gdpr::isApplicableKey, 1);  // an earlier start found that the rules apply
    Gdpr::Initialize(*engine);
    step(kFrame);
    EXPECT_FALSE(memory->sendingAllowed) << "no answer yet";
    Gdpr::SetIsTrackingAllowed(false);
    step(kFrame);
    EXPECT_FALSE(memory->sendingAllowed) << "refused";
    Gdpr::SetIsTrackingAllowed(true);
    step(kFrame);
    EXPECT_TRUE(memory->sendingAllowed);
    Gdpr::resetStatics();
}

TEST_F(Analytics, WhereConsentRulesDoNotApplySendingIsAllowedOnceThatIsKnown) {
    AnalyticsServices::mayTrack = &AnalyticsServices::consentFromGdpr;
    boot();
    // Zero records that the rules do not apply. No answer from the player is given here, and
    // sending must still be allowed after the next frame.
    engine->prefs().setInt(Gdpr::isApplicableKey, 0);
    Gdpr::Initialize(*engine);
    step(kFrame);
    EXPECT_TRUE(memory->sendingAllowed);
    Gdpr::resetStatics();
}

}  // namespace
