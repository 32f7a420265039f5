// One headless engine frame at game scale: 300 active objects, each moved by its own component every frame
// and carrying a trigger collider (circles, boxes, polygons), one kinematic body among them like the player.
// Baseline in the same run: the same 300 movements written straight into plain structs, the work a frame
// cannot avoid. Reported: the frame's cost, its share of a 60 fps frame, and the ratio to the baseline.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/components/Physics2D.h"
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/scene/MyScene.h"
#include "game/services/DeviceRating.h"

namespace {

// Circles the origin clockwise from the top: at angle 90 and radius 5 it stands at (5, 0), turned
// by -90 degrees. BM_BareMovement300 repeats this arithmetic, so a change here belongs there too.
struct Orbiter : engine::Component {
    float angle = 0.0f, radius = 5.0f, speed = 40.0f;
    void update() override {
        angle += speed * time().deltaTime;
        float r = angle * engine::kDegToRad;
        transform().setPosition({radius * std::sin(r), radius * std::cos(r), 0.0f});
        transform().setLocalRotation(-angle);
    }
};

void buildBusyScene(engine::Engine& e, int count) {
    for (int i = 0; i < count; ++i) {
        auto& o = e.createObject("obstacle");
        auto& orb = o.addComponent<Orbiter>();
        // Spreads the objects evenly round the circle, 1.2 degrees apart for 300. With radii of 3
        // to 27 and speeds of 20 to 50 degrees a second they keep passing one another, so the set
        // of overlapping colliders changes.
        orb.angle = static_cast<float>(i) * 360.0f / static_cast<float>(count);
        orb.radius = 3.0f + static_cast<float>(i % 25);
        orb.speed = 20.0f + static_cast<float>(i % 7) * 5.0f;
        switch (i % 3) {
        case 0: o.addComponent<engine::CircleCollider2D>().radius = 0.5f; break;
        case 1: o.addComponent<engine::BoxCollider2D>().size = {1.0f, 1.0f}; break;
        default:
            o.addComponent<engine::PolygonCollider2D>().points = {{-0.5f, -0.4f}, {0.5f, -0.4f}, {0.0f, 0.5f}};
            break;
        }
        if (i == 0) o.addComponent<engine::Rigidbody2D>();
        auto& sr = o.addComponent<engine::SpriteRenderer>();
        sr.sprite = 0;
    }
}

double g_frameNs = 0.0, g_baselineNs = 0.0;

void BM_EngineFrame300(benchmark::State& state) {
    engine::log::setConsoleEnabled(false);
    engine::Engine e;
    buildBusyScene(e, 300);
    // One step outside the timing, so that the work of the very first frame is not counted.
    e.step(1.0f / 60);
    for (auto _ : state) e.step(1.0f / 60);
    // Rate and invert together give seconds per iteration: 10000 frames in 2 s come to 0.0002,
    // which the console shows as 200u.
    state.counters["frame_us"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareMovement300(benchmark::State& state) {
    struct P {
        float angle, radius, speed, x, y, rot;
    };
    std::vector<P> ps(300);
    // Same start values as buildBusyScene; 1.2 is 360 / 300 and holds only for this count.
    for (int i = 0; i < 300; ++i)
        ps[static_cast<std::size_t>(i)] = {static_cast<float>(i) * 1.2f, 3.0f + static_cast<float>(i % 25),
                                           20.0f + static_cast<float>(i % 7) * 5.0f, 0, 0, 0};
    for (auto _ : state) {
        for (P& p : ps) {
            p.angle += p.speed * (1.0f / 60);
            float r = p.angle * engine::kDegToRad;
            p.x = p.radius * std::sin(r);
            p.y = p.radius * std::cos(r);
            p.rot = -p.angle;
        }
        // Without this the compiler could drop the loop's writes, since nothing reads them.
        benchmark::DoNotOptimize(ps.data());
    }
}

// The game's own scene: a classic run of the spine, simulated seconds per wall second.
void BM_GameSpineRealtimeFactor(benchmark::State& state) {
    engine::log::setConsoleEnabled(false);
    static FixedDeviceRating rating(3.0f);
    DeviceRating::install(&rating);
    engine::Engine e;
    GameOptions options;
    options.tutorialDone = true;
    bootGame(e, options);
    engine::InputSnapshot in;
    // The touch list is never cleared, so one finger stays down at the same point in every frame.
    in.touches.push_back({0, {270, 480}});
    long long frames = 0;
    for (auto _ : state) {
        e.step(1.0f / 60, in);
        ++frames;
    }
    // Simulated seconds divided by elapsed ones: 6000 frames are 100 s, and if they take 0.5 s the
    // counter reads 200.
    state.counters["sim_s_per_wall_s"] =
        benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_EngineFrame300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareMovement300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameSpineRealtimeFactor)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Notes the two times needed for the closing summary, then leaves the printing to the console
    // reporter.
    struct Collect : benchmark::ConsoleReporter {
        void ReportRuns(const std::vector<Run>& runs) override {
            for (const Run& r : runs) {
                // The adjusted time comes in the benchmark's own unit. Both benchmarks of interest
                // are registered in microseconds, so 250 becomes 250000 ns; any other unit is
                // taken as nanoseconds already.
                double ns = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0);
                // The match is on the full name, so renaming a benchmark or giving it an argument
                // leaves its time at 0. With repetitions the last one is kept.
                if (r.benchmark_name() == "BM_EngineFrame300") g_frameNs = ns;
                if (r.benchmark_name() == "BM_BareMovement300") g_baselineNs = ns;
            }
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A filter may have run only one of the two; the other time is then 0 and the summary, which
    // divides by the baseline, is left out. For example, 250000 ns against 10000 ns prints 250.0
    // us, 1.50% and 25.0x.
    if (g_frameNs > 0 && g_baselineNs > 0)
        std::printf("\nengine frame, 300 collider objects: %.1f us = %.2f%% of a 60 fps frame (target < 2%%); "
                    "%.1fx the bare movement baseline\n",
                    g_frameNs / 1e3, g_frameNs / 16666667.0 * 100.0, g_frameNs / g_baselineNs);
    benchmark::Shutdown();
    return 0;
}
