/*
 * Checks how the records kept in CloudVariables take writes, merge a remote copy and survive their
 * file. A write or a remote value is judged by the variable's own rule (highest, lowest or
 * latest), and a stamp beside each value tells which of two writes came later. The variables are
 * static and shared by the whole process, so a test, and a table case that counts on defaults,
 * resets them first. The file tests attach a path, save, and attach again to see what a new start
 * would load.
 */
#include "game/services/CloudVariables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

namespace fs = std::filesystem;
using CV = CloudVariables;
using nlohmann::json;

namespace {

// Resetting on both sides keeps values, stamps and the attached file of one test out of the next,
// whichever order they run in. The log member captures messages for the tests that check why a
// copy was refused.
class CloudVariablesTest : public ::testing::Test {
protected:
    void SetUp() override { CV::detachAndReset(); }
    void TearDown() override { CV::detachAndReset(); }
    LogCapture log;
};

// Each case starts from the defaults, makes its writes, and names the value that must be left.
struct WriteCase {
    const char* name;
    // Run right after a reset, so the first write meets the default value.
    std::function<void()> writes;
    std::function<bool()> holds;
};

TEST_F(CloudVariablesTest, WritesFollowEachVariablesMergeRule) {
    // HighestMultiplier starts at 1, so 0 is refused even as the first write. Under the lowest
    // rule 0 means unset: 2500.5 replaces it although it is greater, and a later 0 does not count
    // as an earlier date.
    const WriteCase cases[] = {
        {"highest refuses a smaller value",
         [] { CV::HighestNormalModeScore.set(7); CV::HighestNormalModeScore.set(5); },
         [] { return CV::HighestNormalModeScore.get() == 7; }},
        {"highest takes a greater value", [] { CV::HighestNormalModeScore.set(7); CV::HighestNormalModeScore.set(9); },
         [] { return CV::HighestNormalModeScore.get() == 9; }},
        {"highest refuses going below its default", [] { CV::HighestMultiplier.set(0); },
         [] { return CV::HighestMultiplier.get() == 1; }},
        {"highest bool: false never replaces true",
         [] { CV::InitializedCloudSave.set(true); CV::InitializedCloudSave.set(false); },
         [] { return CV::InitializedCloudSave.get(); }},
        {"latest takes a smaller value", [] { CV::HighestDailyModeScore.set(7); CV::HighestDailyModeScore.set(0); },
         [] { return CV::HighestDailyModeScore.get() == 0; }},
        {"latest bool takes false", [] { CV::DailyModeLocked.set(false); },
         [] { return !CV::DailyModeLocked.get(); }},
        {"latest string", [] { CV::PlayerName.set("Zoë"); }, [] { return CV::PlayerName.get() == "Zoë"; }},
        {"lowest takes the first stamp", [] { CV::FirstInitializationDate.set(2500.5f); },
         [] { return CV::FirstInitializationDate.get() == 2500.5f; }},
        {"lowest refuses a later stamp",
         [] { CV::FirstInitializationDate.set(2500.5f); CV::FirstInitializationDate.set(2600.0f); },
         [] { return CV::FirstInitializationDate.get() == 2500.5f; }},
        {"lowest takes an earlier stamp",
         [] { CV::FirstInitializationDate.set(2500.5f); CV::FirstInitializationDate.set(2400.0f); },
         [] { return CV::FirstInitializationDate.get() == 2400.0f; }},
        {"lowest: writing unset does not unset it",
         [] { CV::FirstInitializationDate.set(2500.5f); CV::FirstInitializationDate.set(0.0f); },
         [] { return CV::FirstInitializationDate.get() == 2500.5f; }},
        {"a value that cannot be stored is refused", [] { CV::FirstInitializationDate.set(NAN); },
         [] { return CV::FirstInitializationDate.get() == 0.0f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases write the same few variables. Without this reset the NAN case, which expects
        // 0, would find a date left by the cases before it.
        CV::detachAndReset();
        c.writes();
        EXPECT_TRUE(c.holds());
    }
}

// The stamp decides merges of latest values, so a refused write must not make an old value look
// new. Here 4 is taken over the default 1, 3 is refused and leaves the stamp alone, and 5 moves it
// on.
TEST_F(CloudVariablesTest, OnlyATakenWriteMovesTheStamp) {
    CV::HighestPhase.set(4);
    std::int64_t taken = CV::HighestPhase.stamp();
    EXPECT_GT(taken, 0);
    CV::HighestPhase.set(3);
    EXPECT_EQ(CV::HighestPhase.stamp(), taken);
    CV::HighestPhase.set(5);
    EXPECT_GT(CV::HighestPhase.stamp(), taken);
    EXPECT_EQ(CV::PlaytimeSecondsTotal.stamp(), 0);  // never written
}

// A remote copy with one variable at a value and stamp.
json remoteWith(const char* key, json value, std::int64_t stamp) {
    // The JSON library reads a braced list of pairs that start with a string as an object, so each
    // inner pair becomes one member, such as "variables": {"HighestPhase": 4}.
    return {{"format", 2}, {"variables", {{key, value}}}, {"stamps", {{key, stamp}}}};
}

TEST_F(CloudVariablesTest, ARemoteCopyMergesByEachVariablesRule) {
    struct Case {
        const char* name;
        std::function<void()> local;
        // A function and not a ready value, because several cases build the remote stamp from the
        // local one, which exists only once local() has run.
        std::function<json()> remote;
        std::function<bool()> holds;
        // Whether the merge must report the variable as changed; a remote value that loses is not
        // reported.
        bool changes;
    };
    // Stamps matter only to the latest cases: a highest or lowest remote wins or loses by value,
    // even with stamp 1. In the last case neither side was ever written, so the rule for equal
    // stamps does not apply and the default "0" stays, though "remote" is the greater string.
    const Case cases[] = {
        {"highest keeps the greater local", [] { CV::HighestNormalModeScore.set(450); },
         [] { return remoteWith("HighestNormalModeScore", 300, 1); },
         [] { return CV::HighestNormalModeScore.get() == 450; }, false},
        {"highest takes the greater remote", [] { CV::HighestNormalModeScore.set(300); },
         [] { return remoteWith("HighestNormalModeScore", 450, 1); },
         [] { return CV::HighestNormalModeScore.get() == 450; }, true},
        {"highest bool: true spreads", [] {}, [] { return remoteWith("InitializedCloudSave", true, 1); },
         [] { return CV::InitializedCloudSave.get(); }, true},
        {"lowest: a set remote fills an unset local", [] {},
         [] { return remoteWith("FirstInitializationDate", 2500.0, 1); },
         [] { return CV::FirstInitializationDate.get() == 2500.0f; }, true},
        {"lowest: an unset remote never wins", [] { CV::FirstInitializationDate.set(2500.0f); },
         [] { return remoteWith("FirstInitializationDate", 0.0, 1); },
         [] { return CV::FirstInitializationDate.get() == 2500.0f; }, false},
        {"lowest: the earlier remote wins", [] { CV::FirstInitializationDate.set(2500.0f); },
         [] { return remoteWith("FirstInitializationDate", 2400.0, 1); },
         [] { return CV::FirstInitializationDate.get() == 2400.0f; }, true},
        {"lowest: the earlier local stays", [] { CV::FirstInitializationDate.set(2400.0f); },
         [] { return remoteWith("FirstInitializationDate", 2500.0, 1); },
         [] { return CV::FirstInitializationDate.get() == 2400.0f; }, false},
        {"latest: a later remote write wins", [] { CV::HighestDailyModeScore.set(120); },
         [] { return remoteWith("HighestDailyModeScore", 0, CV::HighestDailyModeScore.stamp() + 1); },
         [] { return CV::HighestDailyModeScore.get() == 0; }, true},
        {"latest: an earlier remote write loses", [] { CV::HighestDailyModeScore.set(120); },
         [] { return remoteWith("HighestDailyModeScore", 300, CV::HighestDailyModeScore.stamp() - 1); },
         [] { return CV::HighestDailyModeScore.get() == 120; }, false},
        {"latest: on equal stamps the greater remote wins, as on the server", [] { CV::HighestDailyModeScore.set(120); },
         [] { return remoteWith("HighestDailyModeScore", 300, CV::HighestDailyModeScore.stamp()); },
         [] { return CV::HighestDailyModeScore.get() == 300; }, true},
        {"latest: on equal stamps the greater local stays", [] { CV::HighestDailyModeScore.set(300); },
         [] { return remoteWith("HighestDailyModeScore", 120, CV::HighestDailyModeScore.stamp()); },
         [] { return CV::HighestDailyModeScore.get() == 300; }, false},
        {"latest: a remote never written loses to a local default", [] {},
         [] { return json{{"variables", {{"PlayerName", "remote"}}}}; },
         [] { return CV::PlayerName.get() == "0"; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CV::detachAndReset();
        c.local();
        auto changed = CV::mergeRemote(c.remote());
        // An empty optional means the copy was refused; an accepted copy that changes nothing
        // gives an empty list. The size below can be read only in the second case.
        ASSERT_TRUE(changed.has_value());
        EXPECT_TRUE(c.holds());
        EXPECT_EQ(changed->size(), c.changes ? 1u : 0u);
    }
}

TEST_F(CloudVariablesTest, AWriteAfterAMergeBeatsEverythingTheMergeBrought) {
    // The other device's clock runs far ahead of ours.
    std::int64_t ahead = CV::nextStamp() + 1000LL * 3600 * 24 * 365;
    // The merge brings a stamp 31,536,000,000 above the next local one, so a new stamp taken from
    // the local clock alone would lose to it.
    ASSERT_TRUE(CV::mergeRemote(remoteWith("LastRunScore", 80, ahead)).has_value());
    ASSERT_EQ(CV::LastRunScore.get(), 80);
    CV::LastRunScore.set(10);
    EXPECT_GT(CV::LastRunScore.stamp(), ahead);
    // Taken before the second merge and compared after it, so the last check also shows that the
    // losing merge left the stamp as it was.
    json copy = CV::toDocument();
    EXPECT_FALSE(CV::mergeRemote(remoteWith("LastRunScore", 80, ahead))->size());
    EXPECT_EQ(CV::LastRunScore.get(), 10);
    EXPECT_EQ(copy["stamps"]["LastRunScore"].get<std::int64_t>(), CV::LastRunScore.stamp());
}

TEST_F(CloudVariablesTest, AMalformedRemoteCopyIsRefusedWhole) {
    CV::HighestNormalModeScore.set(10);
    // The 900 is valid and would win over 10, but "7" is a string where a number belongs. The
    // score staying at 10 shows that nothing is applied from a copy with one bad value.
    json remote = {{"variables", {{"HighestNormalModeScore", 900}, {"HighestPhase", "7"}}}};
    EXPECT_FALSE(CV::mergeRemote(remote).has_value());
    EXPECT_FALSE(CV::mergeRemote(json::array({1, 2})).has_value());
    EXPECT_EQ(CV::HighestNormalModeScore.get(), 10);
    EXPECT_TRUE(log.contains("\"HighestPhase\" has a wrong type"));
}

TEST_F(CloudVariablesTest, ValuesAndStampsSurviveTheFile) {
    ScratchDir dir("cloudvars");
    fs::path file = dir.path / "cloud-variables.json";
    CV::attach(file);
    CV::HighestNormalModeScore.set(450);
    CV::FirstInitializationDate.set(2500.25f);
    CV::PlayerName.set("Zoë");
    CV::DailyModeLocked.set(false);
    std::int64_t stamp = CV::PlayerName.stamp();
    ASSERT_TRUE(CV::Save());

    // Clears the values in memory, so that the checks below can pass only with what the file
    // holds.
    CV::detachAndReset();
    CV::attach(file);
    EXPECT_EQ(CV::HighestNormalModeScore.get(), 450);
    // Exact comparison works because 2500.25 has an exact binary form and loses nothing as a
    // float.
    EXPECT_EQ(CV::FirstInitializationDate.get(), 2500.25f);
    EXPECT_EQ(CV::PlayerName.get(), "Zoë");
    EXPECT_FALSE(CV::DailyModeLocked.get());
    EXPECT_EQ(CV::PlayerName.stamp(), stamp);
    EXPECT_EQ(CV::HighestPhase.get(), 1);  // absent values keep their defaults
    EXPECT_TRUE(CV::damagedCopy().empty());
    EXPECT_EQ(log.count(engine::log::Level::Error), 0);

    // A copy written before stamps were kept still loads; its values count as never written.
    ScratchDir::write(file, R"({"format": 1, "variables": {"HighestNormalModeScore": 320, "AskForReview": true}})");
    // There is no reset before this attach: the score goes from 450 down to 320, so loading a file
    // replaces the values in memory and does not merge them by the highest rule.
    CV::attach(file);
    EXPECT_EQ(CV::HighestNormalModeScore.get(), 320);
    EXPECT_TRUE(CV::AskForReview.get());
    EXPECT_EQ(CV::AskForReview.stamp(), 0);
    EXPECT_TRUE(CV::damagedCopy().empty());
}

TEST_F(CloudVariablesTest, ADamagedFileIsKeptAsideAndNeverOverwritten) {
    CV::HighestNormalModeScore.set(812);
    CV::PlayerName.set("Zoë");
    // One good document from which most of the damaged ones are made, each by a single change, so
    // that the reason logged can be tied to that change.
    const std::string whole = CV::serialize();
    CV::detachAndReset();
    std::string wrongType = whole;
    wrongType.replace(wrongType.find("812"), 3, "\"812\"");
    std::string notUtf8 = whole;
    // In UTF-8 the name takes four bytes, two of them for the last letter. The bytes ff and fe
    // never occur in UTF-8.
    notUtf8.replace(notUtf8.find("Zoë"), 4, "Zo\xff\xfe");
    std::string outOfRange = whole;
    // This is 2 to the power 32, one more than 32 bits can hold. Cut to 32 bits it would read as
    // 0, the same as the default, so the logged reason is what proves the refusal.
    outOfRange.replace(outOfRange.find("812"), 3, "4294967296");
    std::string tooLarge = whole;
    // The padding goes in before the last closing brace, so the text is still valid JSON and only
    // its size can be refused. The 1,048,576 letters alone reach the limit, and the rest goes past
    // it.
    tooLarge.insert(tooLarge.rfind('}'), ", \"padding\": \"" + std::string(1 << 20, 'x') + "\"");

    const struct {
        const char* name;
        std::string bytes;
        // Text the error message must contain, besides the path of the kept copy.
        const char* reason;
    } cases[] = {
        {"empty", "", "parse error"},
        {"truncated", whole.substr(0, whole.size() / 2), "parse error"},
        {"not UTF-8", notUtf8, "not UTF-8 text"},
        {"wrong type", wrongType, "\"HighestNormalModeScore\" has a wrong type"},
        {"out of range", outOfRange, "\"HighestNormalModeScore\" has a wrong type"},
        {"not an object", "[812]", "not a JSON object"},
        {"far larger than records", tooLarge, "larger than 1048576 bytes"},
        {"bad stamp", R"({"variables": {}, "stamps": {"HighestPhase": -4}})", "the stamp of \"HighestPhase\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("cloudvars-damaged");
        fs::path file = dir.path / "cloud-variables.json";
        ScratchDir::write(file, c.bytes);
        // Leaves only the messages of this attach, for the count of exactly one below.
        log.lines.clear();

        CV::attach(file);
        // From the second case on, the score is still 40 from the case before, so a damaged file
        // must bring back the defaults and not leave the old values standing.
        EXPECT_EQ(CV::HighestNormalModeScore.get(), 0);
        ASSERT_FALSE(CV::damagedCopy().empty());
        fs::path kept = CV::damagedCopy();
        EXPECT_EQ(kept.parent_path(), dir.path);
        // Compared byte for byte: the copy has to hold the damaged content itself, not a repaired
        // or rewritten form of it.
        EXPECT_EQ(ScratchDir::read(kept), c.bytes);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].level, engine::log::Level::Error);
        EXPECT_NE(log.lines[0].message.find(kept.string()), std::string::npos) << log.lines[0].message;
        EXPECT_NE(log.lines[0].message.find(c.reason), std::string::npos) << log.lines[0].message;

        // Play goes on and is saved; the kept copy stays as it was.
        CV::HighestNormalModeScore.set(40);
        ASSERT_TRUE(CV::Save());
        // The first save puts a good file in the damaged one's place and this one replaces that
        // good file; neither may touch the kept copy.
        CV::Save();
        EXPECT_EQ(ScratchDir::read(kept), c.bytes);
        // The new file loads cleanly, which also clears the path of the damaged copy.
        CV::attach(file);
        EXPECT_EQ(CV::HighestNormalModeScore.get(), 40);
        EXPECT_TRUE(CV::damagedCopy().empty());
    }
}

}  // namespace
