/*
 * Puts a coin and a combo square on the empty field and follows their motion by calling or
 * stepping them directly. The coin is checked after each move, the square just before and just
 * after it vanishes.
 */
#include <gtest/gtest.h>

#include "game/pickups/Coin.h"
#include "game/pickups/ComboSquare.h"
#include "tests/game/pickups/PowerupFixture.h"

namespace {

using CoinsAndSquares = PowerupFixture;

TEST_F(CoinsAndSquares, ACoinMovesOutToSevenRingRadiiAndNeverLandsStraightUp) {
    engine::GameObject& o = engine->createObject("Coin");
    Coin& coin = o.addComponent<Coin>();
    int coins = 0;
    engine->bus().subscribe<GameEventType::CollectedCoin>([&](const auto&) { ++coins; });
    step(1.0f / 60);
    for (int i = 1; i <= 40; ++i) {
        coin.ChangeCoinPosition();
        // The distance begins at 2, so the first call gives 3 and the fifth reaches the cap of 7,
        // or 15.75 units at a ring radius of 2.25.
        EXPECT_EQ(coin.getDist(), std::min(2.0f + static_cast<float>(i), 7.0f));
        EXPECT_GE(coin.angle, 15.0f);
        EXPECT_LE(coin.angle, 345.0f);
        EXPECT_NEAR(o.transform().position().xy().length(), coin.getDist() * 2.25f, 1e-3f);
    }
    EXPECT_EQ(coins, 40);
}

TEST_F(CoinsAndSquares, AComboSquareShrinksAwayInAboutOneHundredSixtySevenStepsAndStaysGone) {
    engine::GameObject& o = engine->createObject("Square");
    ComboSquare& sq = o.addComponent<ComboSquare>();
    step(1.0f / 60);
    sq.reset();
    EXPECT_EQ(o.tag(), "ComboSquare");
    // After 166 steps the square is still on the field, and by step 169 it is parked at x = -100.
    // The further 100 steps would expose a square that came back.
    run(166 * 0.02f, 0.02f);
    EXPECT_GT(o.transform().position().y, 0.0f);
    run(3 * 0.02f, 0.02f);
    EXPECT_EQ(o.transform().position().x, -100.0f);
    run(2.0f, 0.02f);
    EXPECT_EQ(o.transform().position().x, -100.0f);
}

}  // namespace
