// Frame times of opening the tournament leaderboard with 100 rows, in a window (run it under a display,
// e.g. xvfb-run). The game-over screen of a daily run is drawn for a while (the baseline), then the
// leaderboard is opened as its button does: it slides in, the 100 rows arrive one frame later and are
// listed, and a swipe scrolls them. Each frame is one engine step plus drawing and presenting, as the game's
// loop does. Prints the slowest and the 99th-percentile frame of each phase and their ratios to the
// baseline's; with --screenshot PATH it saves the opened view.
//
// The backend is canned (rows made here, answered through the engine's dispatcher on the next frame, as a
// real reply would arrive): what is measured is the game's work, not the network.
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextMeasurer.h"
#include "game/core/Player.h"
#include "game/daily/LeaderboardViewManager.h"
#include "game/daily/PlayFabManager.h"
#include "game/scene/MyScene.h"
#include "game/services/CloudVariables.h"
#include "game/services/DeviceRating.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/StringTables.h"
#include "platform/sdl/SdlTextMeasurer.h"
#include "platform/sdl/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60;

class CannedBackend : public TournamentBackend {
  public:
    explicit CannedBackend(engine::Engine& e) : engine_(e) {
        for (int i = 0; i < 100; ++i) {
            std::string name = i % 7 == 3 ? "<color=red>Red" + std::to_string(i) + "</color>"
                             : i % 5 == 1 ? "Player number " + std::to_string(i) + " \xe2\x98\x85"
                                          : "P" + std::to_string(i);
            board_.Leaderboard.push_back({"ID" + std::to_string(1000 + i), name, 5000 - i * 37, i});
        }
        board_.Version = 20454;
    }
    void later(std::function<void()> f) { engine_.dispatcher().post(std::move(f)); }
    void LoginWithAndroidDeviceID(const std::string&, const std::string&, Done<const std::string&> ok,
                                  Failed) override {
        later([this, ok] {
            loggedIn_ = true;
            if (ok) ok("SELF0001");
        });
    }
    void LoginWithGoogleAccount(const std::string&, const std::string&, Done<const std::string&>, Failed) override {}
    void GetAccountInfo(Done<const std::string&, const std::string&> ok, Failed) override {
        later([ok] {
            if (ok) ok("SELF0001", "Benchmarker");
        });
    }
    void UpdateUserTitleDisplayName(const std::string& n, Done<const std::string&> ok, Failed) override {
        later([ok, n] {
            if (ok) ok(n);
        });
    }
    void ExecuteCloudScript(const std::string&, const nlohmann::json&, Done<const nlohmann::json&> ok,
                            Failed) override {
        later([ok] {
            if (ok) ok(nlohmann::json{{"seed", "123456"}});
        });
    }
    void GetLeaderboard(const std::string&, int, std::optional<int>, Done<const Board&> ok, Failed) override {
        later([this, ok] {
            if (ok) ok(board_);
        });
    }
    void GetLeaderboardAroundPlayer(const std::string&, int, std::optional<int>, Done<const Board&> ok,
                                    Failed) override {
        later([ok] {
            Board b;
            b.Version = 20454;
            b.Leaderboard.push_back({"SELF0001", "Benchmarker", 2500, 67});
            if (ok) ok(b);
        });
    }
    bool IsClientLoggedIn() const override { return loggedIn_; }

  private:
    engine::Engine& engine_;
    Board board_;
    bool loggedIn_ = false;
};

struct Phase {
    const char* name;
    std::vector<double> ms;
    double maxWork = 0.0; // the slowest frame's share spent in the game (step and render-frame build)
    double max() const { return ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()); }
    double percentile(double p) const {
        if (ms.empty()) return 0.0;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[static_cast<std::size_t>(p * static_cast<double>(s.size() - 1))];
    }
    double mean() const {
        double t = 0.0;
        for (double v : ms) t += v;
        return ms.empty() ? 0.0 : t / static_cast<double>(ms.size());
    }
};

} // namespace

