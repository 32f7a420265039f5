/*
 * Rounds to multiples, approximates sine and cosine, and stores booleans in the preferences. Sin
 * and Cos fold the angle into one turn before evaluating a shared parabola; the PrefsExt overloads
 * without a store need a current engine.
 */
#include "game/core/ExtensionMethods.h"

#include <cmath>

#include "engine/core/Engine.h"

float roundHalfEven(float v) { return std::nearbyint(v); }  // default rounding mode: to nearest, ties to even

int ExtensionMethods::RoundToNearest(int i, int r) {
    // With r = 10, 25 gives 2.5, then 2, then 20, while 35 gives 3.5, then 4, then 40; r must not
    // be 0.
    return r * static_cast<int>(roundHalfEven(static_cast<float>(i) / static_cast<float>(r)));
}

int ExtensionMethods::RoundToNearest(float i, int r) {
    return r * static_cast<int>(roundHalfEven(i / static_cast<float>(r)));
}

namespace FastMath {

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;

float parabola(float x) {
    return x < 0.0f ? 1.27323954f * x + 0.405284735f * x * x : 1.27323954f * x - 0.405284735f * x * x;
}
}  // namespace

float FastTrig::clipToPIRadians(float x) {
    // At most one turn is added or removed, so x must lie within -3 kPi to 3 kPi to land in range.
    if (x < -kPi) return x + kTwoPi;
    if (x > kPi) return x - kTwoPi;
    return x;
}

float FastTrig::Sin(float x) { return parabola(clipToPIRadians(x)); }

float FastTrig::Cos(float x) {
    // The quarter-turn shift can leave the range again: x = kPi becomes 1.5 kPi, wraps to -0.5 kPi
    // and yields -1.
    x = clipToPIRadians(x) + kPi * 0.5f;
    if (x > kPi) x -= kTwoPi;
    return parabola(x);
}

}  // namespace FastMath

void PrefsExt::SetBool(engine::Prefs& prefs, const std::string& name, bool value) { prefs.setInt(name, value ? 1 : 0); }

bool PrefsExt::GetBool(const engine::Prefs& prefs, const std::string& name, bool defaultValue) {
    return prefs.hasKey(name) ? prefs.getInt(name) != 0 : defaultValue;
}

void PrefsExt::SetBool(const std::string& name, bool value) { SetBool(engine::Engine::current()->prefs(), name, value); }

bool PrefsExt::GetBool(const std::string& name, bool defaultValue) {
    return GetBool(engine::Engine::current()->prefs(), name, defaultValue);
}
