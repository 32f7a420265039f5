#pragma once

// hoplark-sim's replay and verify commands.

#include <optional>
#include <string>

struct VerifyRequest {
    std::string file;
    long long expectScore = 0;
    std::optional<long long> expectSeed;
    double cpuSeconds = 0.0;  // 0: no cap
    bool json = false;
};

// Re-runs a replay headless and prints the run's report, as the run it was recorded from printed it.
// Exit 0, or 2 for a file that cannot be read as a replay.
int replayCommand(const std::string& file, bool json, bool timing);
// Exit 0 when the replay gives the expected score (and seed), 1 when it does not, 2 for usage errors and
// unreadable, damaged, truncated or foreign files; with json, one JSON object on stdout whatever the exit.
int verifyCommand(const VerifyRequest& request);
