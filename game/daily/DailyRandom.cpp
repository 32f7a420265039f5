/*
 * Draws the daily level's numbers from a 624-word Mersenne Twister state. The constructor fills
 * the state, next() renews it in blocks and hands out one tempered word per call, and fraction53()
 * joins two of those words for the integer and float draws. Since all draws share one position in
 * the sequence, adding, dropping or reordering a single draw changes the results after it.
 */
#include "game/daily/DailyRandom.h"

#include <limits>

namespace {
constexpr int kN = 624;
constexpr int kM = 397;
constexpr std::uint32_t kMatrixA = 0x9908b0dfu;
constexpr std::uint32_t kUpper = 0x80000000u;
constexpr std::uint32_t kLower = 0x7fffffffu;
constexpr double kTwo53 = 9007199254740992.0;  // 2^53
}  // namespace

DailyRandom::DailyRandom(std::uint32_t seed) {
    // init_genrand
    mt_[0] = seed;
    for (int i = 1; i < kN; ++i)
        mt_[static_cast<std::size_t>(i)] =
            1812433253u * (mt_[static_cast<std::size_t>(i - 1)] ^ (mt_[static_cast<std::size_t>(i - 1)] >> 30)) +
            static_cast<std::uint32_t>(i);
    // Marks the block as used up, so the first next() mixes the seeded words before handing any
    // out.
    index_ = kN;
}

std::uint32_t DailyRandom::next() {
    if (index_ >= kN) {
        // The renewal works in place and in rising order: from k = 227 on, (k + 397) % 624 wraps
        // round to words already renewed in this pass.
        for (int k = 0; k < kN; ++k) {
            std::uint32_t y = (mt_[static_cast<std::size_t>(k)] & kUpper) |
                              (mt_[static_cast<std::size_t>((k + 1) % kN)] & kLower);
            std::uint32_t v = mt_[static_cast<std::size_t>((k + kM) % kN)] ^ (y >> 1);
            if ((y & 1u) != 0u) v ^= kMatrixA;
            mt_[static_cast<std::size_t>(k)] = v;
        }
        index_ = 0;
    }
    std::uint32_t y = mt_[static_cast<std::size_t>(index_++)];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

std::uint64_t DailyRandom::fraction53() {
    // Keeps the top 27 bits of one output and the top 26 of the next; the first must be drawn
    // first.
    std::uint64_t a = next() >> 5;
    std::uint64_t b = next() >> 6;
    return a * 67108864ull + b;  // a * 2^26 + b
}

int DailyRandom::intSpan(int min, int n, Draw::Kind kind, int max) {
    int result = min;
    if (n != 1) {
        double u = static_cast<double>(fraction53()) / kTwo53;
        // u stays below 1, so max is the highest result: min 2, n 4 and u 0.5 give 4.
        result = min + static_cast<int>(u * static_cast<double>(n));
    }
    if (trace != nullptr) trace->push_back({kind, static_cast<double>(min), static_cast<double>(max), static_cast<double>(result)});
    return result;
}

int DailyRandom::intInclusive(int min, int max) { return intSpan(min, max + 1 - min, Draw::Kind::Int, max); }

int DailyRandom::intExclusive(int min, int max) { return intSpan(min, max - min, Draw::Kind::IntExcl, max); }

float DailyRandom::floatRange(float min, float max) {
    const float v = static_cast<float>(static_cast<double>(fraction53()) / (kTwo53 - 1.0));
    const float span = max - min;
    // An empty span gives min: v / infinity is 0 (spelt out so that no division by zero is evaluated).
    const float inverse = span == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / span;
    const float result = v / inverse + min;
    if (trace != nullptr) trace->push_back({Draw::Kind::Float, min, max, result});
    return result;
}
