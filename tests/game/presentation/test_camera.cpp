// The classic camera as a run drives it: its resting size by screen and height, where it stands, its
// shake, and the narrowing after a final death.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/components/Rendering.h"
#include "game/presentation/CameraLogic.h"
#include "game/ui/MainMenuLogic.h"
#include "tests/support/GameFixture.h"

namespace {

using namespace GameEventType;

class ClassicCamera : public GameFixture {
protected:
    void bootOn(engine::Vec2 screen) {
        boot(false);
        snapshot.screenSize = screen;
        MainMenuLogic::gameHasRestarted = true;  // a run on this screen
        engine->loadScene("MyScene");
        step(1.0f / 60);
        clearField();
    }
    engine::GameObject& cam() { return *engine->find("Main Camera"); }
    CameraLogic& logic() { return *cam().getComponent<CameraLogic>(); }
    float size() { return cam().getComponent<engine::Camera>()->orthographicSize; }
    // A frame with the ball held at a point of the plane.
    void frameWithBallAt(engine::Vec2 at, float height, float dt = 1.0f / 60) {
        Player& p = player();
        p.pausePlayerMovement = true;
        p.jumpModifier = height;
        p.jumpVel = 0.0f;
        p.transform().setPosition({at.x, at.y, 0.0f});
        step(dt);
    }
    // Frames until the opening zoom from far out has settled.
    void settle(engine::Vec2 at, float height) {
        for (int i = 0; i < 1200 && logic().initialZoomIn; ++i) frameWithBallAt(at, height);
        ASSERT_FALSE(logic().initialZoomIn);
        frameWithBallAt(at, height);
    }
};

TEST_F(ClassicCamera, TheClassicViewRestsAtTheScreensSizePlusAShareOfTheHeightUpToItsCap) {
    struct Case {
        engine::Vec2 screen;
        float height, size;
    };
    const Case cases[] = {
        {{1080, 2160}, 0.0f, 13.0f},  {{1080, 2160}, 10.0f, 13.0f + 2 * 3.4f}, {{1080, 2160}, 60.0f, 13.0f + 2 * 18.0f},
        {{1920, 1080}, 0.0f, 6.5f},   {{1920, 1080}, 10.0f, 6.5f + 3.4f},      {{1920, 1080}, 30.0f, 6.5f + 9.0f},
        {{1000, 1000}, 20.0f, 6.5f + 6.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " height " << c.height);
        bootOn(c.screen);
        const float d = 2.25f + c.height;
        settle({0.0f, d}, c.height);
        EXPECT_NEAR(size(), c.size, 1e-3f);
        EXPECT_NEAR(logic().targetOrtho, c.size, 1e-3f);
    }
}

TEST_F(ClassicCamera, TheViewCentreLiesOnTheLineToThePlayerAndStaysAtTheCentreWithThePlayerThere) {
    bootOn({540, 960});
    for (float r : {0.0f, 4.0f, 15.0f, 60.0f}) {
        SCOPED_TRACE(testing::Message() << "player " << r << " from the centre");
        const engine::Vec2 at = engine::rotate({0.0f, r}, -35.0f);
        frameWithBallAt(at, std::max(0.0f, r - 2.25f));
        const engine::Vec3 c = cam().transform().position();
        const float along = 0.4f * r + std::sqrt(0.36f * r * r + 100.0f) - 10.0f;
        const engine::Vec2 expected = r > 0.0f ? at * (along / r) : engine::Vec2{0.0f, 0.0f};
        EXPECT_NEAR(c.x, expected.x, 1e-3f);
        EXPECT_NEAR(c.y, expected.y, 1e-3f);
        EXPECT_FLOAT_EQ(c.z, -10.0f);
    }
}

TEST_F(ClassicCamera, AShakeDisplacesByAQuarterOfItsAmplitudeAndAShakeOfFourEndsAfter107Frames) {
    bootOn({540, 960});
    const engine::Vec2 at{0.0f, 10.0f};
    settle(at, 7.75f);
    const engine::Vec3 rest = cam().transform().position();
    logic().shakeCamera(4.0f, 0.925f, false);
    int frames = 0;
    float amplitude = 4.0f, largest = 0.0f;
    while (logic().mShake > 0.0f && frames < 1000) {
        frameWithBallAt(at, 7.75f);
        ++frames;
        const engine::Vec3 off = cam().transform().position() - rest;
        EXPECT_LE(std::max({std::fabs(off.x), std::fabs(off.y), std::fabs(off.z)}), amplitude / 4 + 1e-4f) << frames;
        largest = std::max(largest, std::fabs(off.x));
        amplitude *= 0.925f;
    }
    EXPECT_EQ(frames, 107);
    EXPECT_GT(largest, 0.5f) << "it does shake";
    frameWithBallAt(at, 7.75f);
    EXPECT_NEAR((cam().transform().position() - rest).length(), 0.0f, 1e-4f) << "the displacements never add up";

    // Scaled by frame time, the same shake lasts as long at 30 frames per second: half the frames.
    logic().shakeCamera(4.0f, 0.925f, true);
    frames = 0;
    while (logic().mShake > 0.0f && frames < 1000) {
        frameWithBallAt(at, 7.75f, 1.0f / 30);
        ++frames;
    }
    EXPECT_EQ(frames, 54);
}

TEST_F(ClassicCamera, AFinalDeathShakesAndNarrowsTheViewButADeclinedOfferDoesNotStartItAgain) {
    bootOn({540, 960});
    const engine::Vec2 at{0.0f, 10.0f};
    settle(at, 7.75f);
    const float resting = size();
    // The offer is shown: the death's shake and the narrowing start.
    triggerEvent(PlayerDiedEvent{true, false});
    EXPECT_FLOAT_EQ(logic().mShake, 4.0f);
    ASSERT_TRUE(logic().zoomOut);
    int frames = 0;
    while (logic().zoomVel > 0.0f && frames < 1000) {
        frameWithBallAt(at, 7.75f);
        ++frames;
    }
    EXPECT_NEAR(frames / 60.0f, 2.3f, 0.05f) << "the narrowing decelerates to a stop in about 2.3 s";
    const float narrowed = size();
    EXPECT_LT(narrowed, resting - 2.0f);
    ASSERT_FLOAT_EQ(logic().mShake, 0.0f);
    // Declining ends the run with a second death event: no new shake, the view stays where it came to rest.
    triggerEvent(PlayerDiedEvent{false, true});
    EXPECT_FLOAT_EQ(logic().mShake, 0.0f);
    for (int i = 0; i < 30; ++i) frameWithBallAt(at, 7.75f);
    EXPECT_FLOAT_EQ(size(), narrowed);

    // An extra life instead: the shake stops and the view jumps back to its resting size at once.
    triggerEvent(PlayerDiedEvent{true, false});
    for (int i = 0; i < 10; ++i) frameWithBallAt(at, 7.75f);
    triggerEvent(EarnedExtraLife{});
    EXPECT_FLOAT_EQ(logic().mShake, 0.0f);
    EXPECT_FALSE(logic().zoomOut);
    frameWithBallAt(at, 7.75f);
    EXPECT_NEAR(size(), resting, 1e-3f);
}

}  // namespace
