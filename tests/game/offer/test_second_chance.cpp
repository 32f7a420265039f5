/*
 * Covers the one extra life a run may offer after a death, from the decision through the dialog to
 * its outcome. A death with enough play behind it and a score above the stored baseline opens the
 * dialog and holds the run open; other deaths end it at once. Taking the life resumes the run,
 * while declining ends it and raises the baseline. The fixture drives this in steps of a sixtieth
 * of a second and counts the resulting events in a log, which has to be reset and attached again
 * after each new boot or scene load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "game/core/GameManager.h"
#include "game/offer/AdManager.h"
#include "game/offer/OptInMenu.h"
#include "game/services/CloudVariables.h"
#include "game/services/AnalyticsManager.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/MainMenuLogic.h"
#include "game/tools/BotPlayer.h"
#include "tests/support/GameFixture.h"

namespace {

using namespace GameEventType;

// Deaths as the event bus saw them, and the final ends of runs.
struct DeathLog {
    int offers = 0, finals = 0, optedOut = 0, extraLives = 0;
};

class SecondChance : public GameFixture {
protected:
    void SetUp() override { boot(); }

    // Hides the base fixture's boot so that listening starts with every plain boot. Tests that
    // start the game another way have to call watch themselves.
    void boot(bool startRun = true) {
        GameFixture::boot(startRun);
        watch();
    }
    void watch() {
        deaths = {};
        Player::Died.attach([this] { ++deaths.finals; });
        // A death without a possible revival adds nothing here, so offers counts only the deaths
        // that opened a choice.
        engine->bus().subscribe<PlayerDiedEvent>([this](const PlayerDiedEvent& e) { deaths.offers += e.possibleRevival; });
        engine->bus().subscribe<OptedOut>([this](const auto&) { ++deaths.optedOut; });
        engine->bus().subscribe<EarnedExtraLife>([this](const auto&) { ++deaths.extraLives; });
    }
    AdManager& ads() { return *engine->find("AdManager")->getComponent<AdManager>(); }
    OptInMenu& menu() { return *engine->findIncludingInactive("OptInMenu")->getComponent<OptInMenu>(); }
    engine::Prefs& prefs() { return engine->prefs(); }
    // A player with more than two minutes of play, so that only the score decides.
    void playedEnough() { CloudVariables::PlaytimeSecondsTotal.set(200); }
    // Dies now with this score and lets a frame pass.
    void dieWith(int score) {
        player().score = score;
        player().setPlayerDead(false);
        step(1.0f / 60);
    }
    // Real time passes: the dialog animates whatever the game's time scale.
    void frames(int n) {
        for (int i = 0; i < n; ++i) step(1.0f / 60);
    }
    // The key is held for one frame and released for the next, so two calls in a row count as two
    // separate presses.
    void pressBack() {
        snapshot.setKey(engine::Key::Escape, true);
        step(1.0f / 60);
        snapshot.setKey(engine::Key::Escape, false);
        step(1.0f / 60);
    }
    // A fresh scene with the run pending, as the game-over screen's restart does.
    void restartRun() {
        MainMenuLogic::gameHasRestarted = true;
        engine->loadScene("MyScene");
        step(1.0f / 60);
        step(1.0f / 60);
        watch();
    }

    DeathLog deaths;
};

TEST_F(SecondChance, AFreshInstallIsNotOfferedAndItsBaselineIsLeftAlone) {
    // 60 s of play before and 30 s in this run: 1.5 minutes in all.
    CloudVariables::PlaytimeSecondsTotal.set(60);
    player().runPlayTime = 30.5f;
    // A score of 400 is far above the starting baseline of 50, so only the short play time can
    // explain the missing offer.
    dieWith(400);
    EXPECT_EQ(deaths.offers, 0);
    EXPECT_EQ(deaths.finals, 1);
    EXPECT_FALSE(prefs().hasKey(AdManager::SCORE_BASELINE)) << "the check stops before the score test";
    EXPECT_FALSE(menu().isShown());
}

TEST_F(SecondChance, EarlierSessionsOrRunsCountAsPlayedEnough) {
    // Any one measure is enough by itself, and the rows sit on both sides of each limit: 1 session
    // or 3 runs fall short where 2 or 4 pass, and 120 seconds fall short where 121 pass.
    const struct {
        int sessions, runs, playtime;
        bool enough;
    } cases[] = {{1, 3, 0, false}, {2, 0, 0, true}, {0, 4, 0, true}, {0, 0, 120, false}, {0, 0, 121, true}};
    for (const auto& c : cases) {
        AnalyticsManager::NumSessionsAllTime = c.sessions;
        AnalyticsManager::NumRunsAllTime = c.runs;
        CloudVariables::PlaytimeSecondsTotal.set(c.playtime);
        EXPECT_EQ(ads().hasPlayedEnoughForAds(true), c.enough) << c.sessions << " " << c.runs << " " << c.playtime;
    }
    // These counters are static and would otherwise carry over into later tests.
    AnalyticsManager::NumSessionsAllTime = AnalyticsManager::NumRunsAllTime = 0;
}

TEST_F(SecondChance, ScoresThatDoNotBeatTheBaselineLowerItByATenthDownToTwentyFive) {
    playedEnough();
    player().score = 50;  // equal is not enough
    EXPECT_FALSE(ads().shouldDisplayVideoOption());
    player().score = 10;
    std::vector<int> seen{prefs().getInt(AdManager::SCORE_BASELINE, -1)};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(ads().shouldDisplayVideoOption());
        seen.push_back(prefs().getInt(AdManager::SCORE_BASELINE, -1));
    }
    // Each step takes off a tenth rounded to a whole number, with halves going to the even one: 50
    // loses 5, then 45 loses 4 (from 4.5) and becomes 41. At the end 27 would drop to 24, but the
    // floor holds it at 25.
    EXPECT_EQ(seen, (std::vector<int>{45, 41, 37, 33, 30, 27, 25, 25, 25}));
    EXPECT_FALSE(prefs().hasKey(AdManager::SCORE_BASELINE_DAILY));
    player().score = 26;
    EXPECT_TRUE(ads().shouldDisplayVideoOption());
}

TEST_F(SecondChance, BaselinesAreReloadedAtEachRunStartAndPersist) {
    playedEnough();
    prefs().setInt(AdManager::SCORE_BASELINE, 50);
    dieWith(50);  // lowers the stored baseline to 45
    EXPECT_EQ(deaths.offers, 0);
    restartRun();
    EXPECT_EQ(AdManager::score_baseline, 45);
    // 46 beats the lowered 45 but not the original 50, so an offer here shows that the new run
    // uses the reloaded value.
    dieWith(46);
    EXPECT_EQ(deaths.offers, 1);
    EXPECT_TRUE(menu().isShown());
}

TEST_F(SecondChance, DecliningEndsTheRunAndRaisesThatModesBaselineToTheScore) {
    for (bool daily : {false, true}) {
        SCOPED_TRACE(daily);
        if (daily) {
            bootDaily(20261224);
            watch();
        }
        playedEnough();
        const int playtimeBefore = CloudVariables::PlaytimeSecondsTotal.get();
        // Only whole seconds are added to the total, so 42.7 counts as 42 and not 43. They are
        // added when the player declines, not when the dialog opens.
        player().runPlayTime = 42.7f;
        dieWith(180);
        ASSERT_EQ(deaths.offers, 1);
        EXPECT_EQ(deaths.finals, 0) << "the run waits for the player's choice";
        EXPECT_EQ(CloudVariables::PlaytimeSecondsTotal.get(), playtimeBefore);
        // The back key does nothing while the dialog is still faint...
        pressBack();
        EXPECT_TRUE(menu().isShown());
        EXPECT_FALSE(menu().removeScreen);
        frames(60);  // ...and declines once it is at least half opaque.
        pressBack();
        pressBack();  // a second back key while closing changes nothing
        EXPECT_EQ(deaths.optedOut, 1);
        EXPECT_EQ(deaths.finals, 1);
        EXPECT_EQ(prefs().getInt(daily ? AdManager::SCORE_BASELINE_DAILY : AdManager::SCORE_BASELINE, -1), 180);
        // Classic and daily runs keep separate baselines, so declining in one mode must leave the
        // other's key unwritten.
        EXPECT_FALSE(prefs().hasKey(daily ? AdManager::SCORE_BASELINE : AdManager::SCORE_BASELINE_DAILY));
        EXPECT_EQ(CloudVariables::PlaytimeSecondsTotal.get(), playtimeBefore + 42) << "the declined run's play time counts";
        frames(40);
        EXPECT_FALSE(menu().isShown()) << "the dialog has faded out";
        EXPECT_EQ(deaths.extraLives, 0);
        prefs().deleteKey(AdManager::SCORE_BASELINE);
        prefs().deleteKey(AdManager::SCORE_BASELINE_DAILY);
    }
}

TEST_F(SecondChance, TakingTheLifeResumesTheRunAndTheNextDeathIsFinal) {
    playedEnough();
    // A fixed clock makes the stored time exact. It stays in place until the life has been
    // granted, since the time is written along the way.
    AdManager::clock = [] { return 1483228800.0 + 90.0; };  // a minute and a half into 2017
    dieWith(120);
    ASSERT_TRUE(menu().isShown());
    EXPECT_EQ(menu().optInText->text, LocalizationManager::EarnedExtraLife);
    EXPECT_FALSE(menu().optInText->text.empty());
    frames(110);
    EXPECT_FLOAT_EQ(menu().canvasGroup->alpha, 1.0f);
    EXPECT_NEAR(menu().dialog->transform().localScale().y, 1.0f, 0.05f) << "the dialog has grown to full height";
    menu().playVideoButton->click();
    frames(1);  // the choice takes effect at the start of the next tick
    EXPECT_FALSE(menu().playVideoButton->interactable);
    EXPECT_FALSE(menu().noThanksButton->interactable);
    frames(30);
    AdManager::clock = nullptr;
    EXPECT_EQ(deaths.extraLives, 1);
    EXPECT_FALSE(menu().isShown());
    EXPECT_FALSE(player().isDead()) << "the run goes on";
    EXPECT_TRUE(player().alreadyEarnedSecondLife);
    // The time is kept in minutes from the start of 2017, so 90 seconds are stored as 1.5.
    EXPECT_FLOAT_EQ(prefs().getFloat(AdManager::TIMESTAMP_LAST_AD, 0.0f), 1.5f);
    EXPECT_EQ(deaths.finals, 0);
    frames(60);  // the protection runs out
    // 300 is higher than the 120 that earned the first offer, so it is the life already used that
    // rules out another, not the score.
    dieWith(300);
    EXPECT_EQ(deaths.offers, 1) << "one offer per run";
    EXPECT_EQ(deaths.finals, 1);
    EXPECT_FALSE(menu().isShown());
}

TEST_F(SecondChance, TutorialRunsAreNeverOffered) {
    playedEnough();
    GameManager::tutorialMode = true;
    // Play time and score would both qualify, so tutorial mode alone blocks the offer. The
    // baseline stays unwritten because the score is never tested.
    dieWith(500);
    EXPECT_EQ(deaths.offers, 0);
    EXPECT_FALSE(prefs().hasKey(AdManager::SCORE_BASELINE));
}

// The bot plays classic runs over several seeds; each offer is taken or declined by turns.
TEST_F(SecondChance, BotRunsAreOfferedOnlyWhenAllowedAndAtMostOncePerRun) {
    int offered = 0, taken = 0, declined = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        engine = std::make_unique<engine::Engine>();
        GameOptions options;
        options.startClassicRun = true;
        options.classicSeed = seed;
        options.tutorialDone = true;
        bootGame(*engine, options);
        snapshot = {};
        snapshot.screenSize = {540.0f, 960.0f};
        step(1.0f / 60);
        watch();
        playedEnough();
        // A baseline the bot sometimes beats and sometimes does not.
        engine->prefs().setInt(AdManager::SCORE_BASELINE, 6 + 2 * static_cast<int>(seed));
        // The run has already loaded its baseline, so changing the stored value alone would not
        // reach it. Seeds 1 to 8 give baselines from 8 to 22.
        AdManager::score_baseline = 6 + 2 * static_cast<int>(seed);
        // Copied now because the game changes the static value when it handles the death, and the
        // checks below need the one the run was judged by.
        const int baseline = AdManager::score_baseline;
        BotPlayer bot;
        int firstDeathScore = -1;
        // At most 36 seconds of play, ended early by the final death. An offered death does not
        // stop the loop, as the run may still resume.
        for (int i = 0; i < 60 * 36 && deaths.finals == 0; ++i) {
            Player& p = player();
            snapshot.touches.clear();
            if (!p.isDead() && bot.decide(*engine)) snapshot.touches.push_back({1, {270.0f, 520.0f}});
            const bool wasDead = p.isDead();
            engine->step(1.0f / 60, snapshot);
            // Only the first death is recorded, since that is the one that decides the offer; a
            // resumed run dies again with another score.
            if (!wasDead && p.isDead() && firstDeathScore < 0) firstDeathScore = p.getScore();
            // Waits until the dialog is fully opaque and no choice has been made. Without the last
            // two conditions the frames after a click would click again and upset the alternation.
            if (menu().isShown() && menu().canvasGroup->alpha >= 1.0f && !menu().readyToPlayVideo &&
                !menu().removeScreen) {
                // The count runs on across seeds, so the first offer is taken, the second
                // declined, and so on.
                if ((offered++ % 2) == 0) {
                    menu().playVideoButton->click();
                    ++taken;
                } else {
                    menu().noThanksButton->click();
                    ++declined;
                }
            }
            // A bot that keeps going past 18 s (or 30 s after a second life) is stopped by the ring.
            if ((i == 60 * 18 || i == 60 * 30) && !p.isDead()) {
                // This death happens outside the engine step, so the check around the step never
                // sees the change from alive to dead. The score therefore has to be noted here.
                p.setPlayerDead(true);
                if (firstDeathScore < 0) firstDeathScore = p.getScore();
            }
        }
        ASSERT_GE(firstDeathScore, 0);
        EXPECT_LE(deaths.offers, 1);
        EXPECT_EQ(deaths.offers == 1, firstDeathScore > baseline) << firstDeathScore << " vs " << baseline;
        EXPECT_EQ(deaths.finals, 1);
        if (deaths.offers == 0) {
            // All the baselines used here lie under the floor, so a refused offer stores 25: 22
            // loses 2, and the resulting 20 is lifted to 25.
            EXPECT_EQ(engine->prefs().getInt(AdManager::SCORE_BASELINE, -1),
                      std::max(25, baseline - static_cast<int>(std::nearbyint(baseline * 0.1))));
        }
        if (deaths.optedOut == 1) {
            EXPECT_EQ(engine->prefs().getInt(AdManager::SCORE_BASELINE, -1), player().getScore());
        }
        if (deaths.extraLives == 1) {
            // The score carries on from the first death and does not start again at zero.
            EXPECT_GE(player().getScore(), firstDeathScore) << "the run resumed";
        }
    }
    // Both choices must have come up, which takes at least two offers over the eight seeds;
    // otherwise the checks on one outcome would pass without running.
    EXPECT_GT(taken, 0);
    EXPECT_GT(declined, 0);
}

}  // namespace
