// A run as a player sees it, drawn off screen with the software renderer: the menu's colour, the run's
// colour changing with the phase, the record circle and its burst, the face and limbs in motion. The checks
// read the drawn frame (what the renderer is handed); HOPLARK_SCREENSHOTS=DIR keeps the pictures for a look.
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextMeasurer.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/presentation/BackgroundColorManager.h"
#include "game/scene/MyScene.h"
#include "game/scene/Palettes.h"
#include "game/services/CloudVariables.h"
#include "game/tools/BotPlayer.h"
#include "game/ui/FarthestDistanceLogic.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/MainMenuLogic.h"
#include "game/ui/StringTables.h"
#include "platform/sdl/SdlTextMeasurer.h"
#include "platform/sdl/Window.h"
#include "tests/platform/screens/OffscreenScreens.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

class Look : public OffscreenScreens {
protected:
    void SetUp() override {
        findKeepDir();
        LocalizationManager::resetStatics();
        auto tables = findLanguageFolder(std::filesystem::read_symlink("/proc/self/exe").parent_path());
        if (!tables.empty()) LocalizationManager::setTableSource(std::make_shared<DirectoryStringTables>(tables));
        openWindow();
        if (HasFatalFailure()) return;
        snapshot.screenSize = {540.0f, 960.0f};
    }
    void TearDown() override {
        if (engine) engine->shutdown();
        engine.reset();
        closeWindow();
        LocalizationManager::resetStatics();
    }
    void boot(bool run, int record) {
        engine = std::make_unique<engine::Engine>();
        GameOptions options;
        options.classicSeed = 5;
        options.startClassicRun = run;
        options.tutorialDone = true;
        bootGame(*engine, options);
        CloudVariables::FarthestLeapDistance.set(record);
        if (run) {  // the scene reads the record as it loads
            MainMenuLogic::gameHasRestarted = true;
            engine->loadScene("MyScene");
        }
        bot = BotPlayer{};
        step(1);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            snapshot.touches.clear();
            if (bot.decide(*engine)) snapshot.touches.push_back({1, snapshot.screenSize * 0.5f});
            engine->step(1.0f / 60, snapshot);
        }
    }
    // Steps until the condition holds (false after `seconds` of play).
    template <typename F>
    bool runUntil(F&& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            step(1);
        }
        return done();
    }
    const engine::RenderFrame& draw(const std::string& name) {
        engine::buildRenderFrame(*engine, frame);
        window->draw(frame, engine->sprites());
        if (!keepDir.empty()) window->savePng((keepDir / ("look-" + name + ".png")).string());
        return frame;
    }
    Player& player() { return *engine->find("Player")->getComponent<Player>(); }

    LogCapture log;
    std::unique_ptr<engine::Engine> engine;
    engine::InputSnapshot snapshot;
    engine::RenderFrame frame;
    BotPlayer bot;
};

engine::Color classicColor(std::size_t i) { return engine::Color::hex(Palettes::classic()[i].background); }

TEST_F(Look, TheMenuShowsItsOwnColourAndTheRunTakesTheNextPairAtEachPhase) {
    boot(false, 0);
    step(90);
    EXPECT_EQ(draw("menu").camera.background, Palettes::menu());

    boot(true, 0);
    step(30);
    EXPECT_EQ(draw("run-phase1").camera.background, classicColor(0));
    ASSERT_TRUE(runUntil([&] { return player().phase >= 2 || player().isDead(); }, 120.0f));
    ASSERT_FALSE(player().isDead()) << "the bot died before the second phase";
    step(3);  // a moment into the cross-fade: neither colour yet
    engine::Color mid = draw("run-phase2-fading").camera.background;
    EXPECT_NE(mid, classicColor(0));
    EXPECT_NE(mid, classicColor(1));
    step(30);
    EXPECT_EQ(draw("run-phase2").camera.background, classicColor(1));
}

TEST_F(Look, TheRecordCircleSurroundsTheRingAtTheRecordAndBurstsWhenPassed) {
    boot(true, 22);
    step(20);
    const auto& f = draw("record-circle");
    // The dotted circle: many short dashes, all at the record's radius plus one.
    int dashes = 0;
    for (const engine::StripDraw& s : f.strips)
        if (s.points.size() == 2 && std::fabs(s.points[0].length() - 23.0f) < 0.05f) ++dashes;
    EXPECT_GT(dashes, 60);
    engine::GameObject* label = engine->find("FurthestDistanceText");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getComponent<engine::TextMesh>()->text, "22" + LocalizationManager::Meters);

    ASSERT_TRUE(runUntil([&] { return player().achievedHighestLeap() || player().isDead(); }, 90.0f));
    ASSERT_TRUE(player().achievedHighestLeap()) << "the bot never passed its record";
    step(6);
    draw("record-burst");
    EXPECT_FLOAT_EQ(engine->time().timeScale, 0.5f);
    const auto* praise = engine->find("FurthestPointText");
    ASSERT_NE(praise, nullptr);
    EXPECT_FALSE(praise->getComponent<engine::ui::Label>()->text.empty());
    auto* ps = engine->findIncludingInactive("FarthestDistancePS")->getComponent<engine::ParticleSystem>();
    EXPECT_GT(ps->particleCount(), 0u);
    step(70);  // half a second of game time at half speed, and a little more
    EXPECT_FLOAT_EQ(engine->time().timeScale, 1.0f);
    draw("record-after");
}

// The ball drawn close up: the hands and eyes it is drawn with sit elsewhere rising than falling.
TEST_F(Look, TheFaceAndLimbsMoveWithTheFlight) {
    boot(true, 0);
    step(30);
    Player& p = player();
    // The eyes are drawn with the worn skin's pictures.
    const engine::SpriteId hand = engine->sprites().find("Hand"),
                           leftEye = p.leftEye->getComponent<engine::SpriteRenderer>()->sprite,
                           rightEye = p.rightEye->getComponent<engine::SpriteRenderer>()->sprite;
    // The drawn hands' and eyes' heights above the ball's centre, in the ball's own frame.
    auto parts = [&](float v, const std::string& name) {
        for (int i = 0; i < 40; ++i) {
            p.jumpModifier = 12.0f;
            p.jumpVel = v;
            step(1);
        }
        auto* camera = engine::Camera::main(*engine);
        camera->transform().setPosition({p.transform().position().x, p.transform().position().y, -10.0f});
        camera->orthographicSize = 2.0f;
        const auto& f = draw(name);
        const engine::Transform& ball = p.playerSpriteGO->transform();
        const engine::Vec2 centre = ball.position().xy(), up = engine::rotate({0.0f, 1.0f}, ball.rotation());
        float handY = 0.0f, eyeY = 0.0f;
        for (const engine::SpriteDraw& d : f.sprites) {
            const engine::Vec2 at = engine::Vec2{d.transform.tx, d.transform.ty} - centre;
            const float y = at.x * up.x + at.y * up.y;
            if (d.sprite == hand) handY += y / 2.0f;
            if (d.sprite == leftEye || d.sprite == rightEye) eyeY += y / 2.0f;
        }
        return std::pair{handY, eyeY};
    };
    auto [handRising, eyeRising] = parts(0.3f, "face-rising");
    auto [handFalling, eyeFalling] = parts(-0.4f, "face-falling");
    EXPECT_GT(handFalling, handRising + 0.5f);
    EXPECT_GT(eyeRising, eyeFalling + 0.05f);
}

}  // namespace
