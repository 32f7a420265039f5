#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The daily level's seeded random source: the published MT19937 (32-bit outputs, init_genrand seeding,
// standard tempering) with the level's three draw mappings. Each draw that consumes anything takes two
// outputs a and b and builds a 53-bit fraction from them, so every machine and build gives the same level.
class DailyRandom {
public:
    // One draw as it happened, for the layout tool's trace.
    struct Draw {
        enum class Kind { Int, IntExcl, Float } kind;
        double min, max, result;
    };

    explicit DailyRandom(std::uint32_t seed);

    // The next raw, tempered 32-bit output.
    std::uint32_t next();

    // min + floor(u * n) with n = max + 1 - min; n = 1 gives min and consumes nothing.
    int intInclusive(int min, int max);
    // The same with n = max - min.
    int intExclusive(int min, int max);
    // A fraction v in [0, 1] (53 bits over 2^53 - 1) in single precision, then v / (1 / (max - min)) + min,
    // all in single precision.
    float floatRange(float min, float max);

    // When set, every draw is appended here (not owned).
    std::vector<Draw>* trace = nullptr;

private:
    std::uint64_t fraction53();
    int intSpan(int min, int n, Draw::Kind kind, int max);

    std::array<std::uint32_t, 624> mt_{};
    int index_ = 624;
};
