/*
 * Records a run while it is played and hands over the finished replay. Seeding picks the classic
 * seed first, then the start of the run clears the old recording and notes the opening state; from
 * there each frame adds one finger entry, and the length of that list is the current tick's number
 * for every event. A final death or a quit closes the recording, packs the finger, adds a digest
 * of the end state and calls the listener. The player's commands also pass through here, to the
 * pause menu or the second-chance offer.
 */
#include "game/replay/RunRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/GameRandom.h"
#include "game/core/Player.h"
#include "game/daily/DailyChallengeLevel.h"
#include "game/offer/OptInMenu.h"
#include "game/services/CloudVariables.h"
#include "game/ui/PauseMenuLogic.h"

using namespace GameEventType;

namespace {
std::uint16_t screenPixels(float v) { return static_cast<std::uint16_t>(std::clamp(std::lround(v), 1L, 16384L)); }
}  // namespace

void RunRecorder::resetStatics() {
    nextClassicSeed = 0;
    sessionSeed = 0;
    playback.reset();
}

RunRecorder* RunRecorder::of(engine::Engine& engine) { return engine.findObjectOfType<RunRecorder>(true); }

void RunRecorder::seedClassicRun() {
    // A seed of 0 means none chosen. A replay's seed goes first, then the one set for the next
    // run, which is used once, then the session's sequence, then a random one.
    unsigned seed = playback ? static_cast<unsigned>(playback->seed) : nextClassicSeed;
    nextClassicSeed = 0;
    while (seed == 0 && sessionSeed != 0) {
        // Each run takes the next step, so one session seed fixes the whole series of runs: from 1
        // the next seed is 1015568748. If a step lands on 0 the loop ends and the random device
        // decides.
        sessionSeed = sessionSeed * 1664525u + 1013904223u;  // one step of a full-period congruential sequence
        seed = sessionSeed;
    }
    while (seed == 0) seed = static_cast<unsigned>(std::random_device{}());
    GameRandom::seed(seed);
    classicSeed_ = seed;
}

void RunRecorder::runStarting(engine::Engine& engine) {
    // The tutorial's guided run is not recorded.
    if (GameManager::tutorialModeOn()) return;
    if (RunRecorder* r = of(engine)) {
        // Must be set before begin(), which carries the seed over when it clears the replay.
        r->replay_.seed = classicSeed_;
        r->begin();
    }
}

void RunRecorder::noteCommand(engine::Engine& engine, RunCommand command) {
    RunRecorder* r = of(engine);
    if (r == nullptr || !r->recording_) return;
    // The tick under way has no finger entry yet, so the list's size is its number: after 120
    // entries, for ticks 0 to 119, the command belongs to tick 120.
    r->replay_.events.push_back({static_cast<std::uint32_t>(r->finger_.size()), Replay::EventKind::Command, command});
}

// Empty outside playback, which is different from false: a replayed run in which no second chance
// was offered.
std::optional<bool> RunRecorder::replayOffersExtraLife() {
    if (!playback) return std::nullopt;
    return playback->extraLifeOffered;
}

void RunRecorder::awake() {
    auto life = weakLife();
    bus().subscribe<PlayerDiedEvent>(
        [this](const PlayerDiedEvent& e) {
            if (!recording_) return;
            if (e.possibleRevival) replay_.extraLifeOffered = true;
            else finish();  // a death without an offer, or the offer declined
        },
        life);
    bus().subscribe<QuitGame>([this](const QuitGame&) { finish(); }, life);
}

void RunRecorder::begin() {
    const std::int64_t seed = replay_.seed;
    replay_ = Replay{};
    replay_.buildId = replayBuildId();
    replay_.mode = GameManager::playingDaily ? Replay::Mode::Daily : Replay::Mode::Classic;
    replay_.seed = seed;
    replay_.farthestRecord = GameManager::playingDaily ? 0 : CloudVariables::FarthestLeapDistance.get();
    finger_.clear();
    // Room for ten minutes at 60 ticks a second, 36000 entries; longer runs just grow the list.
    finger_.reserve(60 * 60 * 10);
    // Focus and screen size at the start are the baseline; only later changes become events.
    focused_ = input().hasFocus();
    screen_ = input().screenSize();
    replay_.screenWidth = screenPixels(screen_.x);
    replay_.screenHeight = screenPixels(screen_.y);
    lastFrame_ = -1;
    recording_ = true;
    done_ = false;
}

