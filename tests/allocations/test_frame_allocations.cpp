// Steady classic play allocates nothing per frame: every operator new of this program is counted, and after
// a warm-up each frame of a bot's run and of a held finger, with the frames the renderer draws from (built
// and blended), must add none. (Allocations from outside C++, and
// from outside this test, are counted by bench/alloc_count with the simulator.)
#include <gtest/gtest.h>

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "game/core/GameManager.h"
#include "game/tools/BotPlayer.h"
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/render/FrameBlend.h"
#include "engine/log/Log.h"
#include "game/core/Player.h"
#include "game/scene/MyScene.h"

namespace {

std::atomic<long long> g_allocations{0};
std::atomic<bool> g_traceNext{false};
// HOPLARK_ALLOC_TRACE=1: every counted allocation's call stack goes to stderr, not just a frame's first.
const bool g_traceAll = std::getenv("HOPLARK_ALLOC_TRACE") != nullptr;

void* counted(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_traceAll ? g_traceNext.load() : g_traceNext.exchange(false)) {
        // The first allocation of a frame that should have none: where it came from goes to stderr.
        void* frames[32];
        int n = backtrace(frames, 32);
        backtrace_symbols_fd(frames, n, STDERR_FILENO);
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* countedAligned(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::aligned_alloc(static_cast<std::size_t>(align),
                                 (size + static_cast<std::size_t>(align) - 1) / static_cast<std::size_t>(align) *
                                     static_cast<std::size_t>(align));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) { return countedAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return countedAligned(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

// No log capture here: the game's lines go nowhere, as in the simulator, so only the game's own work counts.
class FrameAllocations : public ::testing::Test {
protected:
    void SetUp() override { engine::log::setConsoleEnabled(false); }
    void TearDown() override { engine::log::setConsoleEnabled(true); }
    void step(float dt, bool touching) {
        snapshot.touches.clear();
        if (touching) snapshot.touches.push_back({0, {270.0f, 480.0f}});
        engine->step(dt, snapshot);
    }
    Player& player() { return *engine->find("Player")->getComponent<Player>(); }
    std::unique_ptr<engine::Engine> engine;
    engine::InputSnapshot snapshot;
    engine::RenderFrame frame, previous, blended;
    engine::FrameBlender blender;

    struct Result {
        int framesCounted = 0;
        int framesAllocating = 0;
        long long allocations = 0;
        long long firstFrame = -1;
    };
    // Plays up to `seconds` at 60 frames per second, counting from `warmUp` seconds on, while the run lasts.
    Result play(unsigned seed, bool bot, float seconds, float warmUp) {
        engine = std::make_unique<engine::Engine>();
        GameOptions options;
        options.startClassicRun = true;
        options.classicSeed = seed;
        bootGame(*engine, options);
        snapshot.screenSize = {540.0f, 960.0f};
        BotPlayer driver;
        Result r;
        const int frames = static_cast<int>(seconds * 60.0f), warm = static_cast<int>(warmUp * 60.0f);
        for (int f = 0; f < frames; ++f) {
            bool touching = bot ? driver.decide(*engine) : true;
            if (f >= warm) {
                if (player().isDead()) break;
                g_traceNext = g_traceAll || r.framesAllocating == 0;  // a trace of the first one only
            }
            long long before = g_allocations.load();
            step(1.0f / 60, touching);
            // What the window draws: the frame built after the tick, blended with the one before it.
            std::swap(previous, frame);
            engine::buildRenderFrame(*engine, frame);
            blender.blend(previous, frame, 0.5f, blended);
            long long made = g_allocations.load() - before;
            g_traceNext = false;
            // The frame the run ends in is not steady play (the game-over work starts there).
            if (f < warm || player().isDead()) continue;
            ++r.framesCounted;
            if (made > 0) {
                if (r.firstFrame < 0) r.firstFrame = f;
                ++r.framesAllocating;
                r.allocations += made;
            }
        }
        return r;
    }
};

TEST_F(FrameAllocations, SteadyClassicPlayAndItsDrawingFrameAllocateNothingPerFrame) {
    struct Case {
        const char* name;
        unsigned seed;
        bool bot;
    };
    // Runs that last: the bot's longest seeds, and the held finger's.
    const Case cases[] = {{"bot", 18, true}, {"bot", 4, true}, {"held finger", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " seed " << c.seed);
        Result r = play(c.seed, c.bot, 600.0f, 10.0f);
        std::printf("%s seed %u: %d frames counted, %lld allocations in %d of them\n", c.name, c.seed, r.framesCounted,
                    r.allocations, r.framesAllocating);
        EXPECT_GT(r.framesCounted, 600);  // long enough to mean something
        EXPECT_EQ(r.allocations, 0) << "first in frame " << r.firstFrame;
    }
}

}  // namespace
