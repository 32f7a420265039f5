#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace engine {
class Engine;
}

// How one game process is set up: where its files are and how it starts.
struct GameOptions {
    std::filesystem::path dataDir;  // empty: keep everything in memory
    bool startClassicRun = false;   // the first load of "MyScene" starts a classic run at once (else: the menu)
    unsigned classicSeed = 0;       // 0: a seed from the clock
    bool startDailyRun = false;     // the first load starts a daily run at once (wins over startClassicRun)
    std::optional<int> dailySeed;   // the cached daily seed to play (else the tournament client's or the records')
    // Plays as one who has finished the tutorial, without storing it (the simulator, tests and demos that
    // play ordinary classic runs). Otherwise a player whose preferences do not say it is done gets it.
    bool tutorialDone = false;
    // Asks our consent service whether consent rules apply (once per install) and, where they do, asks the
    // player before anything leaves the machine (the desktop game; tests that check consent).
    bool consentCheck = false;
};

// Registers "MyScene" (the game scene, built in code), "PlayFabLeaderboardView" and the sprites.
void registerGameScenes(engine::Engine& engine);

// Prepares a fresh engine for the game: preferences and records under the data folder, static state of
// a fresh process, scenes registered; then loads "MyScene".
void bootGame(engine::Engine& engine, const GameOptions& options);
