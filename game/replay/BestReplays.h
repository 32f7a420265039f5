#pragma once

// The replays of the player's best runs, kept in a folder of the data folder: the best few of each mode,
// named by mode, score and time ("classic-000000123-20270102T221500Z.hlrp").

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "game/replay/Replay.h"

class BestReplays {
public:
    static constexpr std::size_t kKeptPerMode = 5;

    explicit BestReplays(std::filesystem::path folder, std::size_t keep = kKeptPerMode)
        : folder_(std::move(folder)), keep_(keep) {}

    // Keeps the run's replay if it is among the best of its mode, letting go of the one it pushes out.
    // Returns the file written (empty when the run is not kept, or the write failed, which is logged).
    std::filesystem::path offer(const Replay& replay, int score, const std::string& utcStamp);

    struct Kept {
        std::filesystem::path file;
        Replay::Mode mode;
        long long score;
    };
    // The kept replays of a mode, best first (files of other names are left alone).
    std::vector<Kept> list(Replay::Mode mode) const;

private:
    std::filesystem::path folder_;
    std::size_t keep_;
};

// Now as the stamp in kept replays' names ("20270102T221500Z").
std::string utcStampNow();
