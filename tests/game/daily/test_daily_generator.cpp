// The daily level generator without a scene: run start, progression rules, patterns and the take-backs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/daily/DailyLevelGenerator.h"
#include "tests/game/daily/DailyFieldFake.h"

using Type = SpawnParam::ObstacleType;
using Record = DailyLevelGenerator::Record;

namespace {

// A generator whose handed-out records are listed, after a fresh run start and `steps` further steps.
struct Level {
    // The field is declared before the generator because members are built in this order and the
    // generator takes the field by reference. The generator also points at this object's own
    // record list, so a Level should not be copied.
    DailyFieldFake field;
    DailyLevelGenerator gen{field};
    std::vector<Record> records;
    explicit Level(int seed, int steps = 0, int colors = 5) {
        // Set before begin, which already hands out the opening records; set later, the list would
        // miss them.
        gen.handedOut = &records;
        gen.begin(seed, colors);
        for (int i = 0; i < steps; ++i) gen.spawnStep();
    }
};

// Floats are compared exactly on purpose: the same seed must repeat the same values, not merely
// close ones.
bool sameRecord(const Record& a, const Record& b) {
    const SpawnParam &p = a.param, &q = b.param;
    return a.id == b.id && p.type == q.type && p.superBlack == q.superBlack && p.allBlack == q.allBlack &&
           p.forceWorthExtra == q.forceWorthExtra && p.distance == q.distance && p.spawnAngle == q.spawnAngle &&
           p.scale.x == q.scale.x && p.angularVelocity.z == q.angularVelocity.z &&
           p.movementLength.x == q.movementLength.x && p.movementLength.y == q.movementLength.y &&
           p.obstacleAngle == q.obstacleAngle && a.lineRequested == b.lineRequested;
}

// A record has no mark for a bottom orb, so it is recognised by its distance, scale and colour. An
// orb that becomes record 1 lies at 23 and is not recognised here.
bool isOrb(const Record& r) { return r.param.distance == 18.0f && r.param.scale.x == 1.0f && !r.param.superBlack; }

}  // namespace

TEST(DailyGenerator, TheSameSeedGivesTheSameLevelAndAnotherSeedAnother) {
    Level a(17202612, 600), b(17202612, 600), c(520271, 600);
    ASSERT_EQ(a.records.size(), b.records.size());
    for (std::size_t i = 0; i < a.records.size(); ++i) ASSERT_TRUE(sameRecord(a.records[i], b.records[i])) << i;
    // The two levels may differ in length, so only their common part is compared. More than half
    // must differ, which leaves room for records that agree by chance.
    std::size_t n = std::min(a.records.size(), c.records.size()), differ = 0;
    for (std::size_t i = 0; i < n; ++i) differ += sameRecord(a.records[i], c.records[i]) ? 0 : 1;
    EXPECT_GT(differ, n / 2);
}

TEST(DailyGenerator, TypeTableIsSortedWithTheLastRowAlwaysPossible) {
    for (int seed = 0; seed < 200; ++seed) {
        DailyFieldFake field;
        DailyLevelGenerator gen(field);
        gen.seedAndTables(seed, 0);
        ASSERT_EQ(gen.probs.size(), 4u);
        // Collects the shapes, since a table with one shape twice could still be sorted and have
        // four rows.
        std::set<Type> types;
        int sum = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            types.insert(gen.probs[i].type);
            sum += gen.probs[i].p;
            if (i > 0) {
                ASSERT_LE(gen.probs[i - 1].p, gen.probs[i].p);
            }
        }
        EXPECT_EQ(types.size(), 4u) << "every shape once";
        EXPECT_LE(sum, 100);
        // With every p below the draw, the last row's type is taken.
        gen.probs = {{0, Type::CIRCLE}, {0, Type::SQUARE}, {0, Type::TRIANGLE}, {0, Type::TUBE}};
        EXPECT_EQ(gen.typeFromTable(), Type::TUBE);
    }
}