int main(int argc, char** argv) {
    std::string screenshot;
    bool trace = false;
    int width = 540, height = 960;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--trace") == 0) trace = true;
        else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &width, &height);
        else {
            std::fprintf(stderr, "usage: leaderboard_frames [--size WxH] [--screenshot PATH] [--trace]\n");
            return 2;
        }
    }
    engine::log::setConsoleEnabled(false);
    platform::sdl::WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.vsync = false;
    std::string error;
    auto window = platform::sdl::Window::open(wo, &error);
    if (!window) {
        std::fprintf(stderr, "leaderboard_frames: no window (%s); run it under a display\n", error.c_str());
        return 1;
    }
    platform::sdl::SdlTextMeasurer measurer(window->renderer().fonts());
    engine::ui::installTextMeasurer(&measurer);
    const auto tables = findLanguageFolder(std::filesystem::absolute(argv[0]).parent_path());
    if (!tables.empty()) LocalizationManager::setTableSource(std::make_shared<DirectoryStringTables>(tables));
    static FixedDeviceRating rating(3.0f);
    DeviceRating::install(&rating);

    engine::Engine engine;
    CannedBackend backend(engine);
    PlayFabManager::configure({&backend, "0123456789abcdef0123456789abcdef", "hoplark"});
    GameOptions options;
    options.classicSeed = 7;
    options.startDailyRun = true;
    bootGame(engine, options);
    // The player has played today's tournament (the seed the canned backend hands out) and scored 2500.
    CloudVariables::LastDailySeed.set(123456);
    CloudVariables::HighestDailyModeScore.set(2500);
    Player::playerHighScoreDailyTournament = 2500;
    if (PlayFabManager::Instance != nullptr) PlayFabManager::Instance->cachedSeed = 123456;

    engine::InputSnapshot snapshot;
    snapshot.screenSize = window->pixelSize();
    engine::RenderFrame frame;
    auto oneFrame = [&](Phase* phase) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.step(kDt, snapshot);
        engine::buildRenderFrame(engine, frame);
        const auto work = std::chrono::steady_clock::now();
        window->draw(frame, engine.sprites());
        window->present();
        const auto t1 = std::chrono::steady_clock::now();
        if (phase != nullptr) {
            phase->ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            phase->maxWork = std::max(phase->maxWork, std::chrono::duration<double, std::milli>(work - t0).count());
        }
    };
    for (int i = 0; i < 60; ++i) oneFrame(nullptr);
    if (engine::GameObject* p = engine.find("Player")) p->getComponent<Player>()->setPlayerDead(true);
    for (int i = 0; i < 240; ++i) oneFrame(nullptr); // the game-over screen fades in

    Phase baseline{"game-over screen (baseline)", {}};
    for (int i = 0; i < 180; ++i) oneFrame(&baseline);

    Phase opening{"opening: slide in, 100 rows listed", {}};
    LeaderboardViewManager::open(engine);
    for (int i = 0; i < 180; ++i) oneFrame(&opening);
    int rows = 0;
    if (engine::GameObject* list = engine.find("LeaderboardRows")) rows = static_cast<int>(list->transform().childCount());

    // A swipe up over the list, then the glide and the spring back.
    Phase scrolling{"swipe and glide through the rows", {}};
    engine::Vec2 at{};
    if (engine::GameObject* w = engine.find("ListWindow")) at = w->getComponent<engine::ui::RectTransform>()->screenRect().center();
    for (int i = 0; i < 12; ++i) {
        snapshot.touches = {{7, {at.x, at.y + 120.0f - static_cast<float>(i) * 24.0f}}};
        oneFrame(&scrolling);
    }
    snapshot.touches.clear();
    for (int i = 0; i < 60; ++i) oneFrame(&scrolling);
    if (!screenshot.empty() && !window->savePng(screenshot)) std::fprintf(stderr, "could not save %s\n", screenshot.c_str());
    for (int i = 0; i < 120; ++i) oneFrame(&scrolling);

    if (trace)
        for (std::size_t i = 0; i < opening.ms.size(); ++i) std::printf("opening frame %zu: %.2f ms\n", i, opening.ms[i]);
    std::printf("renderer %s, %dx%d, rows listed %d\n", window->rendererName().c_str(), width, height, rows);
    std::printf("%-40s %8s %8s %8s %8s %10s\n", "phase", "mean ms", "p99 ms", "max ms", "max/base", "max game ms");
    for (const Phase* p : {&baseline, &opening, &scrolling})
        std::printf("%-40s %8.2f %8.2f %8.2f %8.2f %10.2f\n", p->name, p->mean(), p->percentile(0.99), p->max(),
                    baseline.max() > 0 ? p->max() / baseline.max() : 0.0, p->maxWork);
    engine.shutdown();
    PlayFabManager::configure({});
    engine::ui::installTextMeasurer(nullptr);
    return 0;
}
