// Cost of our renderer against bare SDL_RenderGeometry calls carrying the same vertices.
//
// A busy scene (about 300 sprites of every primitive, trails and a few texts) is drawn once through the
// Renderer with recording on; the recorded batches and text copies are then replayed as bare SDL calls.
// Both sides clear, issue their calls and flush SDL's command queue, so the difference is exactly what the
// Renderer adds: mesh lookup, vertex transformation, strip building, text cache lookups and batching.
// The ratio ours / bare is printed at the end for every target (a software renderer on a surface always,
// and a real window when DISPLAY is set).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "engine/render/RenderFrame.h"
#include "engine/render/Sprite.h"
#include "platform/sdl/Renderer.h"

namespace {

using engine::Color;
using engine::Primitive;
using engine::ShapeLayer;
using engine::Vec2;
using platform::sdl::Renderer;

constexpr int kWidth = 540;
constexpr int kHeight = 960;

ShapeLayer shape(Primitive p, Color c, Vec2 size = {1, 1}, float param = 0.0f) {
    ShapeLayer l;
    l.primitive = p;
    l.color = c;
    l.size = size;
    l.param = param;
    return l;
}

engine::SpriteCatalogue makeCatalogue() {
    engine::SpriteCatalogue cat;
    auto add = [&](const char* name, std::vector<ShapeLayer> layers) {
        engine::Sprite s;
        s.name = name;
        s.layers = std::move(layers);
        cat.add(std::move(s));
    };
    ShapeLayer half = shape(Primitive::Circle, Color::hex(0xE04040));
    half.clip = engine::Clip::UpperHalf;
    ShapeLayer arc = shape(Primitive::Arc, Color::hex(0x40E0E0), {1, 1}, 0.7f);
    arc.angleStart = 30, arc.angleEnd = 250;
    ShapeLayer hexagon = shape(Primitive::Polygon, Color::hex(0x8080FF));
    for (int i = 0; i < 6; ++i) hexagon.vertices.push_back(engine::rotate({0.5f, 0}, 60.0f * static_cast<float>(i)));
    add("player", {shape(Primitive::Circle, Color::white()), shape(Primitive::Circle, Color::hex(0x202020), {0.3f, 0.3f})});
    add("obstacle", {shape(Primitive::Circle, Color::white()), half});
    add("ring", {shape(Primitive::Ring, Color::hex(0xF0F0F0), {1, 1}, 0.9f)});
    add("box", {shape(Primitive::RoundRect, Color::hex(0xF0C040), {1, 1}, 0.15f)});
    add("spike", {shape(Primitive::RoundTriangle, Color::hex(0xF06060), {1, 1}, 0.08f)});
    add("tube", {shape(Primitive::Capsule, Color::hex(0x60F060), {1, 0.35f})});
    add("star", {shape(Primitive::Star, Color::hex(0xFFE040), {1, 1}, 0.45f)});
    add("gauge", {arc});
    add("gem", {hexagon});
    return cat;
}

engine::RenderFrame makeScene(const engine::SpriteCatalogue& cat) {
    std::mt19937 rng(20240611u);
    std::uniform_real_distribution<float> x(-2.7f, 2.7f), y(-4.8f, 4.8f), size(0.15f, 0.9f), turn(0, 360),
        alpha(0.5f, 1.0f);
    engine::RenderFrame frame;
    frame.camera.background = Color::hex(0x1A1A2E);
    // The big ring the player orbits.
    engine::SpriteDraw ring;
    ring.sprite = cat.find("ring");
    ring.transform = engine::Affine2::trs({}, 0, {4.2f, 4.2f});
    frame.addSprite(ring, 0);
    for (int i = 0; i < 300; ++i) {
        engine::SpriteDraw d;
        d.sprite = static_cast<engine::SpriteId>(i % static_cast<int>(cat.size()));
        float s = size(rng);
        d.transform = engine::Affine2::trs({x(rng), y(rng)}, turn(rng), {s, s});
        d.tint = Color::white().withAlpha(alpha(rng));
        frame.addSprite(d, 1 + i % 3);
    }
    for (int t = 0; t < 8; ++t) {
        engine::StripDraw trail;
        float phase = static_cast<float>(t) * 0.8f;
        for (int k = 0; k < 40; ++k) {
            float a = phase + static_cast<float>(k) * 0.04f;
            float r = 2.1f + 0.1f * static_cast<float>(t);
            trail.points.push_back({r * std::cos(a), r * std::sin(a)});
            trail.widths.push_back(0.18f * static_cast<float>(k) / 40.0f);
            trail.colors.push_back(Color::hex(0x80C0FF, static_cast<float>(k) / 40.0f));
        }
        frame.addStrip(std::move(trail), 2);
    }
    const char* labels[] = {"SCORE 1234", "最高分 98", "Рекорд 77", "TAP TO JUMP"};
    for (int i = 0; i < 4; ++i) {
        engine::TextDraw text;
        text.text = labels[i];
        text.position = {270, 80.0f + 60.0f * static_cast<float>(i)};
        text.height = 40;
        frame.addText(text, 10, engine::Space::Screen);
    }
    frame.finish();
    return frame;
}

// One drawing target with a renderer of ours and the recorded calls of one draw of the scene.
struct Target {
    std::string name;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::vector<Renderer::Command> commands;

