#pragma once

#include "engine/input/InputSnapshot.h"
#include "game/tools/BotPlayer.h"

namespace engine {
class Engine;
}

// The demo of `hoplark --autoplay`: the built-in bot plays classic runs one after another until the player
// takes over, answering the second-chance offer by turns. The demo's game lives in memory only, so its
// scores, play time and unlocks never become the player's; after a run the game-over screen shows a moment and the next run starts by itself. A key, a
// click or a touch leaves the demo (the caller then starts the player's own game).
class AutoplayDemo {
  public:
    // Boots a fresh engine into the demo: a classic run at once, preferences and records in memory.
    static void boot(engine::Engine& engine, unsigned seed = 0);

    // Replaces the player's input of this frame with the demo's (the bot's finger, on the game only; the
    // window's focus does not pause a demo). False when the player's input asks to leave the demo: a key
    // or a finger that went down since the last frame.
    bool drive(engine::Engine& engine, engine::InputSnapshot& snapshot);

    float restartAfter = 2.5f; // real seconds the fully shown game-over screen stays before the next run
    // The second-chance offer is answered too, taken and declined by turns (else the demo would wait at it).
    int offersTaken = 0, offersDeclined = 0;
    int runsOver = 0;  // runs that reached the game-over screen and were restarted
    bool botPlays = true;      // off: no finger at all (the run ends on the ring)

  private:
    bool leaving(const engine::InputSnapshot& player);
    void restartWhenOver(engine::Engine& engine);

    BotPlayer bot_;
    bool primed_ = false; // the player's previous input is known
    engine::InputSnapshot previous_;
    float gameOverShown_ = 0.0f;
};
