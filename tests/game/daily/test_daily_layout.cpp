// The layout tool: the generator alone with scripted answers, as JSON that reads back exactly.

#include <gtest/gtest.h>

#include "game/daily/DailyChallengeLevel.h"
#include "tests/game/daily/DailyFieldFake.h"
#include "game/tools/DailyLayout.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {
// Runs the tool and parses its text, so output that is not valid JSON throws and fails the test.
// With the default of no colours, the colour index is null.
json layout(long long seed, long long count, std::set<long long> occupied = {}, std::set<long long> noObstacle = {},
            bool trace = false, int colors = 0) {
    DailyLayoutOptions o;
    o.seed = seed;
    o.count = count;
    o.occupied = std::move(occupied);
    o.noObstacle = std::move(noObstacle);
    o.trace = trace;
    o.colors = colors;
    return json::parse(dailyLayout(o));
}
}  // namespace

TEST(DailyLayout, ListsExactlyCountRecordsAfterWholeSteps) {
    // Counts of 0 and 1 are smaller than the opening, which is made as a whole. The list is cut to
    // the count, while the state describes everything that was made.
    for (long long k : {0LL, 1LL, 40LL, 1000LL}) {
        json j = layout(17202612, k);
        ASSERT_EQ(j["records"].size(), static_cast<std::size_t>(k));
        EXPECT_EQ(j["seed"], 17202612);
        EXPECT_EQ(j["firstOutputs"].size(), 10u);
        EXPECT_TRUE(j["colorIndex"].is_null());
        EXPECT_EQ(j["probs"].size(), 4u);
        // At least the opening's 16 regular records were made, whatever the count.
        EXPECT_GE(j["state"]["idCounter"].get<int>(), 16);
    }
}

TEST(DailyLayout, FloatsReadBackAsTheSameSinglePrecisionValues) {
    json j = layout(520271, 300);
    // The same level made directly: every printed float reads back to the generator's own value.
    DailyFieldFake field;
    DailyLevelGenerator gen(field);
    std::vector<DailyLevelGenerator::Record> records;
    gen.handedOut = &records;
    gen.begin(520271, 0);
    while (records.size() < 300) gen.spawnStep();
    for (std::size_t i = 0; i < 300; ++i) {
        const json& r = j["records"][i];
        const SpawnParam& p = records[i].param;
        // Stricter than the float check below: a printed 0.1 reads back as the right float, but as
        // a double it differs from the widened 0.1f, which is about 0.1000000015. Enough digits
        // must be printed for both.
        ASSERT_EQ(r["distance"].get<double>(), static_cast<double>(p.distance)) << i;
        ASSERT_EQ(r["distance"].get<float>(), p.distance) << i;
        ASSERT_EQ(r["pos"][0].get<double>(), static_cast<double>(p.pos.x)) << i;
        ASSERT_EQ(r["scale"][0].get<float>(), p.scale.x) << i;
        ASSERT_EQ(r["obstacleAngle"].get<float>(), p.obstacleAngle) << i;
        ASSERT_TRUE(r["spawnAngle"].is_number_float()) << "floats stay floats, even whole ones";
    }
}

TEST(DailyLayout, ScriptedRefusalsChangeTheLevelOnlyFromWhereTheyHappen) {
    json plain = layout(17202612, 300);
    // The scripted numbers count from 1: here the second test for empty space fails, and in the
    // next line the fifth take.
    json refused = layout(17202612, 300, {2});
    json noPool = layout(17202612, 300, {}, {5});
    // Up to the first record that met the scripted answer the two runs agree.
    auto firstDifference = [](const json& a, const json& b) {
        std::size_t i = 0;
        while (i < a["records"].size() && a["records"][i] == b["records"][i]) ++i;
        return i;
    };
    std::size_t d1 = firstDifference(plain, refused), d2 = firstDifference(plain, noPool);
    EXPECT_GT(d1, 0u);
    EXPECT_LT(d1, 300u);
    // The four takes before it fill indexes 0 to 3 in both lists, so index 4 is the first that can
    // differ.
    EXPECT_EQ(d2, 4u) << "the fifth take found no obstacle: its record is missing from the list";
}

TEST(DailyLayout, ColourDrawComesFirstAndTheTraceStartsWithIt) {
    json j = layout(42, 1, {}, {}, true, 6);
    ASSERT_TRUE(j["colorIndex"].is_number_integer());
    // A traced draw lists its kind, lower end, upper end and result. Six colours make the first
    // one an int draw from 0 to 5.
    const json& first = j["draws"][0];
    EXPECT_EQ(first[0], "int");
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(first[2], 5);
    EXPECT_EQ(first[3], j["colorIndex"]);
    // Then the shuffle of the type table: four draws with the upper end excluded.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(j["draws"][static_cast<std::size_t>(i)][0], "intExcl");
}

TEST(DailyLayout, NegativeSeedPlaysTodaysDateSeed) {
    // The seed is day, year and month written one after another without padding: 17, 2026, 12
    // gives 17202612, and 5, 2027, 1 gives 520271. The label has the order month, day, year, also
    // without padding.
    EXPECT_EQ(dateSeed(2026, 12, 17), 17202612);
    EXPECT_EQ(dateSeed(2027, 1, 5), 520271);
    EXPECT_EQ(tournamentLabel(2026, 12, 17), "12.17.2026");
    EXPECT_EQ(tournamentLabel(2027, 1, 5), "1.5.2027");
    EXPECT_EQ(layout(-1, 1)["seed"].get<int>(), DailyChallengeLevel::todaySeed());
    // Any negative seed means today, not only -1, and the seed kept in the state is the replaced
    // one.
    EXPECT_EQ(layout(-7, 1)["state"]["currentSeed"].get<int>(), DailyChallengeLevel::todaySeed());
}
