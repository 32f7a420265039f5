/*
 * Drives an engine from a stored replay in place of live input. Booting sets the run's seed and
 * second-chance choice where RunRecorder looks for them, then starts the game; after that, each
 * call for a tick posts its commands and fills in the finger, focus and screen size. The caller
 * runs the engine between calls and can ask the scene's recorder whether the run has ended.
 */
#include "game/replay/ReplayPlayback.h"

#include "engine/core/Engine.h"
#include "game/replay/RunRecorder.h"
#include "game/scene/MyScene.h"
#include "game/services/CloudVariables.h"

ReplayPlayback::ReplayPlayback(Replay replay)
    : replay_(std::move(replay)), finger_(replay_.fingerByTick()),
      screen_{static_cast<float>(replay_.screenWidth), static_cast<float>(replay_.screenHeight)} {}

// The playback settings are static and outlive this object; left set, they would give later runs
// this replay's seed.
ReplayPlayback::~ReplayPlayback() { RunRecorder::playback.reset(); }

void ReplayPlayback::boot(engine::Engine& engine) {
    GameOptions options;
    const bool daily = replay_.mode == Replay::Mode::Daily;
    options.startClassicRun = !daily;
    options.startDailyRun = daily;
    options.tutorialDone = true;
    if (daily) options.dailySeed = static_cast<int>(replay_.seed);
    else options.classicSeed = static_cast<unsigned>(replay_.seed);
    // Set before bootGame so that a run started during boot already finds its seed here.
    RunRecorder::playback = RunRecorder::Playback{replay_.seed, replay_.extraLifeOffered};
    bootGame(engine, options);
    // The records start empty in memory; the run met the record it had then.
    CloudVariables::FarthestLeapDistance.set(replay_.farthestRecord);
}

bool ReplayPlayback::nextTick(engine::Engine& engine, engine::InputSnapshot& snapshot) {
    if (tick_ >= replay_.ticks) return false;
    // Takes all events of this tick and stops at the first later one, so it relies on tick order:
    // with events at 5, 5 and 9, tick 5 gets two and ticks 6 to 8 none.
    while (nextEvent_ < replay_.events.size() && replay_.events[nextEvent_].tick == tick_) {
        const Replay::Event& e = replay_.events[nextEvent_++];
        switch (e.kind) {
        case Replay::EventKind::Command: RunCommands::post(engine, e.command); break;
        case Replay::EventKind::FocusLost: focused_ = false; break;
        case Replay::EventKind::FocusGained: focused_ = true; break;
        case Replay::EventKind::ScreenResized: screen_ = {static_cast<float>(e.width), static_cast<float>(e.height)}; break;
        }
    }
    snapshot.screenSize = screen_;
    snapshot.touches.clear();
    if (finger_[tick_]) {
        engine::TouchPoint t;
        t.id = kFingerId;
        // The touch is put at the screen's centre, (270, 480) on 540 by 960, since a replay stores
        // whether the finger is down but not where.
        t.position = snapshot.screenSize * 0.5f;
        t.gameOnly = true;
        snapshot.touches.push_back(t);
    }
    snapshot.hasFocus = focused_;
    ++tick_;
    return true;
}

bool ReplayPlayback::runOver(engine::Engine& engine) {
    RunRecorder* r = RunRecorder::of(engine);
    // A scene without a recorder counts as not over.
    return r != nullptr && r->done();
}
