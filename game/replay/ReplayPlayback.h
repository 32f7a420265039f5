#pragma once

// Plays a replay's run in a fresh engine: boots it the way the recorded run began (mode, seed, the record
// a classic run measures itself against, the second chance as it was offered) and gives it, tick by tick,
// the recorded finger on the game, the focus and the player's commands. The headless simulator, the
// server's verification and the window's replay player all play replays through it.

#include <cstdint>

#include "engine/input/InputSnapshot.h"
#include "game/replay/Replay.h"

namespace engine {
class Engine;
}

class ReplayPlayback {
public:
    // The id of the finger a replay puts on the game (on the game only, never on the interface).
    static constexpr std::int64_t kFingerId = -4;

    explicit ReplayPlayback(Replay replay);
    ~ReplayPlayback();
    ReplayPlayback(const ReplayPlayback&) = delete;
    ReplayPlayback& operator=(const ReplayPlayback&) = delete;

    // Boots the engine into the replay's run, its preferences and records in memory.
    void boot(engine::Engine& engine);
    // Fills the snapshot for the next tick (finger, focus) and sends that tick's commands, which take
    // effect at its start. False, leaving the snapshot alone, once every tick has been given.
    bool nextTick(engine::Engine& engine, engine::InputSnapshot& snapshot);
    std::uint32_t ticksGiven() const { return tick_; }
    const Replay& replay() const { return replay_; }
    // The run has ended (its final death or a quit), as the scene's recorder saw it.
    static bool runOver(engine::Engine& engine);

private:
    Replay replay_;
    std::vector<bool> finger_;
    std::uint32_t tick_ = 0;
    std::size_t nextEvent_ = 0;
    bool focused_ = true;
    engine::Vec2 screen_{};
};
