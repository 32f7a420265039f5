// Whole frames of the game at 1080x1920 with vsync off: the main menu, and a busy classic run (the bot
// plays, kept alive, among the field the spawner fills). Each frame is one engine step, the render frame
// built from the scene, drawn and presented. Baseline: the same scene with the interface's canvas switched
// off, so the ratio shows what the interface costs.
//
// Two targets: the software renderer off screen (always), and a window on the display's default renderer
// (only with DISPLAY set, e.g. under xvfb-run). textures_per_frame counts text textures created per frame:
// the menu's texts do not change, so it must stay 0 there.
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextMeasurer.h"
#include "game/core/Player.h"
#include "game/scene/MyScene.h"
#include "game/services/DeviceRating.h"
#include "game/tools/BotPlayer.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/StringTables.h"
#include "platform/sdl/SdlTextMeasurer.h"
#include "platform/sdl/Window.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 1080, kHeight = 1920;
constexpr float kDt = 1.0f / 60;

enum class Scene { Menu, Run };

std::filesystem::path g_tables; // the string tables next to the program

struct Game {
    Game(bool offscreen, Scene scene, bool withInterface) {
        platform::sdl::WindowOptions wo;
        wo.width = kWidth;
        wo.height = kHeight;
        wo.vsync = false;
        wo.offscreen = offscreen;
        std::string error;
        window = platform::sdl::Window::open(wo, &error);
        if (!window) {
            failure = "no window: " + error;
            return;
        }
        measurer = std::make_unique<platform::sdl::SdlTextMeasurer>(window->renderer().fonts());
        engine::ui::installTextMeasurer(measurer.get());
        LocalizationManager::resetStatics(); // a fresh app: the manager is made again with the scene
        if (!g_tables.empty())
            LocalizationManager::setTableSource(std::make_shared<DirectoryStringTables>(g_tables));
        static FixedDeviceRating rating(3.0f);
        DeviceRating::install(&rating);
        GameOptions options;
        options.classicSeed = 7;
        options.tutorialDone = true;
        options.startClassicRun = scene == Scene::Run;
        bootGame(engine, options);
        snapshot.screenSize = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
        // Into the steady state: the menu's statistics shown, or a run whose field has filled up.
        for (int i = 0; i < (scene == Scene::Run ? 600 : 240); ++i)
            step();
        if (!withInterface)
            for (engine::ui::Canvas* c : engine.findObjectsOfType<engine::ui::Canvas>())
                c->setEnabled(false);
        run = scene == Scene::Run;
    }
    ~Game() {
        engine.shutdown();
        engine::ui::installTextMeasurer(nullptr);
        LocalizationManager::resetStatics();
    }
    void step() {
        snapshot.touches.clear();
        if (engine::GameObject* p = engine.find("Player")) {
            // The benchmark measures a run that goes on: the ball cannot die.
            if (auto* ball = p->getComponent<Player>()) ball->extraLifeInvincibilityTime = 1e9f;
            if (bot.decide(engine)) snapshot.touches.push_back({1, {kWidth * 0.5f, kHeight * 0.55f}});
        }
        engine.step(kDt, snapshot);
    }
    void frame() {
        step();
        engine::buildRenderFrame(engine, renderFrame);
        window->draw(renderFrame, engine.sprites());
        window->present();
    }

    std::string failure;
    std::unique_ptr<platform::sdl::Window> window;
    std::unique_ptr<platform::sdl::SdlTextMeasurer> measurer;
    engine::Engine engine;
    engine::InputSnapshot snapshot;
    engine::RenderFrame renderFrame;
    BotPlayer bot;
    bool run = false;
};

void BM_Frames(benchmark::State& state, bool offscreen, Scene scene, bool withInterface) {
    Game game(offscreen, scene, withInterface);
    if (!game.failure.empty()) {
        state.SkipWithError(game.failure.c_str());
        return;
    }
    // Drawn for two seconds first: pulsing buttons show their text at a few pixel sizes, all cached by then.
    for (int i = 0; i < 120; ++i)
        game.frame();
    const auto before = game.window->renderer().textCache().counters().texturesCreated;
    long long frames = 0;
    for (auto _ : state) {
        game.frame();
        ++frames;
    }
    const auto created = game.window->renderer().textCache().counters().texturesCreated - before;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["textures_per_frame"] =
        benchmark::Counter(frames > 0 ? static_cast<double>(created) / static_cast<double>(frames) : 0.0);
    state.counters["text_draws"] = game.window->renderer().stats().textDraws;
    state.SetLabel(game.window->rendererName());
}

void registerTarget(const std::string& target, bool offscreen) {
    for (Scene scene : {Scene::Menu, Scene::Run}) {
        const std::string what = scene == Scene::Menu ? "Menu" : "BusyRun";
        benchmark::RegisterBenchmark((target + "/" + what + "/WorldOnly").c_str(), BM_Frames, offscreen,
                                     scene, false)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0)
            ->UseRealTime();
        benchmark::RegisterBenchmark((target + "/" + what + "/WithInterface").c_str(), BM_Frames, offscreen,
                                     scene, true)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0)
            ->UseRealTime();
    }
}

} // namespace

int main(int argc, char** argv) {
    engine::log::setConsoleEnabled(false);
    g_tables = findLanguageFolder(std::filesystem::absolute(argv[0]).parent_path());
    registerTarget("Software", true);
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') registerTarget("Window", false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
