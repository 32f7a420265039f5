// The in-game display's reactions to scoring, loops and the day's stars, on ordinary and tall screens.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameManager.h"
#include "game/core/SpriteManager.h"
#include "game/services/CloudVariables.h"
#include "game/ui/InGameDisplay.h"
#include "game/ui/MainMenuLogic.h"
#include "tests/support/GameFixture.h"

namespace {

using namespace GameEventType;

// Fixture whose accessors look their objects up by name on each call, so they still work after
// loadScene has replaced the scene. The lookups include inactive objects, because the banner is
// hidden between loops, and they dereference the result unchecked, so a scene must be booted
// first.
class InGameDisplay : public GameFixture {
protected:
    GUIScore& score() { return *engine->findIncludingInactive("Score")->getComponent<GUIScore>(); }
    float scoreHeight() { return score().rectTrans->anchoredPosition().y; }
    GUITextManager& banner() { return *engine->findIncludingInactive("MultiplierBanner")->getComponent<GUITextManager>(); }
    guistars& stars() { return *engine->findIncludingInactive("GUIStars")->getComponent<guistars>(); }
    // Which of the three stars show the filled sprite.
    std::vector<bool> filled() {
        const engine::SpriteId full = SpriteManager::Instance()->filledStar;
        return {stars().star1->sprite == full, stars().star2->sprite == full, stars().star3->sprite == full};
    }
    // What a smashed obstacle announces (the display listens to this alone).
    void scored(int points = 1) { triggerEvent(ScoreIncreasedEvent{0.0f, 5.0f, points, false, false, 2.0f, {0.0f, 12.0f, 0.0f}}); }
    // Frames of a classic run with an empty field and the ball held, the score standing at `points`.
    void hold(float seconds, int points) {
        // The frame count is truncated to whole frames at 60 per second: 0.5 s gives 30 frames,
        // 1.0f / 60 gives one. The player's fields are written again before each step, so nothing
        // the previous frame did to them lasts.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            player().pausePlayerMovement = true;
            player().jumpVel = 0.0f;
            player().score = points;
            step(1.0f / 60);
        }
    }
    void bootClassicOn(engine::Vec2 screen) {
        // The screen size has to be in the snapshot before the second load, since the display
        // places itself when the scene starts. The restart flag makes that load open a run instead
        // of the menu.
        boot(false);
        snapshot.screenSize = screen;
        MainMenuLogic::gameHasRestarted = true;
        engine->loadScene("MyScene");
        step(1.0f / 60);
        clearField();
    }
};

TEST_F(InGameDisplay, DailyRunsFloatNoPointsKeepTheScoreStillAndFillTheStarsAt75_150And250) {
    bootDaily(20261224);
    step(1.0f / 60);
    ASSERT_EQ(filled(), (std::vector<bool>{false, false, false}));
    // Taken before the first score, so a bump or a dimming in any later step shows as a difference
    // from these.
    const float height = scoreHeight(), alpha = score().alpha;
    // Pairs on either side of a threshold: at 74 no star is filled, at 75 the first is.
    const std::pair<int, std::vector<bool>> steps[] = {
        {74, {false, false, false}}, {75, {true, false, false}}, {149, {true, false, false}},
        {150, {true, true, false}},  {249, {true, true, false}}, {250, {true, true, true}},
    };
    for (const auto& [s, stars] : steps) {
        SCOPED_TRACE(s);
        player().score = s;
        // The event carries 1 point whatever the score is, so the stars must follow
        // player().score, which therefore has to be set before the event goes out.
        scored();
        EXPECT_EQ(filled(), stars);
        EXPECT_EQ(PoolManager::pointsPool->activeCount(), 0) << "no floating points in the tournament";
        EXPECT_FLOAT_EQ(scoreHeight(), height) << "no bump";
        EXPECT_FLOAT_EQ(score().alpha, alpha) << "no dimming";
    }

    // A single rise past two star scores fills the lower star only; stars held today are filled at the start.
    const std::pair<int, std::vector<bool>> restarts[] = {{0, {true, false, false}}, {2, {true, true, false}}};
    // 160 lies past both 75 and 150. With no star held only the first fills; with two held, both
    // are filled already and the third still needs 250.
    for (const auto& [held, afterJump] : restarts) {
        SCOPED_TRACE(testing::Message() << held << " stars held today");
        // Set before the load, because the stars are expected to be filled after the new scene's
        // first step, with no score yet.
        CloudVariables::CurrentDailyModeMedalEarned.set(held);
        MainMenuLogic::gameHasRestarted = true;
        engine->loadScene("MyScene");
        step(1.0f / 60);
        ASSERT_TRUE(GameManager::playingDaily);
        EXPECT_EQ(filled(), (std::vector<bool>{held >= 1, held >= 2, false}));
        player().score = 160;
        scored();
        EXPECT_EQ(filled(), afterJump);
    }
}

