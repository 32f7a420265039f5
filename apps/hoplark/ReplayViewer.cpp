/*
 * Feeds a decoded replay to the engine tick by tick while the window's keys change only the pause,
 * the speed and whether to stay. The caller boots the engine, passes each display frame's input to
 * handleKeys, turns real time into owed ticks with owedFor, and calls tickInput before each engine
 * step. Once the replay runs out, ended_ stays set, and the ticks after it carry no touches.
 */
#include "ReplayViewer.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "game/core/Player.h"
#include "game/replay/RunRecorder.h"

std::unique_ptr<ReplayViewer> ReplayViewer::fromBytes(std::string_view bytes, std::string& error) {
    ReplayError kind = ReplayError::None;
    std::optional<Replay> replay = decodeReplay(bytes, kind, error);
    if (!replay) return nullptr;
    // A differing build is no failure: the viewer is still returned, with this text in error as a
    // warning, so callers must test the pointer and not the string.
    if (replay->buildId != replayBuildId())
        error = "recorded by build " + replay->buildId + ", played by " + replayBuildId() + ": it may play differently";
    return std::unique_ptr<ReplayViewer>(new ReplayViewer(std::move(*replay)));
}

engine::Vec2 ReplayViewer::screenSize() const {
    const Replay& r = replay();
    return {static_cast<float>(r.screenWidth), static_cast<float>(r.screenHeight)};
}

bool ReplayViewer::handleKeys(const engine::InputSnapshot& window) {
    // True only on the frame a key goes down, so holding Space toggles the pause once; this relies
    // on previous_ being updated after every check.
    const auto pressed = [&](engine::Key k) { return window.key(k) && !previous_.key(k); };
    bool stay = true;
    if (pressed(engine::Key::Escape)) stay = false;
    if (pressed(engine::Key::Space) || pressed(engine::Key::Pause)) paused_ = !paused_;
    if (pressed(engine::Key::Digit1)) speed_ = 1;
    if (pressed(engine::Key::Digit2)) speed_ = 2;
    if (pressed(engine::Key::Digit4)) speed_ = 4;
    // Doubling and halving within 1 to 4 keeps the speed at 1, 2 or 4.
    if (pressed(engine::Key::Right) || pressed(engine::Key::Up)) speed_ = std::min(4, speed_ * 2);
    if (pressed(engine::Key::Left) || pressed(engine::Key::Down)) speed_ = std::max(1, speed_ / 2);
    previous_ = window;
    return stay;
}

void ReplayViewer::tickInput(engine::Engine& engine, engine::InputSnapshot& snapshot) {
    snapshot = engine::InputSnapshot{};
    snapshot.screenSize = screenSize();
    // After the first false, nextTick is not called again.
    if (!ended_ && !playback_.nextTick(engine, snapshot)) ended_ = true;
    if (ended_) snapshot.touches.clear();
}

void ReplayViewer::drawMark(engine::RenderFrame& frame, engine::Vec2 screen) const {
    engine::TextDraw mark;
    mark.text = ended_ ? "replay: end" : paused_ ? "replay: paused" : speed_ > 1 ? "replay " + std::to_string(speed_) + "x" : "replay";
    const float h = std::max(14.0f, screen.y * 0.022f);
    mark.height = h;
    mark.position = {screen.x - h * 0.6f, screen.y - h * 1.1f};
    mark.align = engine::TextAlign::Right;
    mark.color = engine::Color::white().withAlpha(0.7f);
    // Over everything: added after the frame was sorted, with the highest order of the screen layer.
    frame.addText(std::move(mark), 1 << 30, engine::Space::Screen);
}

std::string ReplayViewer::report(engine::Engine& engine) const {
    nlohmann::json out;
    engine::GameObject* o = engine.find("Player");
    Player* p = o != nullptr ? o->getComponent<Player>() : nullptr;
    out["score"] = p != nullptr ? nlohmann::json(p->getScore()) : nlohmann::json(nullptr);
    out["ticks"] = playback_.ticksGiven();
    const bool over = ReplayPlayback::runOver(engine);
    out["ended"] = over;
    RunRecorder* r = RunRecorder::of(engine);
    // Stays false until the run is over, or if the engine has no recorder to give a digest to
    // compare.
    out["sameEnd"] = over && r != nullptr && r->replay().endDigest == replay().endDigest;
    return out.dump();
}