    ~Target() {
        renderer.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
        if (window) SDL_DestroyWindow(window);
    }
};

struct Scene {
    engine::SpriteCatalogue catalogue = makeCatalogue();
    engine::RenderFrame frame = makeScene(catalogue);
    std::vector<std::unique_ptr<Target>> targets;
};

Scene& scene() {
    static Scene s;
    return s;
}

void prepare(Target& t) {
    t.renderer = std::make_unique<Renderer>(t.sdl);
    t.renderer->setRecording(true);
    t.renderer->draw(scene().frame, scene().catalogue);
    t.commands = t.renderer->recorded();
    t.renderer->setRecording(false);
    SDL_RenderFlush(t.sdl);
}

void finish(Target* t);

void oursBenchmark(benchmark::State& state, Target* t) {
    for (auto _ : state) {
        t->renderer->draw(scene().frame, scene().catalogue);
        finish(t);
    }
    const Renderer::Stats& s = t->renderer->stats();
    state.counters["calls"] = s.geometryCalls;
    state.counters["vertices"] = s.vertices;
    state.counters["texts"] = s.textDraws;
}

void submitBare(Target* t) {
    SDL_SetRenderDrawColor(t->sdl, 0x1A, 0x1A, 0x2E, 255);
    SDL_RenderClear(t->sdl);
    SDL_SetRenderDrawBlendMode(t->sdl, SDL_BLENDMODE_BLEND);
    for (const Renderer::Command& c : t->commands) {
        if (!c.vertices.empty()) {
            SDL_RenderGeometry(t->sdl, nullptr, c.vertices.data(), static_cast<int>(c.vertices.size()),
                               c.indices.data(), static_cast<int>(c.indices.size()));
        } else {
            SDL_SetTextureAlphaMod(c.text.texture, c.text.alpha);
            SDL_RenderCopyExF(t->sdl, c.text.texture, nullptr, &c.text.dst, c.text.angle, &c.text.centre,
                              SDL_FLIP_NONE);
        }
    }
}

void finish(Target* t) {
    SDL_RenderFlush(t->sdl);
    if (t->window) SDL_RenderPresent(t->sdl);
}

// Ours and bare alternate within one loop, so that load from other processes and clock changes hit both
// alike. `submit` times only the calls (SDL queues them) and leaves the rasterization out: what our layer
// costs the CPU, which on a hardware renderer is most of what the frame costs the program.
void interleavedBenchmark(benchmark::State& state, Target* t, bool submitOnly) {
    using Clock = std::chrono::steady_clock;
    double ours = 0.0, bare = 0.0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        t->renderer->draw(scene().frame, scene().catalogue);
        if (!submitOnly) finish(t);
        auto t1 = Clock::now();
        if (submitOnly) finish(t);
        auto t2 = Clock::now();
        submitBare(t);
        if (!submitOnly) finish(t);
        auto t3 = Clock::now();
        if (submitOnly) finish(t);
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        bare += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    auto n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["bare_ms"] = bare / n;
    state.counters["ratio"] = bare > 0 ? ours / bare : 0.0;
}

void bareBenchmark(benchmark::State& state, Target* t) {
    for (auto _ : state) {
        submitBare(t);
        finish(t);
    }
}

// Keeps the mean time of every benchmark so the ratios can be printed after the table.
// Prints the interleaved ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("ratio");
            if (r.run_type == Run::RT_Iteration && it != r.counters.end())
                ratios_.emplace_back(r.benchmark_name(), it->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        for (const auto& [name, ratio] : ratios_)
            std::printf("%-28s ours / bare = %.3f (target <= 1.25) %s\n", name.c_str(), ratio,
                        ratio <= 1.25 ? "ok" : "OVER");
    }

private:
    std::vector<std::pair<std::string, double>> ratios_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Scene& s = scene();

    auto software = std::make_unique<Target>();
    software->name = "software";
    software->surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    software->sdl = SDL_CreateSoftwareRenderer(software->surface);
    if (!software->sdl) {
        std::fprintf(stderr, "cannot make a software renderer: %s\n", SDL_GetError());
        return 1;
    }
    prepare(*software);
    s.targets.push_back(std::move(software));

    if (std::getenv("DISPLAY") && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        auto window = std::make_unique<Target>();
        window->window = SDL_CreateWindow("bench_render", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                                          kHeight, SDL_WINDOW_HIDDEN);
        if (window->window) window->sdl = SDL_CreateRenderer(window->window, -1, SDL_RENDERER_ACCELERATED);
        if (window->sdl) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(window->sdl, &info);
            window->name = std::string("window-") + (info.name ? info.name : "?");
            prepare(*window);
            s.targets.push_back(std::move(window));
        }
    }

    for (const auto& t : s.targets) {
        benchmark::RegisterBenchmark(("ours/" + t->name).c_str(), oursBenchmark, t.get())->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("bare/" + t->name).c_str(), bareBenchmark, t.get())->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("frame/" + t->name).c_str(), interleavedBenchmark, t.get(), false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("submit/" + t->name).c_str(), interleavedBenchmark, t.get(), true)
            ->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    s.targets.clear();
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    benchmark::Shutdown();
    return 0;
}
