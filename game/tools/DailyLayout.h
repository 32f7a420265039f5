#pragma once

#include <set>
#include <string>

// The daily generator alone, without a scene or a clock: a fresh daily run's start for a cached seed, then
// whole spawn steps (one regular spawn, one bottom orb) until at least `count` records were handed out.
// Every empty-space test answers "empty" and every obstacle take "free", except the 1-based ones listed.
struct DailyLayoutOptions {
    long long seed = 0;        // negative: today's date seed (UTC)
    long long count = 0;       // records to list
    int colors = 0;            // background palette length; 0: no colour manager
    bool trace = false;        // list every draw
    std::set<long long> occupied;    // empty-space tests answered "occupied"
    std::set<long long> noObstacle;  // obstacle takes answered "none free"
};

// The layout as the text of one JSON object: seed, firstOutputs, colorIndex, probs, records, state (and
// draws). Throws std::invalid_argument for a seed beyond 32 bits.
std::string dailyLayout(const DailyLayoutOptions& options);
