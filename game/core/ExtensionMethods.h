#pragma once

#include <string>

namespace engine {
class GameObject;
}

// Small helpers shared across the game.
class ExtensionMethods {
public:
    // Opens / closes a dialog through its DialogAnimation (defined with it, in game/ui).
    static void EnableWithAnimation(engine::GameObject* dialog, bool useDeltaTime = true, float scale = 1.0f);
    static void DisableWithAnimation(engine::GameObject* dialog);

    // Linear map from [OldMin, OldMax] to [NewMin, NewMax]; not clamped.
    static float convertToRange(float f, float OldMin, float OldMax, float NewMin, float NewMax) {
        return (f - OldMin) * (NewMax - NewMin) / (OldMax - OldMin) + NewMin;
    }
    static float clip(float f, float min, float max) { return f < min ? min : (f > max ? max : f); }
    // r times the nearest integer to i / r (halves go to the even neighbour).
    static int RoundToNearest(int i, int r);
    static int RoundToNearest(float i, int r);
};

// Rounds to the nearest integer, halves to the even neighbour.
float roundHalfEven(float v);

namespace FastMath {

// Parabolic approximations of sine and cosine (largest error about 0.056), for hot loops that only need the
// shape of the curve.
class FastTrig {
public:
    static constexpr int MaxCircleAngle = 512;
    static constexpr int HalfMaxCircleAngle = 256;
    static constexpr int QuarterMaxCircleAngle = 128;
    static constexpr int MaskMaxCircleAngle = 511;
    static constexpr double PiOverHalfCircleAngle = 0.012271846644580364;
    static constexpr double HalfMaxCircleOverPiSingle = 81.4873275756836;

    static float Sin(float x);
    static float Cos(float x);
    static float clipToPIRadians(float x);
};

}  // namespace FastMath

namespace engine {
class Prefs;
}

// Booleans in the preferences store, as the integers 1 and 0.
class PrefsExt {
public:
    static void SetBool(engine::Prefs& prefs, const std::string& name, bool value);
    static bool GetBool(const engine::Prefs& prefs, const std::string& name, bool defaultValue);
    // The same on the current engine's store.
    static void SetBool(const std::string& name, bool value);
    static bool GetBool(const std::string& name, bool defaultValue);
};
