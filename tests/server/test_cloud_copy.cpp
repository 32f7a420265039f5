// The server's own merge of cloud copies: each rule keeps the right value, any order of merges ends in the
// same copy, and uploads are checked whole.
#include "server/ApiError.h"
#include "server/CloudCopy.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace hoplark::server {
namespace {

using nlohmann::json;
// Server time handed to parseUpload. The small stamps used in most tests lie far below it, so they
// are kept as sent.
constexpr std::int64_t kNow = 1'767'268'800'000;

// Starts from a default copy and merges the uploads in the order given, so callers test order by
// rearranging the vector. An upload that parseUpload rejects throws out of here.
CloudCopy mergedFrom(const std::vector<json>& uploads) {
    CloudCopy copy;
    for (const auto& upload : uploads) {
        for (const auto& value : CloudCopy::parseUpload(upload, kNow))
            copy.merge(value);
    }
    return copy;
}

// Builds an upload of one variable with its stamp. The doubled braces matter: a list holding one
// name and value pair becomes a JSON object with that key.
json upload(const std::string& name, json value, std::int64_t stamp) {
    return json{{"variables", {{name, std::move(value)}}}, {"stamps", {{name, stamp}}}};
}

TEST(CloudCopyTest, EachRuleKeepsTheRightValue) {
    struct Case {
        const char* name;
        json first;
        std::int64_t firstStamp;
        json second;
        std::int64_t secondStamp;
        json kept;
    };
    // Stamps and values often point in opposite directions, so a variable under the wrong rule
    // fails its row. HighestDailyModeScore goes by stamp despite its name: 120 at 10 against 0 at
    // 20 keeps 0.
    const Case cases[] = {
        // keep-highest: the stamp does not matter
        {"HighestNormalModeScore", 450, 10, 300, 20, 450},
        {"HighestNormalModeScore", 300, 20, 450, 10, 450},
        {"InitializedCloudSave", true, 10, false, 20, true}, // true beats false
        {"InitializedCloudSave", false, 20, true, 10, true},
        // keep-lowest with 0 unset
        {"FirstInitializationDate", 3652.5, 10, 3700.25, 5, 3652.5},
        {"FirstInitializationDate", 0.0, 30, 3700.25, 5, 3700.25}, // unset never wins
        {"FirstInitializationDate", 3700.25, 5, 0.0, 30, 3700.25},
        // keep-latest by stamp, whatever the value
        {"HighestDailyModeScore", 120, 10, 0, 20, 0},
        {"HighestDailyModeScore", 0, 20, 120, 10, 0},
        {"AskForReviewLater", true, 10, false, 20, false},
        {"PlayerName", "Hopper", 30, "Zed", 20, "Hopper"},
        // keep-latest with equal stamps: the greater value, in both orders
        {"LastDailySeed", 7, 10, 9, 10, 9},
        {"LastDailySeed", 9, 10, 7, 10, 9},
    };
    for (const auto& c : cases) {
        const auto copy = mergedFrom({upload(c.name, c.first, c.firstStamp), upload(c.name, c.second, c.secondStamp)});
        EXPECT_EQ(copy.toJson()["variables"][c.name], c.kept)
            << c.name << ": " << c.first << "@" << c.firstStamp << " then " << c.second << "@" << c.secondStamp;
        // Merges the same two uploads the other way round and expects the same value, so a rule
        // that favours whichever arrives last or first is caught even in rows listed in one order.
        EXPECT_EQ(copy.toJson()["variables"][c.name], mergedFrom({upload(c.name, c.second, c.secondStamp),
                                                                 upload(c.name, c.first, c.firstStamp)})
                                                          .toJson()["variables"][c.name])
            << c.name << " depends on the order";
    }
}

TEST(CloudCopyTest, DefaultsAreTheGamesAndAnUploadAtADefaultChangesNothing) {
    const CloudCopy fresh;
    const json all = fresh.toJson();
    // A fresh copy lists every variable, not just those that were uploaded.
    EXPECT_EQ(all["variables"].size(), kCloudVariableCount);
    EXPECT_EQ(all["variables"]["HighestMultiplier"], 1);
    EXPECT_EQ(all["variables"]["AskForReviewLater"], true);
    EXPECT_EQ(all["variables"]["PlayerName"], "0");
    CloudCopy copy;
    // The upload carries no stamps, which parseUpload accepts. merge returns false when the value
    // leaves the copy as it was.
    for (const auto& value : CloudCopy::parseUpload(json{{"variables", {{"HighestMultiplier", 1}}}}, kNow))
        EXPECT_FALSE(copy.merge(value));
    // Compares the whole stored form, so a side effect on another variable would show too.
    EXPECT_EQ(copy.toStored(), fresh.toStored());
}

// Random uploads of every variable, merged in every order of four devices, give one and the same copy.
TEST(CloudCopyTest, MergesInAnyOrderEndInTheSameCopy) {
    // The fixed seed gives the same uploads on every run, so a failure can be repeated.
    std::mt19937_64 random(5);
    std::vector<json> devices;
    for (int d = 0; d < 4; ++d) {
        // Explicit objects, because a default json is null and would stay null for a device that
        // wrote nothing.
        json variables = json::object();
        json stamps = json::object();
        for (const auto& column : cloudVariableTable()) {
            if (random() % 3 == 0) continue; // each device wrote only some
            const std::int64_t small = static_cast<std::int64_t>(random() % 4); // ties are common
            // The value must have the column's own JSON type, or parseUpload would reject the
            // upload. The halves 0, 0.5, 1 and 1.5 are exact in single precision, so no rounding
            // enters the comparison.
            switch (column.type) {
            case CloudType::Int: variables[column.name] = small; break;
            case CloudType::Bool: variables[column.name] = small % 2 == 0; break;
            case CloudType::Float: variables[column.name] = static_cast<double>(small) * 0.5; break;
            case CloudType::String: variables[column.name] = std::string(1, static_cast<char>('a' + small)); break;
            }
            // Three possible stamps among four devices make equal stamps frequent, which exercises
            // the tie rule of keep-latest as well as its normal case.
            stamps[column.name] = static_cast<std::int64_t>(random() % 3);
        }
        devices.push_back(json{{"variables", variables}, {"stamps", stamps}});
    }
    // next_permutation stops after the last order in sorted sequence, so starting sorted is what
    // makes the loop visit all 24.
    std::vector<int> order = {0, 1, 2, 3};
    const std::string expected = mergedFrom(devices).toStored();
    // The body runs before the first permutation step, so the starting order is checked too, with
    // its repeated device.
    do {
        std::vector<json> sequence;
        for (int i : order)
            sequence.push_back(devices[static_cast<std::size_t>(i)]);
        // For order {2, 0, 3, 1} the merges run 2, 0, 3, 1, 0: a device that uploads again after
        // others must not change the result.
        sequence.push_back(devices[static_cast<std::size_t>(order[1])]); // merging again changes nothing
        EXPECT_EQ(mergedFrom(sequence).toStored(), expected);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(CloudCopyTest, UploadsAreCheckedWhole) {
    struct Case {
        const char* what;
        json copy;
        const char* error;
    };
    // Most rows break one rule just past its edge: 2147483648 is one above the largest 32-bit int,
    // 257 characters one above the text limit, and the large stamp is 2^53 + 1. The value 300.0 is
    // whole but held as a float, so it is refused for an int. In the unknown name row a valid
    // variable stands beside the bad one, and the upload still fails as a whole.
    const Case cases[] = {
        {"not an object", json::array(), "InvalidParams"},
        {"no variables", json{{"stamps", json::object()}}, "InvalidParams"},
        {"unknown name", json{{"variables", {{"HighestNormalModeScore", 1}, {"Gold", 5}}}}, "UnknownVariable"},
        {"unknown stamp", json{{"variables", json::object()}, {"stamps", {{"Gold", 5}}}}, "UnknownVariable"},
        {"int as text", json{{"variables", {{"HighestNormalModeScore", "300"}}}}, "InvalidParams"},
        {"int as float", json{{"variables", {{"HighestNormalModeScore", 300.0}}}}, "InvalidParams"},
        {"int past 32 bits", json{{"variables", {{"HighestNormalModeScore", 2147483648LL}}}}, "InvalidParams"},
        {"bool as 1", json{{"variables", {{"InitializedCloudSave", 1}}}}, "InvalidParams"},
        {"float past single precision", json{{"variables", {{"FirstInitializationDate", 1e39}}}}, "InvalidParams"},
        {"long text", json{{"variables", {{"PlayerName", std::string(257, 'x')}}}}, "InvalidParams"},
        {"negative stamp", upload("LastRunScore", 3, -1), "InvalidParams"},
        {"stamp past 2^53", upload("LastRunScore", 3, 9'007'199'254'740'993LL), "InvalidParams"},
        {"stamp as float", json{{"variables", {{"LastRunScore", 3}}}, {"stamps", {{"LastRunScore", 1.5}}}},
         "InvalidParams"},
    };
    for (const auto& c : cases) {
        try {
            CloudCopy::parseUpload(c.copy, kNow);
            // Reached when parseUpload returns without throwing. It records the failure and lets
            // the remaining rows run.
            ADD_FAILURE() << c.what << " was taken";
        } catch (const ApiError& e) {
            EXPECT_EQ(e.status, 400) << c.what;
            // The status is 400 in every row, so the code is what tells an unknown variable from a
            // malformed value.
            EXPECT_EQ(e.code, c.error) << c.what;
        }
    }
    // The limits themselves are taken.
    EXPECT_EQ(CloudCopy::parseUpload(json{{"variables", {{"HighestNormalModeScore", 2147483647},
                                                         {"PlayerName", std::string(256, 'x')}}}},
                                     kNow)
                  .size(),
              2u);
}

// A device whose clock runs ahead does not win every later keep-latest merge: its stamp counts as the
// server's time of the upload.
TEST(CloudCopyTest, StampsAheadOfTheServerCountAsItsTime) {
    CloudCopy copy;
    // The stamp sent is 86,400,000 ahead of kNow and is lowered to kNow itself, as the next check
    // shows.
    for (const auto& v : CloudCopy::parseUpload(upload("LastRunScore", 900, kNow + 86'400'000), kNow))
        copy.merge(v);
    EXPECT_EQ(copy.entry(*cloudVariableIndex("LastRunScore")).stamp, kNow);
    // Here the server's time is kNow + 10, so the stamp kNow + 5 is not ahead and stands. It is
    // later than the stored kNow, so 40 replaces the larger 900; had the first stamp been kept as
    // sent, 900 would have won.
    for (const auto& v : CloudCopy::parseUpload(upload("LastRunScore", 40, kNow + 5), kNow + 10))
        copy.merge(v);
    EXPECT_EQ(copy.toJson()["variables"]["LastRunScore"], 40);
}

TEST(CloudCopyTest, StoredCopiesReadBackEqual) {
    // Covers each of the four value types, with a fraction that binary holds exactly, a letter
    // outside ASCII, and a stamp for just one variable.
    const auto copy = mergedFrom({json{{"variables", {{"HighestNormalModeScore", 300},
                                                      {"FirstInitializationDate", 3652.125},
                                                      {"PlayerName", "Hopper \u00e9"},
                                                      {"InitializedCloudSave", true}}},
                                       {"stamps", {{"HighestNormalModeScore", 12}}}}});
    // Comparing stored text after a round trip checks every variable at once, including those left
    // at their defaults.
    EXPECT_EQ(CloudCopy::fromStored(copy.toStored()).toStored(), copy.toStored());
    // Damaged or foreign stored text reads as the defaults, never as a crash.
    EXPECT_EQ(CloudCopy::fromStored("not json").toStored(), CloudCopy().toStored());
}

} // namespace
} // namespace hoplark::server
