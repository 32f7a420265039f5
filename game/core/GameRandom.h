#pragma once

#include <cstdint>
#include <random>

// The classic mode's random source: one seeded generator for everything the classic run draws (obstacle
// placement, extra points, spike timing), so that a run replays bit for bit from its seed.
class GameRandom {
public:
    static void seed(std::uint32_t s) { generator() .seed(s); }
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
    static std::mt19937& generator() {
        static std::mt19937 g{5489u};
        return g;
    }
};
