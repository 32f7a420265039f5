// The heaviest moments of the power-ups, one headless frame each, against a frame of the same field with no
// power-up running (the baseline, measured in the same run):
//   - a black hole pulling a full screen of black obstacles at its small physics step;
//   - the frame of an explosion pickup: the damaging explosion and its ring of 16 spikes;
// and the classic game with power-ups played by the bot, as simulated seconds per wall second.
// Each frame is reported as microseconds, its share of a 60 fps frame, and its ratio to the baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/core/Player.h"
#include "game/core/TimeControl.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/obstacles/PoolManager.h"
#include "game/pickups/BlackHole.h"
#include "game/pickups/ExplosionPowerup.h"
#include "game/pickups/PickupManager.h"
#include "game/scene/MyScene.h"
#include "game/services/DeviceRating.h"
#include "game/tools/BotPlayer.h"

namespace {

constexpr float kFrame = 1.0f / 60;
double g_baselineNs = 0.0, g_blackHoleNs = 0.0, g_explosionNs = 0.0;

struct Game {
    engine::Engine engine;
    engine::InputSnapshot input;
    explicit Game(unsigned seed) {
        static FixedDeviceRating rating(3.0f);
        DeviceRating::install(&rating);
        engine::log::setConsoleEnabled(false);
        GameOptions options;
        options.startClassicRun = true;
        options.classicSeed = seed;
        options.tutorialDone = true;
        bootGame(engine, options);
        input.screenSize = {540.0f, 960.0f};
        engine.step(kFrame, input);
    }
    Player& player() { return *engine.find("Player")->getComponent<Player>(); }
    void step() {
        Player& p = player();
        if (p.jumpModifier < 10.0f) p.jumpModifier = 10.0f;
        engine.step(kFrame, input);
    }
    // The spawners stop; the field becomes the given number of grown black circles all over the view
    // around the ball.
    void fillScreen(int count) {
        engine.find("Main")->getComponent<ObstacleManager>()->setEnabled(false);
        engine.find("Main")->getComponent<PickupManager>()->setEnabled(false);
        for (engine::GameObject* o : PoolManager::obstaclePool->all()) o->setActive(false);
        for (engine::GameObject* o : PoolManager::pickupPool->all()) o->setActive(false);
        engine::Vec2 ball = player().transform().position().xy();
        for (int i = 0; i < count; ++i) {
            engine::GameObject* o = PoolManager::obstaclePool->tryGetNextObject({}, 0.0f, true);
            if (o == nullptr) break;
            float a = static_cast<float>(i) * 137.5f, r = 3.0f + 20.0f * std::sqrt(static_cast<float>(i) / count);
            engine::Vec2 at = ball + engine::rotate({0.0f, r}, a);
            SpawnParam p;
            p.type = SpawnParam::ObstacleType::CIRCLE;
            p.superBlack = true;
            p.pos = {at.x, at.y, 0.0f};
            p.spawnAngle = std::atan2(at.x, at.y) * engine::kRadToDeg;
            p.distance = at.length() / 2.25f;
            p.scale = {1.0f, 1.0f, 1.0f};
            Obstacle& ob = *o->getComponent<Obstacle>();
            ob.spawn(p);
            ob.tempScale = ob.actualScale = 1.0f;
        }
        for (int i = 0; i < 3; ++i) step();
    }
};

constexpr int kFullScreen = 120;

void report(benchmark::State& state, double ns) {
    state.counters["frame_us"] = ns / 1000.0;
    state.counters["share_of_60fps_frame_%"] = ns / (1e9 / 60.0) * 100.0;
    if (g_baselineNs > 0.0) state.counters["x_baseline"] = ns / g_baselineNs;
}

template <typename Setup>
double timeFrames(benchmark::State& state, Game& g, Setup&& setup) {
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        setup();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        g.step();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    return total / static_cast<double>(state.iterations());
}

void BM_FullScreenFrame_Baseline(benchmark::State& state) {
    Game g(3);
    g.fillScreen(kFullScreen);
    g_baselineNs = timeFrames(state, g, [] {});
    report(state, g_baselineNs);
}

void BM_BlackHolePullingAFullScreen(benchmark::State& state) {
    Game g(3);
    BlackHole* hole = &g.player().gameObject().addComponent<BlackHole>();
    int frames = 0;
    g_blackHoleNs = timeFrames(state, g, [&] {
        // A new field and a new hole every few frames, so every timed frame pulls a full screen.
        if (frames++ % 8 == 0) {
            hole->RemoveEffect();
            g.fillScreen(kFullScreen);
            hole->ApplyEffect();
        }
    });
    report(state, g_blackHoleNs);
    state.counters["fixed_step_ms"] = static_cast<double>(g.engine.time().fixedDeltaTime) * 1000.0;
}

void BM_ExplosionSpikeBurst(benchmark::State& state) {
    Game g(3);
    g.fillScreen(kFullScreen);
    auto* fx = &g.player().gameObject().addComponent<ExplosionPowerup>();
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        for (engine::GameObject* o : PoolManager::spikePool->all()) o->setActive(false);
        g.fillScreen(kFullScreen);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        fx->ApplyEffect();
        g.step();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    g_explosionNs = total / static_cast<double>(state.iterations());
    report(state, g_explosionNs);
}

// The classic game as the simulator plays it: the bot on the finger, power-ups on, until the run ends.
void BM_ClassicRunWithBot(benchmark::State& state) {
    const unsigned seed = static_cast<unsigned>(state.range(0));
    double simSeconds = 0.0, wallSeconds = 0.0;
    int collected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<Game>(seed);
        bool over = false;
        Player::Died.attach([&] { over = true; });
        BotPlayer bot;
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        long long frames = 0;
        while (!over && frames < 600 * 60) {
            g->input.touches.clear();
            if (bot.decide(g->engine)) g->input.touches.push_back({0, {270.0f, 480.0f}});
            g->engine.step(kFrame, g->input);
            ++frames;
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        simSeconds += static_cast<double>(frames) * kFrame;
        state.PauseTiming();
        for (int n : g->engine.find("Main")->getComponent<PickupManager>()->collected) collected += n;
        g.reset();
        state.ResumeTiming();
    }
    state.counters["sim_seconds"] = simSeconds / static_cast<double>(state.iterations());
    state.counters["speedup"] = wallSeconds > 0.0 ? simSeconds / wallSeconds : 0.0;
    state.counters["pickups"] = static_cast<double>(collected) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_FullScreenFrame_Baseline)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_BlackHolePullingAFullScreen)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_ExplosionSpikeBurst)->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_ClassicRunWithBot)->Arg(1)->Arg(2)->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
