#include "ReplayCommands.h"

#include <cstdio>
#include <iostream>

#include <nlohmann/json.hpp>

#include "SimRun.h"
#include "SimServices.h"
#include "engine/core/Engine.h"
#include "engine/io/AtomicFile.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayPlayback.h"

namespace {

// The replay in the file, or nullopt with why not.
std::optional<Replay> readReplay(const std::string& file, std::string& reason) {
    engine::io::ReadResult r = engine::io::readFile(file, Replay::kMaxBytes);
    if (!r.ok) {
        reason = r.tooLarge ? "the file is larger than the " + std::to_string(Replay::kMaxBytes) + " bytes a replay may have"
                            : "cannot read " + file + ": " + r.error;
        return std::nullopt;
    }
    ReplayError error = ReplayError::None;
    return decodeReplay(r.contents, error, reason);
}

SimRunResult play(const Replay& replay, double cpuSeconds, bool timing) {
    engine::Engine engine;
    ReplayPlayback playback(replay);
    playback.boot(engine);
    SimRunOptions options;
    // No more ticks than the replay holds: a run that has not ended by its last one does not end.
    options.maxTicks = static_cast<long long>(replay.ticks);
    options.daily = replay.mode == Replay::Mode::Daily;
    options.seed = replay.seed;
    options.timing = timing;
    options.cpuSeconds = cpuSeconds;
    SimRunResult result = runSimulation(engine, options, [&](engine::Engine& e, engine::InputSnapshot& s, long long) {
        return playback.nextTick(e, s);
    });
    // As a run of the simulator reports them (a replay plays on the records in memory).
    result.report["records"] = recordsJson();
    result.report["achievements"] = localAchievementsThisRun();
    return result;
}

}  // namespace

int replayCommand(const std::string& file, bool json, bool timing) {
    std::string reason;
    std::optional<Replay> replay = readReplay(file, reason);
    if (!replay) {
        std::fprintf(stderr, "hoplark-sim replay: %s\n", reason.c_str());
        return 2;
    }
    if (replay->buildId != replayBuildId())
        std::fprintf(stderr, "hoplark-sim replay: recorded by build %s, played by %s: it may play differently\n",
                     replay->buildId.c_str(), replayBuildId().c_str());
    SimRunResult result = play(*replay, 0.0, timing);
    if (result.runOver && result.endDigest != replay->endDigest)
        std::fprintf(stderr, "hoplark-sim replay: the re-run does not end as the recorded run did\n");
    std::cout << (json ? result.report.dump() : result.report.dump(2)) << "\n";
    return 0;
}

int verifyCommand(const VerifyRequest& request) {
    nlohmann::json out = {{"verified", false}, {"reason", ""},       {"score", nullptr}, {"seed", nullptr},
                          {"mode", nullptr},   {"gameSeconds", nullptr}, {"ticks", nullptr}};
    const auto finish = [&](int code, const std::string& reason) {
        out["verified"] = code == 0;
        out["reason"] = code == 0 ? "" : reason;
        if (request.json) std::cout << out.dump() << "\n";
        else if (code == 0) std::printf("verified: score %lld\n", request.expectScore);
        else std::printf("not verified: %s\n", reason.c_str());
        return code;
    };
    std::string reason;
    std::optional<Replay> replay = readReplay(request.file, reason);
    if (!replay) return finish(2, reason);
    out["seed"] = replay->seed;
    out["mode"] = replay->mode == Replay::Mode::Daily ? "daily" : "classic";
    const std::uint32_t played = replay->playedTicks();
    out["ticks"] = played;
    out["gameSeconds"] = static_cast<double>(played) / 60.0;
    if (replay->buildId != replayBuildId())
        return finish(1, "the replay was recorded by build " + replay->buildId + ", not by this one (" + replayBuildId() +
                             "): it cannot be checked here");
    if (request.expectSeed && *request.expectSeed != replay->seed)
        return finish(1, "the replay plays seed " + std::to_string(replay->seed) + ", not the expected " +
                             std::to_string(*request.expectSeed));
    SimRunResult result = play(*replay, request.cpuSeconds, false);
    out["score"] = result.score;
    if (result.cpuExceeded)
        return finish(1, "stopped after " + std::to_string(request.cpuSeconds) + " s of CPU time, at tick " +
                             std::to_string(result.ticks) + " of " + std::to_string(replay->ticks));
    if (!result.runOver)
        return finish(1, "the run does not end within the replay's " + std::to_string(replay->ticks) + " ticks");
    if (result.ticks != static_cast<long long>(replay->ticks))
        return finish(1, "the run ends at tick " + std::to_string(result.ticks) + ", not at the replay's last tick " +
                             std::to_string(replay->ticks));
    if (result.score != request.expectScore)
        return finish(1, "the replay scores " + std::to_string(result.score) + ", not the claimed " +
                             std::to_string(request.expectScore));
    if (result.endDigest != replay->endDigest)
        return finish(1, "the re-run does not end as the recorded run did: its inputs or its build were changed");
    return finish(0, "");
}
