// The guided first run played through the real game: a bot steers, takes the finger's hint and taps the
// bubbles away once a tap may close them, as a new player would.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/obstacles/PoolManager.h"
#include "game/pickups/Pickup.h"
#include "game/presentation/CameraLogic.h"
#include "game/scene/MyScene.h"
#include "game/tools/BotPlayer.h"
#include "game/tutorial/SpeechBubble.h"
#include "game/tutorial/TutorialFailedDialog.h"
#include "game/tutorial/TutorialManager.h"
#include "game/ui/DialogAnimation.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Tutorial : public ::testing::Test {
protected:
    void boot() {
        engine = std::make_unique<engine::Engine>();
        bot = BotPlayer{};  // it keeps pointers into the engine it played
        GameOptions options;
        options.dataDir = data.path;
        options.startClassicRun = true;
        options.classicSeed = 1;
        bootGame(*engine, options);
        snapshot.screenSize = {540.0f, 960.0f};
        step(false);
    }
    void step(bool touching) {
        snapshot.touches.clear();
        if (touching) snapshot.touches.push_back({0, {270.0f, 480.0f}});
        engine->step(kFrame, snapshot);
        touched = touching;
    }
    TutorialManager& tutorial() { return *TutorialManager::find(*engine); }
    Player& player() { return *engine->find("Player")->getComponent<Player>(); }
    // The bubble that is up (opening or open), if any.
    SpeechBubble* openBubble() {
        for (engine::GameObject* b : tutorial().bubble)
            if (b != nullptr && b->activeSelf() && b->getComponent<DialogAnimation>()->isEnabled)
                return b->getComponent<SpeechBubble>();
        return nullptr;
    }
    TutorialFailedDialog* failedDialog() {
        engine::GameObject* o = engine->findIncludingInactive("TutorialFailedDialog");
        return o != nullptr ? o->getComponent<TutorialFailedDialog>() : nullptr;
    }
    // What a player does this frame: holds when the finger asks, taps a bubble away once a tap can close
    // it, retries after a death, and otherwise steers like the bot.
    bool decide() {
        if (tutorial().fingerShown()) return true;
        if (SpeechBubble* b = openBubble()) return !touched && b->bubbleTime > SpeechBubble::TAP_CLOSE_AFTER + 0.05f;
        return bot.decide(*engine);
    }
    void retryIfFailed() {
        TutorialFailedDialog* d = failedDialog();
        if (d == nullptr || !d->isEnabled) return;
        engine::GameObject* button = engine->findIncludingInactive("TryAgainButton");
        button->getComponent<engine::ui::Button>()->click();
        ++retries;
    }
    static int activeBlack() {
        int n = 0;
        for (engine::GameObject* o : PoolManager::obstaclePool->all())
            if (o->activeSelf() && o->getComponent<Obstacle>()->isSuperBlack) ++n;
        return n;
    }
    static Pickup* onlyPickup() {
        Pickup* found = nullptr;
        for (engine::GameObject* o : PoolManager::pickupPool->all())
            if (o->activeSelf()) found = o->getComponent<Pickup>();
        return found;
    }

    LogCapture log;
    ScratchDir data{"tutorial"};
    std::unique_ptr<engine::Engine> engine;
    engine::InputSnapshot snapshot;
    BotPlayer bot;
    bool touched = false;
    int retries = 0;
};

