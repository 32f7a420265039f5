#pragma once

// Records the run being played as a Replay. One lives in the game scene; the main menu's run start calls
// runStarting() just before GameStartedEvent, which seeds the run and begins the recording (tutorial runs
// are not recorded). Every tick, after all per-frame work, it takes the finger on the game and the focus;
// the player's commands note themselves as they take effect (RunCommands); the run's end (its final death,
// or a quit) completes the replay and hands it to `finished`.
//
// A replay being played back (ReplayPlayback) sets `playback`: the run is then seeded from it and the
// second chance is offered exactly when the recorded run had it offered.

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "game/replay/Replay.h"

class Player;

class RunRecorder : public engine::Component {
public:
    // Process-wide ---------------------------------------------------------------------------------------
    // The seed of the next classic run (0: one from the system's random source). Used once.
    static inline unsigned nextClassicSeed = 0;
    // A session started with a seed draws the seeds of its later classic runs from this sequence (0: from the
    // system's random source), so a seeded session plays the same runs however often its scene reloads.
    static inline unsigned sessionSeed = 0;
    // Told every completed replay with the run's final score.
    static inline std::function<void(const Replay&, int score)> finished;
    // While a replay plays back: its starting state.
    struct Playback {
        std::int64_t seed = 0;
        bool extraLifeOffered = false;
    };
    static inline std::optional<Playback> playback;
    static void resetStatics();

    // A scene that starts a run is being built: seeds the classic random source for it, before anything of
    // the scene draws from it (a replay's build then draws the same).
    static void seedClassicRun();
    // The run starts now (its GameStartedEvent is about to be raised): begins recording.
    static void runStarting(engine::Engine& engine);
    // A player command took effect in the current tick.
    static void noteCommand(engine::Engine& engine, RunCommand command);
    // Whether the second chance is offered at this death, when a replay decides it (else nullopt).
    static std::optional<bool> replayOffersExtraLife();

    // A digest of the run's state now (see Replay::endDigest).
    static std::uint64_t digestOf(engine::Engine& engine);
    // The scene's recorder, if any.
    static RunRecorder* of(engine::Engine& engine);

    // The replay so far (complete once done()).
    const Replay& replay() const { return replay_; }
    // The replay so far with its finger packed, ticks up to the last one taken.
    Replay snapshot() const;
    bool recording() const { return recording_; }
    bool done() const { return done_; }
    // Ends the recording here (the run is over).
    void finish();

    void awake() override;
    void lateUpdate() override;

private:
    static inline unsigned classicSeed_ = 0;  // the seed of the classic run being played
    void begin();
    void takeTick();

    Replay replay_;
    std::vector<bool> finger_;
    bool recording_ = false;
    bool done_ = false;
    bool focused_ = true;
    engine::Vec2 screen_{};
    long long lastFrame_ = -1;
    Player* player_ = nullptr;
};

// The player's commands that change a run. The interface asks for them with post(): they take effect at
// the start of the next tick, in play and in a replay alike, so a replay gives them at the same point.
namespace RunCommands {
void post(engine::Engine& engine, RunCommand command);
// Performs it now, if it still applies (the dialog it belongs to is up).
void perform(engine::Engine& engine, RunCommand command);
}  // namespace RunCommands
