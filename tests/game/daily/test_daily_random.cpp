// The daily random source: the published generator's outputs and the three draw mappings.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "game/daily/DailyRandom.h"

TEST(DailyRandom, RawOutputsAreThePublishedGenerators) {
    // The reference sequence of init_genrand(5489): its 10000th output is 4123659995.
    DailyRandom r(5489u);
    std::uint32_t v = 0;
    for (int i = 0; i < 10000; ++i) v = r.next();
    EXPECT_EQ(v, 4123659995u);
    // And for other seeds, including ones that only fit unsigned (a negative daily seed's bits).
    for (std::uint32_t seed : {0u, 1u, 17202612u, 0xffffffffu, static_cast<std::uint32_t>(-5)}) {
        DailyRandom mine(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 1500; ++i) ASSERT_EQ(mine.next(), reference()) << "seed " << seed << " output " << i;
    }
}

// The fraction of one draw, built from the reference generator's two outputs.
double fraction(std::mt19937& g, double divisor) {
    std::uint64_t a = g() >> 5, b = g() >> 6;
    return static_cast<double>(a * 67108864ull + b) / divisor;
}

TEST(DailyRandom, DrawsMapTwoOutputsAsTheLevelDoes) {
    DailyRandom r(17202612u);
    std::vector<DailyRandom::Draw> trace;
    r.trace = &trace;
    std::mt19937 g(17202612u);
    const double two53 = 9007199254740992.0;
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(r.intInclusive(0, 100), static_cast<int>(fraction(g, two53) * 101.0));
        EXPECT_EQ(r.intExclusive(2, 4), 2 + static_cast<int>(fraction(g, two53) * 2.0));
        float v = static_cast<float>(fraction(g, two53 - 1.0));
        float inv = 1.0f / (35.0f - 22.0f);
        EXPECT_EQ(r.floatRange(22.0f, 35.0f), v / inv + 22.0f);
    }
    ASSERT_EQ(trace.size(), 600u);
    EXPECT_EQ(trace[0].kind, DailyRandom::Draw::Kind::Int);
    EXPECT_EQ(trace[1].kind, DailyRandom::Draw::Kind::IntExcl);
    EXPECT_EQ(trace[2].kind, DailyRandom::Draw::Kind::Float);
    EXPECT_EQ(trace[2].min, 22.0);
    EXPECT_EQ(trace[2].max, 35.0);
}

TEST(DailyRandom, SingleValueSpansConsumeNothingAndEmptyFloatSpansGiveTheirMin) {
    DailyRandom r(7u), reference(7u);
    EXPECT_EQ(r.intInclusive(5, 5), 5);
    EXPECT_EQ(r.intExclusive(3, 4), 3);
    EXPECT_EQ(r.intInclusive(0, 0), 0);
    EXPECT_EQ(r.next(), reference.next());  // nothing was consumed above
    EXPECT_EQ(r.floatRange(1.75f, 1.75f), 1.75f);
    EXPECT_EQ(r.floatRange(-0.0f, 0.0f), 0.0f);
    reference.next(), reference.next(), reference.next(), reference.next();
    EXPECT_EQ(r.next(), reference.next());  // two outputs each, even for an empty span
}

TEST(DailyRandom, FloatDrawsStayWithinTheirBoundsAtTheFractionsEnds) {
    // v = 1 (all 53 bits set) gives max; v = 0 gives min: both ends are reachable, nothing beyond.
    DailyRandom r(99u);
    for (int i = 0; i < 20000; ++i) {
        float f = r.floatRange(0.001f, 1.0f);
        ASSERT_GE(f, 0.001f);
        ASSERT_LE(f, 1.0f);
        int k = r.intInclusive(0, 50);
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 50);
    }
}