TEST_F(Tutorial, ANewPlayersFirstRunIsTheTutorialAndFinishingItIsStoredForGood) {
    boot();
    ASSERT_TRUE(GameManager::tutorialModeOn());
    ASSERT_FALSE(GameManager::inMainMenu());

    bool fingerSeen = false, blackAllowed = false, pickupAllowed = false;
    int bubblesSeen = 0;
    for (int frame = 0; frame < 60 * 240 && GameManager::tutorialModeOn(); ++frame) {
        retryIfFailed();
        const int attempt = retries;
        step(decide());
        if (retries != attempt || engine->find("Main") == nullptr) continue;
        TutorialManager& t = tutorial();
        fingerSeen = fingerSeen || t.fingerShown();
        // The spawners hold the first black obstacle and every pickup back until the tutorial asks.
        blackAllowed = blackAllowed || t.readyToSpawnBlackObstacle();
        pickupAllowed = pickupAllowed || t.readyToSpawnPoewerup();
        if (!blackAllowed) {
            ASSERT_EQ(activeBlack(), 0) << "frame " << frame;
        }
        if (!pickupAllowed) {
            ASSERT_EQ(PoolManager::pickupPool->activeCount(), 0) << "frame " << frame;
        }
        if (t.nextBubbleIndex > bubblesSeen) {
            ASSERT_EQ(t.nextBubbleIndex, bubblesSeen + 1) << "one bubble at a time";
            // The game waits while a bubble is read.
            EXPECT_EQ(engine->time().timeScale, 0.0f);
            SpeechBubble* b = openBubble();
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(&b->gameObject(), t.bubble[static_cast<std::size_t>(bubblesSeen)]);
            if (bubblesSeen == 1) {
                // The black circle stands where the bubble points, and has been there a moment.
                EXPECT_GT(t.timeSinceBlackSpawned, 0.1f);
                ASSERT_TRUE(b->worldPosition().has_value());
                EXPECT_NEAR(b->worldPosition()->x, t.blackPos.x + 3.75f, 1e-4f);
                bool found = false;
                for (engine::GameObject* o : PoolManager::obstaclePool->all()) {
                    auto* ob = o->getComponent<Obstacle>();
                    if (o->activeSelf() && ob->isSuperBlack && (o->transform().position().xy() - t.blackPos).length() < 1e-3f)
                        found = true;
                }
                EXPECT_TRUE(found);
            }
            if (bubblesSeen == 2) {
                // The first power-up is a star at the tutorial's point.
                Pickup* p = onlyPickup();
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(p->type, Pickup::EffectType::Star);
                EXPECT_LT((p->transform().position().xy() - t.powerupPos).length(), 1e-3f);
                EXPECT_GT(t.timeSincePowerupSpawned, 0.1f);
            }
            ++bubblesSeen;
        }
    }
    ASSERT_FALSE(GameManager::tutorialModeOn()) << "the tutorial did not finish; bubbles seen: " << bubblesSeen;
    EXPECT_TRUE(fingerSeen);
    EXPECT_EQ(bubblesSeen, 3);
    EXPECT_EQ(engine->prefs().getInt("tutorial", 0), 1);
    // The last bubble can be closed and the run goes on as an ordinary classic run.
    for (int i = 0; i < 200 && openBubble() != nullptr; ++i) step(decide());
    EXPECT_EQ(openBubble(), nullptr);
    EXPECT_GT(engine->time().timeScale, 0.0f);
    engine->shutdown();

    // The next launch starts without it, and it never comes back.
    boot();
    EXPECT_FALSE(GameManager::tutorialModeOn());
    for (int frame = 0; frame < 60 * 8; ++frame) {
        step(bot.decide(*engine));
        ASSERT_FALSE(tutorial().fingerShown());
        ASSERT_EQ(openBubble(), nullptr);
    }
}

TEST_F(Tutorial, ADeathOpensTheRetryDialogWhichStartsTheTutorialAfresh) {
    boot();
    // Play until the first bubble has been read, then fall onto the ring.
    for (int frame = 0; frame < 60 * 60 && tutorial().nextBubbleIndex == 0; ++frame) {
        retryIfFailed();
        step(decide());
    }
    ASSERT_EQ(tutorial().nextBubbleIndex, 1);
    for (int i = 0; i < 200 && openBubble() != nullptr; ++i) step(decide());
    player().setPlayerDead(true);
    for (int i = 0; i < 60; ++i) step(false);
    TutorialFailedDialog* d = failedDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isEnabled);
    EXPECT_TRUE(d->playerDied);
    EXPECT_FALSE(engine->find("GameOverScreen") != nullptr) << "a tutorial death has no game-over screen";
    EXPECT_EQ(engine->prefs().getInt("tutorial", 0), 0);

    const int loads = engine->sceneLoadCount();
    engine->findIncludingInactive("TryAgainButton")->getComponent<engine::ui::Button>()->click();
    for (int i = 0; i < 120 && engine->sceneLoadCount() == loads; ++i) step(false);
    ASSERT_EQ(engine->sceneLoadCount(), loads + 1);
    step(false);
    // A fresh run begins at once, with the tutorial from its start.
    EXPECT_FALSE(GameManager::inMainMenu());
    EXPECT_TRUE(GameManager::tutorialModeOn());
    EXPECT_EQ(tutorial().nextBubbleIndex, 0);
    EXPECT_FALSE(tutorial().hasShownFinger);
}

