#pragma once

// hoplark --replay: a run's replay played in the window. It plays at normal speed with a small "replay"
// mark in a corner; Space or P pauses and resumes it, 1, 2 and 4 (or Right to step up, Left to step down)
// choose the speed, Escape leaves. The game under it gets the replay's input only, never the window's.

#include <memory>
#include <string>
#include <string_view>

#include "engine/input/InputSnapshot.h"
#include "engine/render/RenderFrame.h"
#include "game/replay/ReplayPlayback.h"

namespace engine {
class Engine;
}

class ReplayViewer {
public:
    // The viewer of the replay in these bytes, or nullptr with the reason in `error`.
    static std::unique_ptr<ReplayViewer> fromBytes(std::string_view bytes, std::string& error);

    const Replay& replay() const { return playback_.replay(); }
    // The screen the run was played on (the window is best opened at this size).
    engine::Vec2 screenSize() const;
    // Boots the engine into the replay's run.
    void boot(engine::Engine& engine) { playback_.boot(engine); }
    // Takes the viewer's keys from the window's input of this display frame; false once Escape leaves.
    bool handleKeys(const engine::InputSnapshot& window);
    // Game time owed for a display frame of this much real time: scaled by the speed, none while paused.
    double owedFor(double realSeconds) const { return paused_ ? 0.0 : realSeconds * speed_; }
    // The snapshot of the next tick: the replay's, and after its end no finger at all.
    void tickInput(engine::Engine& engine, engine::InputSnapshot& snapshot);
    // Draws the mark over a finished frame (screen pixels of the given size).
    void drawMark(engine::RenderFrame& frame, engine::Vec2 screen) const;
    // What the replay gave so far, as one JSON line: the score, the ticks played, whether the run ended, and
    // whether it ended as the recorded run did.
    std::string report(engine::Engine& engine) const;
    int speed() const { return speed_; }
    bool paused() const { return paused_; }

private:
    explicit ReplayViewer(Replay replay) : playback_(std::move(replay)) {}
    ReplayPlayback playback_;
    engine::InputSnapshot previous_;
    int speed_ = 1;
    bool paused_ = false;
    bool ended_ = false;
};
