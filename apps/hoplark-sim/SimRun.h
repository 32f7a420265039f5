#pragma once

// One simulated run: display frames of a chosen length, each running the game ticks of 1/60 s that fall due
// in it, with each tick's input from the caller; then the run's report as JSON.

#include <functional>

#include <nlohmann/json.hpp>

#include "engine/input/InputSnapshot.h"

namespace engine {
class Engine;
}

// Fills the snapshot for the given tick (0 = the first); false when there is no more input (the run stops).
using TickInput = std::function<bool(engine::Engine&, engine::InputSnapshot&, long long tick)>;

struct SimRunOptions {
    long long maxTicks = 3600;
    double displayDt = 1.0 / 60.0;  // seconds per display frame
    bool daily = false;
    long long seed = 1;           // reported as "seed"
    bool timing = false;          // add wallSeconds and speedup
    double cpuSeconds = 0.0;      // stop past this much CPU time (0: no cap)
};

struct SimRunResult {
    nlohmann::json report;
    long long ticks = 0;
    bool runOver = false;      // the run ended (final death or quit)
    bool cpuExceeded = false;  // stopped by the CPU cap
    int score = 0;
    std::uint64_t endDigest = 0;  // of the state the run ended in (RunRecorder::digestOf), when it ended
};

SimRunResult runSimulation(engine::Engine& engine, const SimRunOptions& options, const TickInput& input);