void RunRecorder::takeTick() {
    const long long frame = time().frameCount;
    // The frame's own turn and finish() can both come here in one frame; a second entry would
    // shift every later tick by one.
    if (frame == lastFrame_) return;
    lastFrame_ = frame;
    if (player_ == nullptr)
        if (engine::GameObject* p = engine().find("Player")) player_ = p->getComponent<Player>();
    const bool focused = input().hasFocus();
    if (focused != focused_) {
        replay_.events.push_back({static_cast<std::uint32_t>(finger_.size()),
                                  focused ? Replay::EventKind::FocusGained : Replay::EventKind::FocusLost, RunCommand::Pause});
        focused_ = focused;
    }
    const engine::Vec2 screen = input().screenSize();
    if (!(screen == screen_)) {
        Replay::Event e{static_cast<std::uint32_t>(finger_.size()), Replay::EventKind::ScreenResized, RunCommand::Pause};
        e.width = screenPixels(screen.x);
        e.height = screenPixels(screen.y);
        replay_.events.push_back(e);
        screen_ = screen;
    }
    // Added last, because the events above use the size before it as their tick. Without a player
    // the finger counts as up.
    finger_.push_back(player_ != nullptr && player_->fingerOnGame);
}

void RunRecorder::lateUpdate() {
    if (recording_) takeTick();
}

void RunRecorder::finish() {
    // Makes a second end, such as a quit after the final death, do nothing, so the listener is
    // called once per recording.
    if (!recording_) return;
    takeTick();  // the tick the run ended in, if its end came before this component's turn
    recording_ = false;
    done_ = true;
    // A daily run's seed is read only now; until then the replay holds the value carried over by
    // begin().
    if (GameManager::playingDaily) replay_.seed = DailyChallengeLevel::getCurrentSeed();
    replay_.setFingerByTick(finger_);
    replay_.endDigest = digestOf(engine());
    if (finished) finished(replay_, player_ != nullptr ? player_->getScore() : 0);
}

namespace RunCommands {

void post(engine::Engine& engine, RunCommand command) {
    engine::Engine* e = &engine;
    const std::uint64_t id = engine.instanceId();
    engine.dispatcher().post([e, id, command] {
        // The engine may be gone by the time this runs. Comparing the pointer first avoids reading
        // through a stale one, and the id tells apart a new engine that got the same address.
        if (engine::Engine::current() == e && e->instanceId() == id) perform(*e, command);
    });
}

void perform(engine::Engine& engine, RunCommand command) {
    switch (command) {
    case RunCommand::Pause:
    case RunCommand::Resume:
    case RunCommand::Quit:
        if (auto* menu = engine.findObjectOfType<PauseMenuLogic>(true)) {
            if (command == RunCommand::Pause) menu->pauseNow();
            else if (command == RunCommand::Resume) menu->resumeNow();
            else menu->quitNow();
        }
        return;
    case RunCommand::TakeExtraLife:
    case RunCommand::DeclineExtraLife:
        if (auto* offer = engine.findObjectOfType<OptInMenu>(true)) {
            if (command == RunCommand::TakeExtraLife) offer->takeNow();
            else offer->declineNow();
        }
        return;
    }
}

}  // namespace RunCommands

std::uint64_t RunRecorder::digestOf(engine::Engine& engine) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    // Feeds all 8 bytes of a value, low byte first. Both the order of the calls below and the
    // fields chosen shape the result, so changing either makes stored digests stop matching.
    const auto mix = [&h](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    // Takes the float's exact bit pattern, so even a difference in the last bit changes the
    // digest.
    const auto bits = [](float f) {
        std::uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        return static_cast<std::uint64_t>(u);
    };
    engine::GameObject* o = engine.find("Player");
    Player* p = o != nullptr ? o->getComponent<Player>() : nullptr;
    if (p == nullptr) return 1;
    mix(static_cast<std::uint64_t>(p->getScore()));
    mix(static_cast<std::uint64_t>(p->getNumObstaclesDestroyed()));
    mix(static_cast<std::uint64_t>(p->loopsCompleted));
    mix(static_cast<std::uint64_t>(p->phase));
    mix(bits(p->playerAngle));
    mix(bits(p->jumpModifier));
    mix(bits(p->runPlayTime));
    // 0 is kept for unfinished runs, so a hash that comes out as 0 is moved to 1.
    return h == 0 ? 1 : h;
}

Replay RunRecorder::snapshot() const {
    Replay r = replay_;
    // In mid-run the finger is packed into the copy only, so recording goes on undisturbed and the
    // copy's endDigest is still 0.
    if (!done_) {
        if (GameManager::playingDaily) r.seed = DailyChallengeLevel::getCurrentSeed();
        r.setFingerByTick(finger_);
    }
    return r;
}