TEST(DailyGenerator, ColourDrawIsTheFirstDrawAndAPaletteOfOneConsumesNothing) {
    DailyFieldFake f1, f2, f3;
    DailyLevelGenerator withColour(f1), single(f2), none(f3);
    std::optional<int> c = withColour.seedAndTables(42, 6);
    ASSERT_TRUE(c.has_value());
    // A new random source with the same seed gives this value as its first draw, so nothing was
    // drawn before the colour. Six colours give an index from 0 to 5, both ends included.
    EXPECT_EQ(*c, DailyRandom(42u).intInclusive(0, 5));
    EXPECT_EQ(single.seedAndTables(42, 1), std::optional<int>(0));
    EXPECT_FALSE(none.seedAndTables(42, 0).has_value());
    // A palette of one and no palette leave the same draws for the level.
    for (std::size_t i = 0; i < 4; ++i) {
        // An extra draw for the single colour would shift the draws that build the table, so equal
        // tables show that none was made.
        EXPECT_EQ(single.probs[i].p, none.probs[i].p);
        EXPECT_EQ(single.probs[i].type, none.probs[i].type);
    }
}

TEST(DailyGenerator, OpeningRecordsAreWhiteAndTheFirstLiesAt23) {
    for (int seed : {0, 1, 7, 17202612, 520271, -3}) {
        Level l(seed);
        std::vector<Record> regular;
        for (const Record& r : l.records)
            if (!isOrb(r)) regular.push_back(r);
        // Also guarantees that the fixed indexes used below exist.
        ASSERT_GE(regular.size(), 3u);
        EXPECT_EQ(regular[0].id, 1);
        EXPECT_EQ(regular[0].param.distance, 23.0f);
        for (const Record& r : l.records)
            if (r.id <= 3) {
                EXPECT_FALSE(r.param.superBlack) << "seed " << seed << " id " << r.id;
            }
        // The first bottom orb is laid at angle 0 right after the first spawn.
        EXPECT_TRUE(isOrb(l.records[1]));
        EXPECT_EQ(l.records[1].param.spawnAngle, 0.0f);
    }
}

TEST(DailyGenerator, ChanceOfBlackClimbsToOneBy129) {
    Level l(17202612);
    while (l.gen.idCounter < 140) l.gen.spawnStep();
    EXPECT_EQ(l.gen.chanceOfSuperBlack, 1.0f);
    DailyFieldFake f;
    DailyLevelGenerator g(f);
    g.seedAndTables(1, 0);
    // The chance stays at 0.1 up to id 3 and then follows the id: 0.128 at 4, 0.45 at 50 and 0.996
    // at 128. At 129 the sum is 1.003 and is capped at 1.
    for (int id : {3, 4, 50, 128, 129}) {
        g.idCounter = id;
        g.UpdateNextSpawnParams();
        float expected = id <= 3 ? 0.1f : std::min(1.0f, 0.1f + 0.007f * static_cast<float>(id));
        EXPECT_EQ(g.chanceOfSuperBlack, expected) << id;
    }
    EXPECT_EQ(g.chanceOfSuperBlack, 1.0f);
}

