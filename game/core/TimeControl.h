#pragma once

#include <array>

// The one owner of the engine's time scale and fixed physics step during play. Slow motion and pausing both
// change them, and they must compose: a pause freezes game time without forgetting the slow motion under
// it, and resuming brings back the slow motion's scale together with its small physics step, never normal
// speed at the small step. Everything that pauses or slows the game goes through here instead of calling
// Engine::setTimeScale / setFixedDeltaTime.
//
// Slow motion is requested per source; while several are active the slowest wins, and the normal scale and
// step come back when the last one is released.
class TimeControl {
public:
    static constexpr float NORMAL_TIME_SCALE = 1.0f;
    static constexpr float NORMAL_FIXED_STEP = 0.02f;

    enum class Source { BlackHole = 0, SlowMotionPickup = 1, FarthestDistance = 2, Count = 3 };

    // Slows game time to `scale` (0 < scale <= 1) for a source; the physics step shrinks with it so the
    // simulation keeps its resolution in game time.
    static void requestSlowMotion(Source source, float scale);
    static void releaseSlowMotion(Source source);
    static bool slowMotionActive();

    // Pausing sets the time scale to 0 and keeps the wanted scale and step; resuming restores both.
    static void setPaused(bool paused);
    static bool paused() { return paused_; }

    // The scale game time runs at when not paused.
    static float wantedTimeScale();
    static float wantedFixedStep() { return wantedTimeScale() * NORMAL_FIXED_STEP; }

    // Normal speed, not paused, no requests (a fresh scene); applied to the current engine.
    static void reset();

private:
    static void apply();
    static inline std::array<float, static_cast<int>(Source::Count)> requests_{};  // 0: no request
    static inline bool paused_ = false;
};
