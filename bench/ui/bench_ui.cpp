// Interface drawing: a menu of panels, buttons, rich labels in four scripts and a scroll list, laid out
// and drawn at 1080x1920 with the software renderer. Baseline: the same frame without the interface (clear
// and world only), so the ratio shows what the interface costs. The textures counter is the number of
// text textures created per frame once the texts are on screen: it must stay 0 while nothing changes.
//
// HOPLARK_BENCH_UI_PNG=path saves one frame of the menu for a look.
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Build.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextMeasurer.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/SdlTextMeasurer.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

namespace {

namespace ui = engine::ui;
using engine::Color;

// The buttons, labels and rows below are placed by fixed numbers chosen for this size; the surface
// and the snapshot's screenSize both take it from here, so the layout and the pixels agree.
constexpr int kWidth = 1080, kHeight = 1920;

// The drawing side: an SDL software renderer paints into a memory surface, and texts are measured
// with the renderer's own fonts. Members are built in declaration order, each from the one before
// it, so surface, sdl, renderer and measurer must stay in this order.
struct Target {
    Target()
        : surface(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32)),
          sdl(SDL_CreateSoftwareRenderer(surface)), renderer(std::make_unique<platform::sdl::Renderer>(sdl)),
          measurer(renderer->fonts()) {
        ui::installTextMeasurer(&measurer);
    }
    ~Target() {
        // The measurer is unhooked while it still exists. The renderer is reset by hand because
        // members are destroyed after this body, which would be after SDL_DestroyRenderer had
        // freed what it was built on.
        ui::installTextMeasurer(nullptr);
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    SDL_Surface* surface;
    SDL_Renderer* sdl;
    std::unique_ptr<platform::sdl::Renderer> renderer;
    platform::sdl::SdlTextMeasurer measurer;
};

struct Menu {
    explicit Menu(bool withInterface) {
        snapshot.screenSize = {kWidth, kHeight};
        GameObject& cam = e.createObject("Main Camera");
        cam.addComponent<engine::Camera>().backgroundColor = Color::hex(0x23233f);
        if (withInterface) build();
        e.step(1.0f / 60, snapshot);
    }
    using GameObject = engine::GameObject;
    void build() {
        ui::Canvas& canvas = ui::createCanvas(e, "Canvas");
        ui::Label& title =
            ui::createLabel(e, "Title", canvas.transform(), "<b>HOP</b><color=#ffcc33>LARK</color>", 180);
        title.getComponent<ui::RectTransform>()->anchor(ui::Anchor::Top).at(0, -160).size(900, 220);
        score = &ui::createLabel(e, "Score", canvas.transform(),
                                 "Best <b>250</b>  ·  Лучший  ·  ベスト  ·  最高分", 56);
        score->getComponent<ui::RectTransform>()->anchor(ui::Anchor::Top).at(0, -420).size(1000, 80);
        const char* buttons[] = {"Play", "Classic", "Daily Tournament", "Настройки", "設定", "排行榜"};
        // The buttons go down in steps of 150, from y 300 to y -450; at 120 high, neighbours are
        // 30 apart.
        for (int i = 0; i < 6; ++i) {
            ui::Button& b = ui::createButton(e, std::string("Button") + std::to_string(i), canvas.transform(),
                                             buttons[i], 64);
            b.getComponent<ui::RectTransform>()->at(0, 300.0f - 150.0f * i).size(640, 120);
        }
        ui::ScrollView& list =
            ui::createScrollView(e, "List", canvas.transform(), 1600, Color::hex(0x2e2e52));
        list.getComponent<ui::RectTransform>()->anchor(ui::Anchor::Bottom).at(0, 60).size(960, 420);
        // With the pivot on its top edge, row i starts at -10 - 100 * i: row 0 spans -10 to -100
        // and row 15 spans -1510 to -1600, just filling the 1600 given to createScrollView.
        // Another row count needs another height there.
        for (int i = 0; i < 16; ++i) {
            ui::Image& row = ui::createPanel(e, "Row", list.content->transform(), Color::hex(0x3b3b66), 16);
            row.getComponent<ui::RectTransform>()
                ->anchor(ui::Anchor::Top)
                .withPivot({0.5f, 1})
                .at(0, -10.0f - 100.0f * i)
                .size(920, 90);
            ui::Label& name = ui::createLabel(
                e, "Name", row.transform(),
                std::to_string(i + 1) + ". Player <b>" + std::to_string(900 - 37 * i) + "</b>", 44);
            name.getComponent<ui::RectTransform>()->stretch(30, 0, 30, 0);
            name.hAlign = ui::HAlign::Left;
        }
    }
    // The step comes first, so a text changed just before the call is already in the scene that
    // buildRenderFrame reads.
    void frame(Target& t) {
        e.step(1.0f / 60, snapshot);
        engine::buildRenderFrame(e, renderFrame);
        t.renderer->draw(renderFrame, e.sprites());
    }
    engine::Engine e;
    engine::InputSnapshot snapshot;
    engine::RenderFrame renderFrame;
    // Stays null without the interface. run() dereferences it when changingScore is set, so that
    // flag needs withInterface too.
    ui::Label* score = nullptr;
};

// Each call builds its own Target and Menu, so textures cached by one run are not there to flatter
// the next.
void run(benchmark::State& state, bool withInterface, bool changingScore) {
    Target target;
    Menu menu(withInterface);
    menu.frame(target); // the first frame creates the textures
    menu.frame(target);
    // Saved ahead of the timed loop, so writing the file does not count in the result.
    if (const char* png = std::getenv("HOPLARK_BENCH_UI_PNG");
        png != nullptr && withInterface && !changingScore)
        IMG_SavePNG(target.surface, png);
    // The counter keeps growing, so the warm-up's textures are taken off by subtracting this value
    // after the loop.
    const auto before = target.renderer->textCache().counters().texturesCreated;
    int n = 0;
    for (auto _ : state) {
        // The number differs on each pass (250, 251, 252), so the score is a new text every frame.
        if (changingScore) menu.score->text = "Best <b>" + std::to_string(250 + n) + "</b>";
        menu.frame(target);
        ++n;
    }
    double created = static_cast<double>(target.renderer->textCache().counters().texturesCreated - before);
    // An average: 120 textures over 60 frames give 2. The test on n avoids a division by zero when
    // the loop did not run.
    state.counters["textures_per_frame"] = benchmark::Counter(n > 0 ? created / n : 0.0);
    state.counters["text_draws"] = target.renderer->stats().textDraws;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}

void BM_Baseline_WorldOnly(benchmark::State& s) {
    run(s, false, false);
}
void BM_Menu_SameTexts(benchmark::State& s) {
    run(s, true, false);
}
void BM_Menu_ScoreChangesEveryFrame(benchmark::State& s) {
    run(s, true, true);
}

BENCHMARK(BM_Baseline_WorldOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Menu_SameTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Menu_ScoreChangesEveryFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