TEST_F(Tutorial, ABubbleClosesOnATapOnlyAfterItsTimeAndOnItsButtonSooner) {
    boot();
    for (int frame = 0; frame < 60 * 60 && openBubble() == nullptr; ++frame) {
        retryIfFailed();
        step(decide());
    }
    SpeechBubble* b = openBubble();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(engine->time().timeScale, 0.0f);
    engine::GameObject* pause = engine->findIncludingInactive("PauseButton");
    EXPECT_FALSE(pause->activeSelf()) << "the pause button hides while a bubble is up";
    // Taps in its first 1.25 s do nothing.
    for (int i = 0; i < 70; ++i) step(i % 10 == 5);
    EXPECT_LT(b->bubbleTime, SpeechBubble::TAP_CLOSE_AFTER);
    EXPECT_TRUE(b->getComponent<DialogAnimation>()->isEnabled);
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    // Its button closes it after 0.65 s, and the game goes on.
    ASSERT_GT(b->bubbleTime, SpeechBubble::BUTTON_CLOSE_AFTER);
    engine->findIncludingInactive("SpeechBubble1")->transform().find("Body")->find("CloseButton")
        ->gameObject().getComponent<engine::ui::Button>()->click();
    EXPECT_FALSE(b->getComponent<DialogAnimation>()->isEnabled);
    EXPECT_GT(engine->time().timeScale, 0.0f);
    EXPECT_TRUE(pause->activeSelf());
}

// A bubble shows next to the point it is placed at, and stays whole on screen when that point lies near an
// edge of the view or beyond it.
TEST_F(Tutorial, APlacedBubbleStaysWholeOnScreen) {
    boot();
    for (int frame = 0; frame < 60 * 120 && tutorial().nextBubbleIndex < 2; ++frame) {
        retryIfFailed();
        step(decide());
    }
    SpeechBubble* b = openBubble();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(tutorial().nextBubbleIndex, 2) << "the black obstacle's bubble is up";
    for (int i = 0; i < 40; ++i) step(false);  // popped in
    engine::Camera* cam = engine::Camera::main(*engine);
    ASSERT_NE(cam, nullptr);
    const engine::Vec2 centre = cam->transform().position().xy();
    const engine::Vec2 screen = snapshot.screenSize;
    engine::RenderFrame frame;
    auto rectAt = [&](engine::Vec2 world) {
        b->placeAt(world);
        step(false);
        engine::buildRenderFrame(*engine, frame);
        return b->getComponent<engine::ui::RectTransform>()->screenRect();
    };
    // Near the middle it is centred on its point.
    const engine::ui::Rect middle = rectAt(centre);
    EXPECT_NEAR(middle.center().x, 0.5f * screen.x, 1.0f);
    EXPECT_NEAR(middle.center().y, 0.5f * screen.y, 1.0f);
    for (engine::Vec2 off : {engine::Vec2{8.0f, 0.0f}, engine::Vec2{-8.0f, 0.0f}, engine::Vec2{0.0f, 20.0f},
                             engine::Vec2{0.0f, -20.0f}, engine::Vec2{500.0f, 500.0f}, engine::Vec2{-500.0f, -500.0f}}) {
        const engine::ui::Rect r = rectAt(centre + off);
        EXPECT_TRUE(r.x >= 0.0f && r.y >= 0.0f && r.x + r.width <= screen.x && r.y + r.height <= screen.y)
            << "placed at " << off.x << "," << off.y << " from the view's centre: " << r.x << "," << r.y << " "
            << r.width << "x" << r.height;
    }
}

// The point the tutorial places things at, for a camera centre and a player position.
TEST(TutorialSpawnPoint, KeepsClearOfTheCentreAndOfThePlayer) {
    struct Case {
        const char* what;
        engine::Vec2 camera, player, expected;
    } cases[] = {
        // (c.x - 2, c.y) moved 5 further from 0 in y, then out to 7.5 from the centre.
        {"centre: pushed out to 7.5", {0, 0}, {30, 30}, {-2.0f * 7.5f / std::sqrt(29.0f), 5.0f * 7.5f / std::sqrt(29.0f)}},
        {"below the centre goes further down", {4, -6}, {30, 30}, {2, -11}},
        {"far out is kept", {10, 3}, {-30, -30}, {8, 8}},
        {"near the player is pushed away from it", {10, 3}, {8, 7}, {8, 10.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        engine::Engine e;
        GameOptions options;
        options.tutorialDone = true;
        bootGame(e, options);
        e.step(kFrame);
        e.find("Main Camera")->getComponent<CameraLogic>()->setEnabled(false);
        e.find("Main Camera")->transform().setPosition({c.camera.x, c.camera.y, -10.0f});
        e.find("Player")->getComponent<Player>()->setEnabled(false);
        e.find("Player")->transform().setPosition({c.player.x, c.player.y, 0.0f});
        const engine::Vec2 v = TutorialManager::getNextSpawnPoint();
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f);
        EXPECT_EQ(TutorialManager::lastSpawnPoint.x, v.x);
    }
}

}  // namespace
