#pragma once

#include <cstdint>
#include <random>

namespace engine {

// One seeded random source per purpose: each Purpose type has its own generator, so that drawing from one
// never moves another and a run replays bit for bit from its seeds. Purposes derive from it, naming
// themselves: class EffectRandom : public engine::SeededRandom<EffectRandom, 20170101u> {};
template <class Purpose, std::uint32_t DefaultSeed>
class SeededRandom {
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
    static std::mt19937& generator() {
        static std::mt19937 g{DefaultSeed};
        return g;
    }
};

}  // namespace engine
