// The daily tournament's hot paths: the layout tool's 10,000 records (against the generator alone, the
// baseline), and daily runs played by the bot (against real time).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/core/Player.h"
#include "game/daily/DailyLevelGenerator.h"
#include "game/scene/MyScene.h"
#include "game/services/DeviceRating.h"
#include "game/tools/BotPlayer.h"
#include "game/tools/DailyLayout.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Accepts every spawn and builds nothing, so the timed work is the generator's own and no engine
// has to exist.
struct FreeField : DailyField {
    bool spawnedInEmptySpace(const SpawnParam&) override { return true; }
    bool spawnObstacle(const SpawnParam&) override { return true; }
    LineObject* createLineObject(const SpawnParam&) override { return nullptr; }
    void createBlackTriangleShooter(float, float, float) override {}
};

// Baseline: the generator making the records, nothing written.
void BM_DailyGenerator10k_Baseline(benchmark::State& state) {
    engine::log::setConsoleEnabled(false);
    for (auto _ : state) {
        FreeField field;
        DailyLevelGenerator gen(field);
        std::vector<DailyLevelGenerator::Record> records;
        // The loop tests the size only between steps, so a step that adds several records can pass
        // 10000. The 64 spare places absorb that without a reallocation inside the timing.
        records.reserve(10064);
        // The loop below ends only because the generator adds to this vector; nothing else here
        // fills it.
        gen.handedOut = &records;
        // Same seed as BM_DailyLayout10k, so that the two times can be set against each other.
        gen.begin(17202612, 0);
        while (records.size() < 10000) gen.spawnStep();
        benchmark::DoNotOptimize(records.data());
    }
}

// What `hoplark-sim daily-layout --count 10000` does, the JSON text included.
void BM_DailyLayout10k(benchmark::State& state) {
    engine::log::setConsoleEnabled(false);
    DailyLayoutOptions o;
    o.seed = 17202612;
    o.count = 10000;
    // Argument 0 runs without the trace and 1 with it, which gives two result rows.
    o.trace = state.range(0) != 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = dailyLayout(o);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// Daily runs of the simulator: the bot on the finger until the run ends (or 10 minutes).
void BM_DailyRunWithBot(benchmark::State& state) {
    // Static, because install is given its address and a local would be gone once this function
    // returns.
    static FixedDeviceRating rating(3.0f);
    DeviceRating::install(&rating);
    engine::log::setConsoleEnabled(false);
    double simSeconds = 0.0, wallSeconds = 0.0;
    int seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<engine::Engine>();
        GameOptions options;
        options.startDailyRun = true;
        options.dailySeed = seed++;
        bootGame(*e, options);
        engine::InputSnapshot input;
        input.screenSize = {540.0f, 960.0f};
        bool over = false;
        // The handler holds a reference to this iteration's flag, so it has to be detached before
        // the flag goes out of scope.
        CallbackList::Id id = Player::Died.attach([&] { over = true; });
        BotPlayer bot;
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        long long frames = 0;
        // 600 * 60 = 36000 frames of 1/60 s are the ten simulated minutes at which a surviving bot
        // is stopped.
        while (!over && frames < 600 * 60) {
            input.touches.clear();
            if (bot.decide(*e)) input.touches.push_back({0, {270.0f, 480.0f}});
            e->step(kFrame, input);
            ++frames;
        }
        // Timed separately from the benchmark's clock, around the frame loop alone. 36000 frames
        // (600 s) played in 2 s would give a speedup of 300.
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        simSeconds += static_cast<double>(frames) * kFrame;
        state.PauseTiming();
        Player::Died.detach(id);
        e.reset();
        state.ResumeTiming();
    }
    state.counters["sim_seconds"] = simSeconds;
    state.counters["speedup"] = wallSeconds > 0.0 ? simSeconds / wallSeconds : 0.0;
}

}  // namespace

BENCHMARK(BM_DailyGenerator10k_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyLayout10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The fixed count makes the runs use seeds 1 to 40 each time, so results stay comparable.
BENCHMARK(BM_DailyRunWithBot)->Unit(benchmark::kMillisecond)->Iterations(40);

BENCHMARK_MAIN();
