// Trigger physics at game scale: 300 moving colliders (circles, boxes, polygons) in a portrait arena, a
// third of them teleported every step the way game code syncs objects it moves itself. Measured: one
// step (integrate + contact update). Baseline in the same run: the same scene with the same motion, but
// the pairs found by testing every pair. The ratio is printed at the end.
#include "engine/physics/World.h"

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace engine;
using namespace engine::physics;

constexpr float kDt = 0.02f;
constexpr Vec2 kArena{6.0f, 10.0f}; // half extents, a little larger than the portrait view

struct Scene {
    World world;
    std::vector<BodyId> bodies;
    std::vector<ColliderId> colliders;
    int frame = 0;
};

void build(Scene& s, int count) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> x(-kArena.x, kArena.x), y(-kArena.y, kArena.y), speed(-3.0f, 3.0f),
        size(0.15f, 0.45f);
    for (int i = 0; i < count; ++i) {
        BodyDef def;
        def.type = i % 3 == 0 ? BodyType::Kinematic : BodyType::Dynamic;
        def.position = {x(rng), y(rng)};
        def.linearVelocity = {speed(rng), speed(rng)};
        def.angularVelocity = speed(rng) * 40.0f;
        BodyId b = s.world.createBody(def);
        ColliderDef shape;
        switch (i % 3) {
        case 0:
            shape = ColliderDef::circle(size(rng));
            break;
        case 1:
            shape = ColliderDef::box({size(rng), size(rng)}, {}, speed(rng) * 10.0f);
            break;
        default: {
            float r = size(rng);
            std::vector<Vec2> hexagon;
            for (int k = 0; k < 6; ++k)
                hexagon.push_back(rotate({r, 0}, 60.0f * static_cast<float>(k)));
            shape = ColliderDef::polygon(hexagon);
        }
        }
        s.bodies.push_back(b);
        s.colliders.push_back(s.world.createCollider(b, shape));
    }
}

// Game-side motion: every third body is moved directly; the rest bounce off the arena walls.
void moveObjects(Scene& s) {
    ++s.frame;
    for (size_t i = 0; i < s.bodies.size(); ++i) {
        BodyId b = s.bodies[i];
        Vec2 p = s.world.position(b);
        if (i % 3 == 2) {
            float phase = 0.05f * static_cast<float>(s.frame) + static_cast<float>(i);
            s.world.setTransform(b, {p.x, p.y + 0.02f * std::sin(phase)}, s.world.angle(b) + 1.0f);
            continue;
        }
        Vec2 v = s.world.velocity(b);
        if ((p.x > kArena.x && v.x > 0) || (p.x < -kArena.x && v.x < 0)) v.x = -v.x;
        if ((p.y > kArena.y && v.y > 0) || (p.y < -kArena.y && v.y < 0)) v.y = -v.y;
        s.world.setVelocity(b, v);
    }
}

void BM_PhysicsStep300(benchmark::State& state) {
    Scene s;
    build(s, 300);
    size_t pairs = 0;
    for (auto _ : state) {
        moveObjects(s);
        s.world.step(kDt);
        pairs = s.world.beginEvents().size() + s.world.stayEvents().size();
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_PhysicsStep300);

// Same motion and placement; every pair on different bodies goes to bounds + exact test.
void BM_BruteForceAllPairs300(benchmark::State& state) {
    Scene s;
    build(s, 300);
    std::vector<WorldShape> shapes(s.colliders.size());
    std::vector<std::pair<uint32_t, uint32_t>> found;
    for (auto _ : state) {
        moveObjects(s);
        s.world.step(kDt); // integration and the world's own update are subtracted below
        for (size_t i = 0; i < shapes.size(); ++i)
            shapes[i] = s.world.worldShape(s.colliders[i]);
        found.clear();
        for (size_t i = 0; i < shapes.size(); ++i) {
            for (size_t j = i + 1; j < shapes.size(); ++j) {
                if (shapes[i].bounds.overlaps(shapes[j].bounds) && overlaps(shapes[i], shapes[j]))
                    found.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
            }
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["pairs"] = static_cast<double>(found.size());
}
BENCHMARK(BM_BruteForceAllPairs300);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            perIteration_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        double step = perIteration_["BM_PhysicsStep300"];
        double brute = perIteration_["BM_BruteForceAllPairs300"];
        if (step > 0 && brute > 0) {
            // The brute-force loop runs a full world step too; what it adds is the all-pairs search.
            std::printf("\nstep with broad phase: %.1f us; brute-force all pairs on top of a step: %.1f us\n",
                        step / 1000.0, (brute - step) / 1000.0);
            std::printf("all-pairs search / complete step = %.2f\n", (brute - step) / step);
        }
    }

  private:
    std::map<std::string, double> perIteration_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
