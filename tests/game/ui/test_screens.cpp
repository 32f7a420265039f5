// What the screens compute: composed texts, the game-over layout by rows and screen class, the settings
// frame, and the in-game captions' reactions to events.
#include "engine/components/Rendering.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/services/CloudVariables.h"
#include "game/ui/GameOverMenuLogic.h"
#include "game/ui/InGameDisplay.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/MainMenuLogic.h"
#include "game/ui/PauseMenuLogic.h"
#include "tests/support/GameFixture.h"

#include <gtest/gtest.h>

// The functions called here are static, so no scene is booted. The unit names are shared static
// strings and must be set first, because the expected texts are spelled with them.
TEST(ScreenTexts, PlayTimePercentTournamentNumberAndCountdown) {
    LocalizationManager::Hours = "h";
    LocalizationManager::Minutes = "min";
    LocalizationManager::Seconds = "s";
    // At most two units are shown, the largest first. 125 is 2 * 60 + 5; 3725 is 3600 + 2 * 60 +
    // 5, and its 5 seconds are dropped once hours appear. Zero still yields a text, not an empty
    // string.
    EXPECT_EQ(MainMenuLogic::playTimeText(59), "59s");
    EXPECT_EQ(MainMenuLogic::playTimeText(125), "2min 5s");
    EXPECT_EQ(MainMenuLogic::playTimeText(3725), "1h 2min");
    EXPECT_EQ(MainMenuLogic::playTimeText(0), "0s");

    // With no achievements at all the result is 0, so the total must not be divided by unchecked.
    EXPECT_EQ(MainMenuLogic::achievementPercent(0, 0), 0);
    EXPECT_EQ(MainMenuLogic::achievementPercent(7, 16), 44); // 43.75
    EXPECT_EQ(MainMenuLogic::achievementPercent(1, 8), 12);  // 12.5 goes to the even 12
    EXPECT_EQ(MainMenuLogic::achievementPercent(3, 8), 38);  // 37.5 goes to the even 38

    const std::int64_t march4 = 1741046400; // 2025-03-04 00:00:00 UTC
    EXPECT_EQ(MainMenuLogic::tournamentNumberText(march4), "3.4.2025");
    // The countdown runs to the last second of the UTC day, not to the next midnight: at 00:00:00
    // there are 86399 seconds left, which is 23 * 3600 + 59 * 60 + 59.
    EXPECT_EQ(MainMenuLogic::countdownText(march4), "23hr 59m 59s");
    EXPECT_EQ(MainMenuLogic::countdownText(march4 + 86399), "0hr 0m 0s");
    // At 13:04:05 the day is 47045 seconds old, and 86399 - 47045 = 39354 is 10 * 3600 + 55 * 60 +
    // 54.
    EXPECT_EQ(MainMenuLogic::countdownText(march4 + 3600 * 13 + 60 * 4 + 5), "10hr 55m 54s");

    EXPECT_FLOAT_EQ(SettingsMenuLogic::insetFor(0.5f), 230.0f);
    EXPECT_FLOAT_EQ(SettingsMenuLogic::insetFor(0.65f), 190.0f);
    EXPECT_FLOAT_EQ(SettingsMenuLogic::insetFor(0.9f), 150.0f);
}

namespace {

class Screens : public GameFixture {
  protected:
    // Neither lookup is checked, so a test must boot the scene before it calls this.
    GameOverMenuLogic& gameOver() { return *engine->find("GameOverMenu")->getComponent<GameOverMenuLogic>(); }
    engine::Vec2 at(engine::GameObject* o) {
        return o->getComponent<engine::ui::RectTransform>()->anchoredPosition();
    }
};

} // namespace

