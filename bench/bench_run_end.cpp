// The frames where a classic run ends: the death, the records saved (several times in the same frame), the
// game-over screen coming in. Each iteration plays a run to its end with no finger (the ball lands) and times
// the longest of its last frames, from the death to 3 s of the game-over screen:
//   - Baseline: records and preferences in memory, no disk at all;
//   - OnDisk: records and preferences in a data folder, as the game keeps them (written in the background);
//   - OnDiskWaited: the same, each frame also waiting until the disk has taken what it saved, as a game that
//     writes its files in the frame would.
// Reported: the longest frame in microseconds, its share of a 60 fps frame, and its ratio to the baseline.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/io/BackgroundWriter.h"
#include "engine/log/Log.h"
#include "game/core/Player.h"
#include "game/scene/MyScene.h"
#include "game/services/CloudVariables.h"
#include "game/services/DeviceRating.h"

namespace {

constexpr float kFrame = 1.0f / 60;
double g_baselineNs = 0.0;

enum class Disk { None, Background, Waited };

// Plays one run to its end; returns the longest frame from the death on, in nanoseconds.
double longestEndFrame(const std::filesystem::path& data, Disk disk) {
    static FixedDeviceRating rating(3.0f);
    DeviceRating::install(&rating);
    engine::log::setConsoleEnabled(false);
    auto engine = std::make_unique<engine::Engine>();
    GameOptions options;
    if (disk != Disk::None) options.dataDir = data;
    options.startClassicRun = true;
    options.classicSeed = 1;
    options.tutorialDone = true;
    bootGame(*engine, options);
    engine::InputSnapshot input;
    input.screenSize = {540.0f, 960.0f};
    engine->step(kFrame, input);
    engine::io::BackgroundWriter::shared().flush();
    Player* player = engine->find("Player")->getComponent<Player>();
    double longest = 0.0;
    int after = -1;
    for (int frame = 0; frame < 60 * 30 && after < 180; ++frame) {
        const auto t0 = std::chrono::steady_clock::now();
        engine->step(kFrame, input);
        if (disk == Disk::Waited) engine::io::BackgroundWriter::shared().flush();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        if (after < 0 && player->isDead()) after = 0;
        if (after >= 0) {
            longest = std::max(longest, ns);
            ++after;
        }
    }
    engine.reset();
    CloudVariables::detachAndReset();
    return longest;
}

void runEnds(benchmark::State& state, Disk disk) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("hoplark-bench-run-end-" + std::to_string(::getpid()));
    double total = 0.0;
    for (auto _ : state) {
        std::filesystem::remove_all(data);
        const double ns = longestEndFrame(data, disk);
        state.SetIterationTime(ns / 1e9);
        total += ns;
    }
    std::filesystem::remove_all(data);
    const double mean = total / static_cast<double>(state.iterations());
    if (disk == Disk::None) g_baselineNs = mean;
    state.counters["longest_frame_us"] = mean / 1000.0;
    state.counters["share_of_60fps_frame_%"] = mean / (1e9 / 60.0) * 100.0;
    if (g_baselineNs > 0.0) state.counters["x_baseline"] = mean / g_baselineNs;
}

void BM_RunEnd_Baseline(benchmark::State& state) { runEnds(state, Disk::None); }
void BM_RunEnd_OnDisk(benchmark::State& state) { runEnds(state, Disk::Background); }
void BM_RunEnd_OnDiskWaited(benchmark::State& state) { runEnds(state, Disk::Waited); }

}  // namespace

BENCHMARK(BM_RunEnd_Baseline)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_RunEnd_OnDisk)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_RunEnd_OnDiskWaited)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

BENCHMARK_MAIN();
