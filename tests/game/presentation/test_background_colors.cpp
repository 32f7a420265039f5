/*
 * Checks how the scene's background, light and outline colours follow the phases, the completed
 * loops and the daily palette. The fixture boots the game scene and reads colours straight from
 * live components, so each expectation is about what would be drawn. Tests cause a change through
 * the player, an exploding obstacle or the event bus, step at 60 frames per second and compare
 * with the palette tables. The daily flag is static, so it is cleared after each test.
 */
#include <gtest/gtest.h>

#include "engine/components/Rendering.h"
#include "game/core/GameManager.h"
#include "game/presentation/BackgroundColorManager.h"
#include "game/scene/Palettes.h"
#include "game/ui/GameOverMenuLogic.h"
#include "game/ui/MainMenuLogic.h"
#include "engine/ui/Graphics.h"
#include "tests/support/GameFixture.h"

namespace {

using engine::Color;

Color classic(std::size_t i) { return Color::hex(Palettes::classic()[i].background); }
Color tournament(std::size_t i) { return Color::hex(Palettes::tournament()[i].background); }

// Scaled and half-faded colours come out of float arithmetic, so they are compared channel by
// channel with a tolerance. Colours at rest are compared exactly instead.
void expectNear(Color a, Color b, float eps = 1e-4f) {
    EXPECT_NEAR(a.r, b.r, eps);
    EXPECT_NEAR(a.g, b.g, eps);
    EXPECT_NEAR(a.b, b.b, eps);
    EXPECT_NEAR(a.a, b.a, eps);
}

class BackgroundColors : public GameFixture {
protected:
    void SetUp() override { boot(); }
    BackgroundColorManager& colors() { return *engine->find("Main")->getComponent<BackgroundColorManager>(); }
    Color clear() { return engine::Camera::main(*engine)->backgroundColor; }
    Color outline() { return player().playerOutline->getComponent<engine::SpriteRenderer>()->color; }
    // The 25th obstacle of the current phase is smashed: the spawner starts the next phase.
    void nextPhase() {
        // Leaves the count one short of the phase's quota, so the explosion below completes it: 24
        // in phase 1, 49 in phase 2.
        player().numObstaclesDestroyed = 25 * player().phase - 1;
        spawnAt(SpawnParam::ObstacleType::CIRCLE, false, {0.0f, 30.0f}).Explode(true);
    }
    void bootDaily() {
        // Boots to the menu first. Both flags must be set before the scene is loaded again,
        // because that load starts the run.
        boot(false);
        GameManager::playingDaily = true;
        MainMenuLogic::gameHasRestarted = true;
        engine->loadScene("MyScene");
        step(1.0f / 60);
    }
    void TearDown() override { GameManager::playingDaily = false; }
};

TEST_F(BackgroundColors, TheMenuHasItsOwnColourAndARunStartsOnTheFirstPair) {
    EXPECT_EQ(clear(), classic(0));
    expectNear(colors().light->color, Color::hex(Palettes::classic()[0].light, BackgroundColorManager::NORM_LIGHT_ALPHA));
    expectNear(outline(), classic(0) * 0.8f);
    boot(false);
    run(0.5f, 1.0f / 60);
    EXPECT_EQ(clear(), Palettes::menu());
}

TEST_F(BackgroundColors, ANewPhaseFadesToTheNextPairInAThirdOfASecond) {
    clearField();
    // Something drawn in the background colour follows it exactly.
    engine::GameObject& hole = engine->createObject("Hole");
    auto& sprite = hole.addComponent<engine::SpriteRenderer>();
    hole.addComponent<backgroundColorMatcher>();
    step(1.0f / 60);
    nextPhase();
    ASSERT_EQ(player().phase, 2);
    expectNear(outline(), classic(1) * 0.8f);  // the outline changes at once
    EXPECT_EQ(colors().GameOverPanelBG, engine->findObjectOfType<GameOverMenuLogic>(true)->GameOverPanelBG);
    EXPECT_EQ(colors().GameOverPanelBG->color, classic(1));
    // 0.15 s of a fade lasting a third of a second puts t near 0.45, hence the bounds 0.3 and 0.6.
    // The expected colour uses the manager's own t, so it does not depend on the exact frame
    // count.
    run(0.15f, 1.0f / 60);
    expectNear(clear(), engine::lerp(classic(0), classic(1), colors().t));
    EXPECT_GT(colors().t, 0.3f);
    EXPECT_LT(colors().t, 0.6f);
    EXPECT_EQ(sprite.color, clear());
    // 0.35 s in all is just past the fade's length, so t must stop at exactly 1 and the colour
    // must equal the target.
    run(0.2f, 1.0f / 60);
    EXPECT_EQ(clear(), classic(1));
    EXPECT_EQ(colors().t, 1.0f);
    step(1.0f / 60);
    EXPECT_EQ(sprite.color, classic(1));
}

TEST_F(BackgroundColors, PhasesPastTheLastPairWrapToTheFirst) {
    clearField();
    const std::size_t pairs = Palettes::classic().size();
    // Pass i leads to phase i + 1, which uses pair i. On the last pass i equals the number of
    // pairs and the remainder is 0, the first pair again. Each 0.4 s run outlasts the fade.
    for (std::size_t i = 1; i <= pairs; ++i) {
        nextPhase();
        run(0.4f, 1.0f / 60);
        EXPECT_EQ(clear(), classic(i % pairs)) << "phase " << i + 1;
    }
}

TEST_F(BackgroundColors, TwoQuickPhasesFadeFromTheColourLastAtRest) {
    clearField();
    nextPhase();
    // Too short for the fade to finish, so the second phase arrives while the first fade is still
    // under way.
    run(0.1f, 1.0f / 60);
    nextPhase();
    run(0.1f, 1.0f / 60);
    // From the first pair (at rest) straight toward the third, not from the colour half way to the second.
    expectNear(clear(), engine::lerp(classic(0), classic(2), colors().t));
    run(0.3f, 1.0f / 60);
    EXPECT_EQ(clear(), classic(2));
}

TEST_F(BackgroundColors, ACompletedLoopFlashesTheLightWhiteAndWideForAboutOneAndAHalfSeconds) {
    clearField();
    Player& p = player();
    // Half a degree short of a full turn, with enough speed for the single step to complete the
    // loop.
    p.playerAngle = 359.5f;
    p.playerAngleVel = 5.0f;
    step(1.0f / 60);
    ASSERT_EQ(p.loopsCompleted, 1);
    engine::GameObject& lightObject = *colors().backgroundLightGradientObject;
    EXPECT_GT(lightObject.transform().localScale().x, 290.0f);
    EXPECT_GT(colors().light->color.g, 0.95f);  // nearly white
    run(1.8f, 1.0f / 60);
    EXPECT_EQ(colors().lightAlpha, 0.0f);
    EXPECT_FLOAT_EQ(lightObject.transform().localScale().x, 75.0f);
    expectNear(colors().light->color, Color::hex(Palettes::classic()[0].light, BackgroundColorManager::NORM_LIGHT_ALPHA));
}

TEST_F(BackgroundColors, ADailyRunTakesTheDaysPairKeepsItThroughPhasesAndFallsBackToTheFirst) {
    bootDaily();
    // The daily level's first draw of the run, made as the run started (after this manager's start).
    const int day = colors().pRNGColorIndex;
    ASSERT_GE(day, 0);
    ASSERT_LT(day, static_cast<int>(Palettes::classic().size()));
    EXPECT_EQ(colors().colorIndex, day);
    EXPECT_EQ(clear(), tournament(static_cast<std::size_t>(day)));
    expectNear(outline(), tournament(static_cast<std::size_t>(day)) * 0.8f);
    expectNear(colors().light->color, Color::hex(Palettes::tournament()[static_cast<std::size_t>(day)].light,
                                                 BackgroundColorManager::NORM_LIGHT_ALPHA));
    // The event is sent directly, without smashing obstacles. Half a second outlasts a fade, so a
    // wrong change of pair would be visible by then.
    engine->bus().trigger(GameEventType::NewLevelReached{2});
    run(0.5f, 1.0f / 60);
    EXPECT_EQ(clear(), tournament(static_cast<std::size_t>(day)));

    bootDaily();
    colors().setColorIndex(static_cast<int>(Palettes::tournament().size()));  // beyond the palette
    EXPECT_EQ(clear(), tournament(0));
}

}  // namespace