TEST_F(Screens, GameOverRowsAndLayoutFollowTheRecordsAndTheScreenClass) {
    // The expected positions belong together: each row shown lowers the restart button by 62.5. At
    // 540x960 it stands at 370 with no row and at 370 - 3 * 62.5 = 182.5 with three.
    struct Case {
        engine::Vec2 screen;
        bool records;
        float panelY, restartY;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {{540, 960}, true, -40.0f, 182.5f, {"HighScoreStat", "HighLeapStat", "MultiplierStat"}},
        {{540, 960}, false, -160.0f, 370.0f, {}},
        {{768, 1024}, false, -160.0f, 330.0f, {}}, // wide: a smaller panel, the restart lower
        {{540, 1170}, false, -260.0f, 545.0f, {}}, // tall: 100 further down, 175 further up
        {{768, 1024}, true, -40.0f, 142.5f, {"HighScoreStat", "HighLeapStat", "MultiplierStat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y));
        // A fresh scene for each case keeps the rows and positions of the previous one out of the
        // comparison.
        boot();
        snapshot.screenSize = c.screen;
        // The new size sits only in the snapshot until a frame has run, so this step must come
        // before the menu lays itself out.
        step(1.0f / 60);
        Player& p = player();
        p.beatPreviousHighScore = p.beatPreviousFarthestDistance = p.hasAchievedHighestMultiplier = c.records;
        GameOverMenuLogic& g = gameOver();
        // Called directly, which gives the layout without playing through a death. It fills the
        // static list read below.
        g.InitializeGameOverMenu();
        std::vector<std::string> rows;
        for (engine::GameObject* r : GameOverMenuLogic::list)
            rows.push_back(r->name());
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(g.numStats, static_cast<int>(c.rows.size()));
        EXPECT_FLOAT_EQ(at(g.panel).y, c.panelY);
        EXPECT_FLOAT_EQ(at(g.restartButton).y, c.restartY);
        EXPECT_EQ(g.StatsPanel->activeSelf(), !c.rows.empty());
        // Rows hang 75 apart from the first one at -25, so three rows lie at -25, -100 and -175.
        for (std::size_t i = 0; i < GameOverMenuLogic::list.size(); ++i)
            EXPECT_FLOAT_EQ(at(GameOverMenuLogic::list[i]).y, -25.0f - 75.0f * static_cast<float>(i));
        // Width over height decides: 768 / 1024 = 0.75 is above 0.7 and shrinks the panel to 0.8,
        // while 540 / 960 = 0.5625 keeps the full scale.
        EXPECT_FLOAT_EQ(g.GameOverPanelYScale, c.screen.x / c.screen.y > 0.7f ? 0.8f : 1.0f);
    }
}

// A window resized while the game-over screen is up (a desktop player's) gets the layout of its new shape.
TEST_F(Screens, GameOverLaysItselfOutAgainWhenTheWindowChangesShape) {
    boot();
    snapshot.screenSize = {1280.0f, 720.0f};
    Player& p = player();
    p.score = 3;
    p.setPlayerDead(true);
    // Three seconds of frames let the game-over screen come up by itself after the death.
    for (int i = 0; i < 60 * 3; ++i) step(1.0f / 60);
    GameOverMenuLogic& g = gameOver();
    ASSERT_TRUE(g.gameObject().activeInHierarchy());
    // The number of rows this run earns is read, not assumed. Each of the four possible rows that
    // is missing raises the restart button by 62.5.
    const float missing = static_cast<float>(4 - g.numStats);
    struct Shape {
        engine::Vec2 screen;
        float xScale, yScale, restartY;
    };
    // One game-over screen goes through all the shapes in turn, so each layout must also undo the
    // one before it. The first and last share the wide values, 0.8 and a base of 80.
    const Shape shapes[] = {{{1280, 720}, 0.8f, 0.8f, 80.0f + 62.5f * missing},
                            {{540, 960}, 1.0f, 1.0f, 120.0f + 62.5f * missing},
                            {{540, 1170}, 1.0f, 1.0f, 295.0f + 62.5f * missing},
                            {{768, 1024}, 0.8f, 0.8f, 80.0f + 62.5f * missing}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(std::to_string(s.screen.x) + "x" + std::to_string(s.screen.y));
        snapshot.screenSize = s.screen;
        // A second and a half for the new layout to settle; the y scale is then still compared
        // with a tolerance.
        for (int i = 0; i < 90; ++i) step(1.0f / 60);
        EXPECT_FLOAT_EQ(g.panel->transform().localScale().x, s.xScale);
        EXPECT_NEAR(g.panel->transform().localScale().y, s.yScale, 0.01f);
        EXPECT_FLOAT_EQ(at(g.restartButton).y, s.restartY);
    }
}

TEST_F(Screens, DailyRunsShowTheScoreForTheNextStarUntilAllThreeAreHeld) {
    const std::pair<int, std::string> cases[] = {{0, "Score 75 to earn the next star"},
                                                 {1, "Score 150 to earn the next star"},
                                                 {2, "Score 250 to earn the next star"},
                                                 {3, ""}};
    for (const auto& [held, text] : cases) {
        boot();
        GameManager::playingDaily = true;
        CloudVariables::CurrentDailyModeMedalEarned.set(held);
        GameOverMenuLogic& g = gameOver();
        g.calculateStatsForDaily();
        // The flag is static and would outlast this test, so it is cleared before the assertions,
        // one of which can leave the function early.
        GameManager::playingDaily = false;
        if (text.empty()) {
            // With all three stars held there is no row, so the pass ends before list[0] is read.
            EXPECT_EQ(g.numStats, 0);
            continue;
        }
        ASSERT_EQ(g.numStats, 1);
        EXPECT_EQ(GameOverMenuLogic::list[0]->name(), "NextChallengeStat");
        EXPECT_EQ(g.nextChallengeText->text, text);
    }
}

TEST_F(Screens, CaptionsAndBannersAnswerTheirEvents) {
    boot();
    auto* combo = engine->findIncludingInactive("JumpComboText")->getComponent<JumpComboText>();
    triggerEvent(GameEventType::AddedComboEvent{1, {0, 5, 0}, 1});
    EXPECT_FALSE(combo->gameObject().activeSelf()); // a single jump is no combo
    // The last field is the length of the combo: 1 left the caption hidden, and 7 brings it up
    // with the super jump text.
    triggerEvent(GameEventType::AddedComboEvent{1, {0, 5, 0}, 7});
    EXPECT_TRUE(combo->gameObject().activeSelf());
    EXPECT_EQ(combo->text->text, LocalizationManager::SuperJump);
    EXPECT_FLOAT_EQ(combo->NORMAL_SCALE, 6.25f);
    // One unit outward and one along the counter-clockwise tangent from where the combo happened.
    EXPECT_FLOAT_EQ(combo->transform().localPosition().x, -1.0f);
    // At (0, 5) outward is (0, 1) and the tangent is (-1, 0), so the caption lands at (-1, 6).
    EXPECT_FLOAT_EQ(combo->transform().localPosition().y, 6.0f);

    triggerEvent(GameEventType::CompletedLoopEvent{3});
    auto* banner = engine->find("NewMultiplierText");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->getComponent<engine::ui::Label>()->text, "x3");
    triggerEvent(GameEventType::NewLevelReached{2});
    auto* phase = engine->find("PhaseText");
    ASSERT_NE(phase, nullptr);
    EXPECT_EQ(phase->getComponent<engine::ui::Label>()->text, LocalizationManager::Phase + " 2");
    // Three seconds outlast both the phase text and the banner.
    run(3.0f, 1.0f / 60);
    EXPECT_EQ(engine->find("PhaseText"), nullptr); // faded out in about 2.4 s
    EXPECT_EQ(engine->find("Banner"), nullptr);    // held 1.75 s, then swelled away
}

TEST_F(Screens, SettingsSpinnersTurnInPlaceAtOneSpeedAtAnyFrameRateAndWhilePaused) {
    boot(false);
    engine->findIncludingInactive("SettingsMenu")->getComponent<SettingsMenuLogic>()->OnSettingsButtonPressed();
    // The panel needs time to open, because the centre measured next is the reference for every
    // case.
    run(0.6f, 1.0f / 60);
    engine::GameObject* spinner = engine->find("LeaderboardSpinner");
    ASSERT_NE(spinner, nullptr) << "not signed in: the spinners show";
    engine::RenderFrame frame;
    // A render frame is built before the rectangle is read, so that it reflects the scene as it
    // stands now.
    auto centre = [&] {
        engine::buildRenderFrame(*engine, frame);
        return spinner->getComponent<engine::ui::RectTransform>()->screenRect().center();
    };
    const engine::Vec2 still = centre();
    // A slow and a fast frame rate, then time scale 0, at which a spinner driven by scaled time
    // would stand still.
    struct Case {
        float dt, timeScale;
    } cases[] = {{1.0f / 30, 1.0f}, {1.0f / 144, 1.0f}, {1.0f / 60, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dt " << c.dt << " time scale " << c.timeScale);
        engine->setTimeScale(c.timeScale);
        spinner->transform().setLocalRotation(0.0f);
        run(0.5f, c.dt);
        // 360 degrees a second clockwise gives -180 after half a second. One frame at 1/30 s turns
        // 12 degrees, so the tolerance is half such a frame.
        EXPECT_NEAR(spinner->transform().localRotation(), -180.0f, 6.0f) << "half a turn in half a second";
        const engine::Vec2 now = centre();
        // A spinner turning about any point but its own middle would swing its centre away from
        // the starting place.
        EXPECT_NEAR(now.x, still.x, 0.5f);
        EXPECT_NEAR(now.y, still.y, 0.5f);
    }
}
