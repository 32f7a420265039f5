/*
 * Runs the game unattended by rewriting each frame's input. A frame first looks for a fresh press
 * by the player, which ends the demo, then restarts a finished run, answers a pending offer and
 * asks the bot whether to hold a finger down. The previous input and the game-over timer carry
 * over between frames, so one object must be driven every frame.
 */
#include "game/tools/AutoplayDemo.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/scene/MyScene.h"
#include "game/ui/GameOverMenuLogic.h"

#include <algorithm>

void AutoplayDemo::boot(engine::Engine& engine, unsigned seed) {
    GameOptions options; // no data folder: nothing of the demo reaches the player's files
    options.startClassicRun = true;
    options.classicSeed = seed;
    options.tutorialDone = true;  // the bot plays ordinary runs and leaves the tutorial to the player
    bootGame(engine, options);
}

bool AutoplayDemo::leaving(const engine::InputSnapshot& player) {
    bool pressed = false;
    // The first call just records the input, so a key already held when the demo starts does not
    // end it. A finger that moves keeps its id and is no new press.
    if (primed_) {
        for (int k = 0; k < static_cast<int>(engine::Key::Count); ++k)
            pressed = pressed || (player.keys[k] && !previous_.keys[k]);
        for (const engine::TouchPoint& t : player.touches)
            pressed = pressed || std::none_of(previous_.touches.begin(), previous_.touches.end(),
                                              [&](const engine::TouchPoint& p) { return p.id == t.id; });
    }
    previous_.touches.assign(player.touches.begin(), player.touches.end());
    std::copy(std::begin(player.keys), std::end(player.keys), std::begin(previous_.keys));
    primed_ = true;
    return pressed;
}

void AutoplayDemo::restartWhenOver(engine::Engine& engine) {
    engine::GameObject* holder = engine.find("GameOverMenu");
    GameOverMenuLogic* screen = holder != nullptr ? holder->getComponent<GameOverMenuLogic>() : nullptr;
    if (screen == nullptr || !screen->shown() || screen->opacity() < 1.0f) {
        gameOverShown_ = 0.0f;
        return;
    }
    // Unscaled time keeps the count running even if game time is slowed or stopped.
    gameOverShown_ += engine.time().unscaledDeltaTime;
    if (gameOverShown_ >= restartAfter) {
        gameOverShown_ = 0.0f;
        ++runsOver;
        engine::log::debug("Demo", "run {} is over ({} offers taken, {} declined); the next one starts", runsOver,
                           offersTaken, offersDeclined);
        screen->RestartClicked();
    }
}

bool AutoplayDemo::drive(engine::Engine& engine, engine::InputSnapshot& snapshot) {
    // Has to read the snapshot before it is overwritten below; on false it is handed back
    // unchanged.
    if (leaving(snapshot)) return false;
    restartWhenOver(engine);
    // Starts with taking: 0 and 0 takes, 1 and 0 declines, 1 and 1 takes again. The counts move
    // only when a button was really clicked.
    const bool take = offersTaken <= offersDeclined;
    if (BotPlayer::answerOffer(engine, take)) ++(take ? offersTaken : offersDeclined);
    const bool finger = botPlays && bot_.decide(engine);
    snapshot.touches.clear();
    if (finger) snapshot.touches.push_back({0, snapshot.screenSize * 0.5f, true});
    for (bool& k : snapshot.keys)
        k = false;
    snapshot.hasFocus = true;
    return true;
}
