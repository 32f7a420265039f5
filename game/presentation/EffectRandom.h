#pragma once

#include <cstdint>
#include <random>

#include "engine/core/Math.h"

// The random source of purely visual things (menu decorations, light specks, the tilt of a caption). It is
// kept apart from the game's own sources so that drawing more or fewer of them never changes a run.
class EffectRandom {
public:
    static void seed(std::uint32_t s) { generator().seed(s); }
    // A whole number from a to b, both included.
    static int range(int a, int b) {
        if (b < a) return a;
        std::uniform_int_distribution<int> d(a, b);
        return d(generator());
    }
    // A real number from a to b.
    static float range(float a, float b) {
        if (!(b > a)) return a;
        std::uniform_real_distribution<float> d(a, b);
        return d(generator());
    }
    // A direction picked evenly around the circle.
    static engine::Vec2 direction() {
        float a = range(0.0f, 360.0f) * engine::kDegToRad;
        return {std::sin(a), std::cos(a)};
    }
    static std::mt19937& generator() {
        static std::mt19937 g{20170101u};
        return g;
    }
};