TEST(DailyGenerator, WhiteRecordsOutsidePatternsNeverJumpMoreThanTenOutwards) {
    for (int seed : {3, 17202612, 99}) {
        DailyFieldFake field;
        DailyLevelGenerator gen(field);
        gen.begin(seed, 0);
        for (int i = 0; i < 2000; ++i) {
            // The state is read before the call because making a record changes it, and the rule
            // depends on how things stood before.
            const float before = gen.lastWhiteDistance;
            const bool lastExtra = gen.lastSpawnParam && gen.lastSpawnParam->param.forceWorthExtra;
            const int left = gen.spawnsLeftInGroup;
            const bool line = gen.spawnBlackLine;
            std::optional<Record> r = gen.getNextGroupSpawnParam();
            if (!r) {
                // The call has already counted an id for the record it did not make. No spawn pass
                // is running here to take it back, so the test does.
                gen.idCounter -= 1;
                continue;
            }
            // Leaves only white records that stand outside a group before and after the call, with
            // no black line, no extra-worth record before them and an earlier white distance to
            // measure from.
            if (!r->param.superBlack && left <= 0 && gen.spawnsLeftInGroup <= 0 && !line && !lastExtra && before > 0.0f &&
                r->param.obstacleAngle == -1000.0f) {
                // Only the way outwards is limited: after a white record at 23 the next may lie at
                // 33 at most, or anywhere closer in. The small margin allows for float rounding.
                ASSERT_LE(r->param.distance - before, 10.0f + 1e-4f) << "seed " << seed << " id " << r->id;
            }
            gen.SpawnBottomWhiteOrb();
        }
    }
}

TEST(DailyGenerator, RefusedBlackRecordTakesItsIdBackAndKeepsTheAngle) {
    // Regular spawns only, after the opening: the first black regular record (not a wall piece) is refused.
    DailyFieldFake field;
    DailyLevelGenerator gen(field);
    field.gen = &gen;
    std::vector<Record> records;
    gen.handedOut = &records;
    gen.begin(17202612, 5);
    bool refused = false;
    // Installed after begin, so the opening is never refused. It says no exactly once: the last
    // line sets the flag and returns it in one assignment, and later tests for empty space pass
    // again.
    field.refuse = [&](const SpawnParam&) {
        if (refused || gen.blackWall || gen.spawnBlackLine) return false;
        return refused = true;
    };
    // Repeats single passes until one meets the refusal. That pass must hand out nothing and leave
    // the id counter where it was.
    while (true) {
        std::size_t before = records.size();
        const int id = gen.idCounter;
        gen._spawn();
        if (refused) {
            ASSERT_EQ(records.size(), before);
            ASSERT_EQ(gen.idCounter, id);
            break;
        }
    }
    const int refusedId = field.testedIds.back();
    const float refusedAngle = field.testedAngles.back();
    EXPECT_EQ(gen.nextSpawnAngle, refusedAngle) << "a refusal does not move the spawn angle";
    // If the refused record had id 20, the counter is back at 19 and the next pass hands out 20
    // again, at the same angle.
    EXPECT_EQ(gen.idCounter, refusedId - 1) << "the refused record's id is taken back";
    // The next pass draws a record for the same angle with the same id.
    const std::size_t handed = records.size();
    gen._spawn();
    ASSERT_EQ(records.size(), handed + 1);
    EXPECT_EQ(records.back().id, refusedId);
    EXPECT_EQ(records.back().param.spawnAngle, refusedAngle);
}

TEST(DailyGenerator, ExhaustedPoolDropsTheRecordAndTakesItsIdBackButTheAngleMovesOn) {
    DailyFieldFake field;
    // Takes are counted from 1, so the very first record of the run finds no obstacle.
    field.noObstacle = {1};
    DailyLevelGenerator gen(field);
    std::vector<Record> records;
    gen.handedOut = &records;
    gen.begin(5, 5);
    // The first record found no obstacle: its id went to the bottom orb laid after it (which, as record 1,
    // lies at 23), and the next regular record lies 10 degrees on.
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0].id, 1);
    EXPECT_EQ(records[0].param.scale.x, 1.0f);
    EXPECT_EQ(records[0].param.spawnAngle, 0.0f);
    EXPECT_EQ(records[0].param.distance, 23.0f);
    EXPECT_EQ(records[1].id, 2);
    // Unlike a refusal for lack of space, a missing obstacle uses up its angle: the dropped record
    // had 0, so the next regular one gets 10.
    EXPECT_EQ(records[1].param.spawnAngle, 10.0f);
}