TEST_F(InGameDisplay, TallScreensPlaceTheScoreAndTheBannerLower) {
    struct Case {
        engine::Vec2 screen;
        float bump, rest, bannerStart, bannerTarget;
    };
    // The taller screen lowers all four heights by the same 50 units, for example the resting
    // score from -90 to -140.
    const Case cases[] = {{{540, 960}, 0.0f, -90.0f, -50.0f, -175.0f}, {{540, 1170}, -50.0f, -140.0f, -100.0f, -225.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        bootClassicOn(c.screen);
        hold(0.5f, 5);
        scored();
        EXPECT_FLOAT_EQ(scoreHeight(), c.bump);
        hold(3.0f, 5);
        EXPECT_NEAR(scoreHeight(), c.rest, 0.5f);
        triggerEvent(CompletedLoopEvent{2});
        EXPECT_FLOAT_EQ(banner().yPos, c.bannerStart);
        hold(1.5f, 5);
        // The banner is still easing towards its target, so the tolerance is 15% of the way: 0.15
        // * 125 = 18.75 units on both screens.
        EXPECT_NEAR(banner().yPos, c.bannerTarget, 0.15f * std::fabs(c.bannerTarget - c.bannerStart));
        EXPECT_FLOAT_EQ(banner().banner->getComponent<engine::ui::RectTransform>()->anchoredPosition().y, banner().yPos);
    }
}

TEST_F(InGameDisplay, WithEveryPointsLabelInUseAScoreStillBumpsAndDimsTheLabel) {
    bootClassicOn({540, 960});
    hold(3.0f, 5);
    ASSERT_FLOAT_EQ(score().alpha, GUIScore::MAX_ALPHA);
    // One label free: it floats up where the points were scored.
    scored(3);
    ASSERT_EQ(PoolManager::pointsPool->activeCount(), 1);
    EXPECT_FLOAT_EQ(score().alpha, 0.25f);
    hold(3.0f, 5);
    // Drains the pool until it hands out nothing more; the check that the active count equals the
    // pool's size proves that no label is left for the next score.
    std::vector<engine::GameObject*> taken;
    while (engine::GameObject* o = PoolManager::pointsPool->tryGetNextObject({}, 0.0f)) taken.push_back(o);
    const int inUse = PoolManager::pointsPool->activeCount();
    ASSERT_EQ(inUse, PoolManager::pointsPool->size());
    ASSERT_FLOAT_EQ(score().alpha, GUIScore::MAX_ALPHA);
    // The score must be back near its rest at -90, or the jump to 0 below would prove nothing.
    ASSERT_LT(scoreHeight(), -89.0f);
    scored(3);
    EXPECT_EQ(PoolManager::pointsPool->activeCount(), inUse) << "no label to show";
    EXPECT_FLOAT_EQ(scoreHeight(), 0.0f) << "bumped";
    EXPECT_FLOAT_EQ(score().alpha, 0.25f) << "dimmed";
}

TEST_F(InGameDisplay, ASecondLoopDuringTheBannersDepartureRestartsItSmallAndFaint) {
    bootClassicOn({540, 960});
    hold(0.5f, 5);
    triggerEvent(CompletedLoopEvent{2});
    hold(1.9f, 5);  // past the 1.75 s hold: swelling and fading
    ASSERT_GT(banner().xScale, 1.0f);
    ASSERT_LT(banner().alpha, 0.85f);
    // The banner must still be active here, so that the second loop interrupts the departure and
    // doesn't merely follow it.
    ASSERT_TRUE(banner().banner->activeSelf());
    triggerEvent(CompletedLoopEvent{3});
    // No frame runs between the event and these checks, so the event handler itself has to reset
    // scale, opacity, height, time and text.
    EXPECT_FLOAT_EQ(banner().xScale, 1.0f);
    EXPECT_FLOAT_EQ(banner().yScale, 0.0f);
    EXPECT_FLOAT_EQ(banner().alpha, 0.01f);
    EXPECT_FLOAT_EQ(banner().yPos, -50.0f);
    EXPECT_FLOAT_EQ(banner().timeLeft, 1.75f);
    EXPECT_EQ(banner().NewMultiplierText->text, "x3");
    hold(1.0f / 60, 5);
    EXPECT_LT(banner().yScale, 0.2f) << "it opens again from nothing";
    EXPECT_LT(banner().alpha, 0.1f);
    EXPECT_FLOAT_EQ(banner().xScale, 1.0f);
}

}  // namespace
