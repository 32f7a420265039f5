// What the game services keep for a signed-in player, end to end over HTTP on SQLite and PostgreSQL:
// achievements, the all-time boards, the merged and versioned cloud copy, and the one-time auth code that
// links the tournament to the same account.
#include "tests/server/PlayerServicesFixture.h"

#include <gtest/gtest.h>

namespace hoplark::testing {
namespace {

using nlohmann::json;

// Replies give times as UTC text with milliseconds. The test clock starts at this moment, so an
// unlock made after advancing it by one hour reads 13:00:00.000Z.
constexpr const char* kNoon = "2026-01-01T12:00:00.000Z"; // kTestNoonMillis

// The list has 37 entries: 34 from the game's table at indexes 0 to 33, then three skins at 34 to
// 36. The index checks pin that order as well as the ids, so adding an achievement to the table
// shifts the skins and changes the numbers here.
TEST_P(PlayerServicesTest, AchievementsUnlockOncePerAccountWithTheirTime) {
    const auto hopper = signIn("Hopper");
    const auto other = signIn("Other");
    const auto fresh = call("GetAchievements", json::object(), hopper.ticket);
    ASSERT_EQ(fresh.status, 200) << fresh.rawBody;
    const auto& list = fresh.data().at("Achievements");
    // The game's table, then the shipped skins' achievements.
    ASSERT_EQ(list.size(), 37u);
    EXPECT_EQ(fresh.data().at("Total"), 37);
    EXPECT_EQ(fresh.data().at("UnlockedCount"), 0);
    EXPECT_EQ(list.front().at("Id"), "Score50");
    EXPECT_EQ(list.at(13).at("Id"), "Distance60");
    EXPECT_EQ(list.at(33).at("Id"), "SuperJump");
    EXPECT_EQ(list.at(34).at("Id"), "skin_comet");
    EXPECT_EQ(list.back().at("Id"), "skin_panda");

    const auto first = call("UnlockAchievement", {{"AchievementId", "Score50"}}, hopper.ticket);
    ASSERT_EQ(first.status, 200) << first.rawBody;
    EXPECT_TRUE(first.data().at("NewlyUnlocked").get<bool>());
    EXPECT_EQ(first.data().at("UnlockedAt"), kNoon);
    // The hour makes a moved unlock time visible. If the repeated unlock wrote its own time, the
    // reply would read 13:00 instead of noon. It also gives the skin unlocked further down a time
    // different from that of Score50.
    server().clock().advance(std::chrono::hours(1));
    const auto again = call("UnlockAchievement", {{"AchievementId", "Score50"}}, hopper.ticket);
    EXPECT_FALSE(again.data().at("NewlyUnlocked").get<bool>());
    EXPECT_EQ(again.data().at("UnlockedAt"), kNoon) << "a repeated unlock moved the unlock time";
    ASSERT_EQ(call("UnlockAchievement", {{"AchievementId", "SuperJump"}}, hopper.ticket).status, 200);
    const auto skin = call("UnlockAchievement", {{"AchievementId", "skin_goldie"}}, hopper.ticket);
    ASSERT_EQ(skin.status, 200) << skin.rawBody;
    EXPECT_TRUE(skin.data().at("NewlyUnlocked").get<bool>());

    const auto now = call("GetAchievements", json::object(), hopper.ticket).data();
    // Score50, SuperJump and skin_goldie make three. Score50 was sent twice and must count once.
    EXPECT_EQ(now.at("UnlockedCount"), 3);
    // The entry is compared as a complete object, so an extra or missing field fails too. Index 35
    // is the second skin, 34 + 1, and without a configured identifier its Name equals its Id.
    EXPECT_EQ(now.at("Achievements").at(35), json({{"Id", "skin_goldie"},
                                                   {"Name", "skin_goldie"},
                                                   {"Unlocked", true},
                                                   {"UnlockedAt", "2026-01-01T13:00:00.000Z"}}));
    EXPECT_EQ(now.at("Achievements").front(),
              json({{"Id", "Score50"}, {"Name", "Score50"}, {"Unlocked", true}, {"UnlockedAt", kNoon}}));
    // A locked entry has no UnlockedAt key at all. An entry with the key set to null would not
    // equal this object.
    EXPECT_EQ(now.at("Achievements").at(1), json({{"Id", "Score100"}, {"Name", "Score100"}, {"Unlocked", false}}));
    EXPECT_EQ(call("GetAchievements", json::object(), other.ticket).data().at("UnlockedCount"), 0)
        << "unlocks are per account";
    // A well-formed id that is not in the list and a request without the field are told apart by
    // their error names.
    EXPECT_EQ(call("UnlockAchievement", {{"AchievementId", "Score51"}}, hopper.ticket).error(), "UnknownAchievement");
    EXPECT_EQ(call("UnlockAchievement", json::object(), hopper.ticket).error(), "InvalidParams");
}

TEST_P(PlayerServicesTest, PlatformIdentifiersAreSettings) {
    restart([](server::ServerConfig& c) {
        // The map goes from the name in the table to the identifier used in requests and replies.
        // Names that are not in the map keep their own name as identifier, as the previous test
        // shows for Score50.
        c.achievementIds = {{"Score50", "CgkIx9f1AhABEAI"}};
        c.leaderboardIds = {{"HighScore", "CgkIx9f1AhABEAA"}};
    });
    const auto hopper = signIn("Hopper");
    EXPECT_EQ(call("UnlockAchievement", {{"AchievementId", "CgkIx9f1AhABEAI"}}, hopper.ticket).status, 200);
    // Once an identifier is set it replaces the name in requests, so the old name is refused
    // instead of serving as a second way to the same achievement.
    EXPECT_EQ(call("UnlockAchievement", {{"AchievementId", "Score50"}}, hopper.ticket).error(), "UnknownAchievement");
    const auto list = call("GetAchievements", json::object(), hopper.ticket).data().at("Achievements");
    // The reply carries both sides of the mapping: Id is the configured identifier, Name is still
    // the name in the table. The entry also keeps its place at the front of the list.
    EXPECT_EQ(list.front().at("Id"), "CgkIx9f1AhABEAI");
    EXPECT_EQ(list.front().at("Name"), "Score50");
    EXPECT_TRUE(list.front().at("Unlocked").get<bool>());
    EXPECT_EQ(call("SubmitScore", {{"LeaderboardId", "CgkIx9f1AhABEAA"}, {"Value", 5}}, hopper.ticket).status, 200);
    EXPECT_EQ(call("SubmitScore", {{"LeaderboardId", "HighScore"}, {"Value", 5}}, hopper.ticket).error(),
              "UnknownLeaderboard");
    // Two entries with one identifier would make unlocks ambiguous: the server does not start.
    EXPECT_THROW(restart([](server::ServerConfig& c) {
                     // Score50 and Score100 both exist in the table, so the shared identifier is
                     // the only reason for the refusal. This step comes last, so no later call
                     // depends on the server that could not start.
                     c.achievementIds = {{"Score50", "Same"}, {"Score100", "Same"}};
                 }),
                 std::invalid_argument);
}

TEST_P(PlayerServicesTest, ExtraAchievementsAreSettingsKeptByTheirId) {
    restart([](server::ServerConfig& c) {
        // These two take the place of the three shipped skins and follow the game's 34 entries in
        // the order given here, which puts skin_new at index 34 and skin_old at 35.
        c.extraAchievements = {"skin_new", "skin_old"};
        // The identifier map covers the extras as well as the game's own table, so skin_old is
        // unlocked by its configured identifier and still listed under its own name.
        c.achievementIds = {{"skin_old", "CgkIx9f1AhABEAM"}};
    });
    const auto hopper = signIn("Hopper");
    EXPECT_EQ(call("UnlockAchievement", {{"AchievementId", "skin_new"}}, hopper.ticket).status, 200);
    EXPECT_EQ(call("UnlockAchievement", {{"AchievementId", "CgkIx9f1AhABEAM"}}, hopper.ticket).status, 200);
    EXPECT_EQ(call("UnlockAchievement", {{"AchievementId", "skin_comet"}}, hopper.ticket).error(),
              "UnknownAchievement")
        << "the extras given replace the shipped ones";
    const auto reply = call("GetAchievements", json::object(), hopper.ticket).data();
    // 34 entries of the game's table plus the two extras. With the shipped skins still present it
    // would be 39.
    EXPECT_EQ(reply.at("Total"), 36);
    EXPECT_EQ(reply.at("UnlockedCount"), 2);
    const auto& list = reply.at("Achievements");
    EXPECT_EQ(list.at(34).at("Id"), "skin_new");
    EXPECT_EQ(list.at(35).at("Id"), "CgkIx9f1AhABEAM");
    EXPECT_EQ(list.at(35).at("Name"), "skin_old");
    EXPECT_TRUE(list.at(35).at("Unlocked").get<bool>());

    // An id that is not one the database and the wire can carry, or one listed twice: the server does not start.
    for (const auto& extras : std::vector<std::vector<std::string>>{
             {"skin new"}, {""}, {std::string(65, 'a')}, {"Score50"}, {"skin_a", "skin_a"}}) {
        // Names the list under test in a failure message, since the expectation below is the same
        // line for all five: a space, an empty id, 65 characters, a clash with the game's table
        // and a repeat.
        SCOPED_TRACE(extras.front());
        EXPECT_THROW(restart([&](server::ServerConfig& c) { c.extraAchievements = extras; }), std::invalid_argument);
    }
}

using Rows = std::vector<std::pair<std::string, std::int64_t>>;

// (PlayerId, Value) of a board reply, checking that positions count from 0 (or from `first`).
Rows rowsOf(const HttpReply& reply, std::int64_t first = 0) {
    // The row count so far doubles as the expected offset. With first = 2, the first row must be
    // at position 2 and the next at 3, so a gap or a repeated position fails here for the boards
    // that are read through this function.
    Rows rows;
    for (const auto& row : reply.data().at("Leaderboard")) {
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so do
        // not compile in a function that returns rows.
        EXPECT_EQ(row.at("Position").get<std::int64_t>(), first + static_cast<std::int64_t>(rows.size())) << row;
        rows.emplace_back(row.at("PlayerId").get<std::string>(), row.at("Value").get<std::int64_t>());
    }
    return rows;
}

TEST_P(PlayerServicesTest, BoardsKeepTheBestPerAccountInTheTournamentsOrder) {
    const auto a = signIn("Amber");
    const auto b = signIn("Birch");
    const auto c = signIn("Cedar");
    // The value is taken as json so that the same helper can also send the fraction, the text and
    // the null tried at the end of the test.
    auto submit = [&](const Player& p, const char* board, const json& value) {
        return call("SubmitScore", {{"LeaderboardId", board}, {"Value", value}}, p.ticket);
    };
    EXPECT_EQ(submit(a, "HighScore", 100).data(), json({{"LeaderboardId", "HighScore"}, {"Best", 100}, {"Improved", true}}));
    // A lower score is accepted with status 200 but changes nothing. The reply gives the kept best
    // of 100, not the 50 just sent.
    EXPECT_EQ(submit(a, "HighScore", 50).data(), json({{"LeaderboardId", "HighScore"}, {"Best", 100}, {"Improved", false}}));
    // Separates the two scores of 100 in time. Without the second, Amber and Birch would tie on
    // time as well, and the order expected below would not follow from the rule that the earlier
    // score ranks higher.
    server().clock().advance(std::chrono::seconds(1));
    EXPECT_EQ(submit(b, "HighScore", 100).status, 200); // a tie reached later ranks below
    EXPECT_EQ(submit(c, "HighScore", 200).status, 200);
    EXPECT_EQ(submit(b, "HighestLeap", 64).status, 200);

    const auto top = call("GetLeaderboard", {{"LeaderboardId", "HighScore"}, {"MaxResultsCount", 10}}, a.ticket);
    ASSERT_EQ(top.status, 200) << top.rawBody;
    // Cedar's 200 leads although it was sent last, then Amber's 100 comes before Birch's equal but
    // later 100. The board therefore sorts by value first and by time only within a tie.
    EXPECT_EQ(rowsOf(top), (Rows{{c.id, 200}, {a.id, 100}, {b.id, 100}}));
    EXPECT_EQ(top.data().at("Leaderboard").front().at("DisplayName"), "Cedar");
    EXPECT_EQ(rowsOf(call("GetLeaderboard", {{"LeaderboardId", "HighScore"}, {"MaxResultsCount", 1}}, a.ticket)),
              (Rows{{c.id, 200}}));
    const auto own =
        call("GetLeaderboardAroundPlayer", {{"LeaderboardId", "HighScore"}, {"MaxResultsCount", 1}}, b.ticket);
    // A window of one holds just the player asking. Birch is third, and positions count from 0, so
    // the row must carry position 2 and not restart at 0.
    EXPECT_EQ(rowsOf(own, 2), (Rows{{b.id, 100}}));
    const auto around =
        call("GetLeaderboardAroundPlayer", {{"LeaderboardId", "HighScore"}, {"MaxResultsCount", 2}}, a.ticket);
    // Amber is at position 1 with Cedar above and Birch below. A window of two has room for only
    // one neighbour and takes Birch.
    EXPECT_EQ(rowsOf(around, 1), (Rows{{a.id, 100}, {b.id, 100}})); // one more below than above

    // The boards are apart from each other and from the daily tournament.
    EXPECT_EQ(rowsOf(call("GetLeaderboard", {{"LeaderboardId", "HighestLeap"}}, a.ticket)), (Rows{{b.id, 64}}));
    // Amber never sent a HighestLeap, so there is no row to centre on. The answer is an empty
    // board and not an error.
    EXPECT_TRUE(call("GetLeaderboardAroundPlayer", {{"LeaderboardId", "HighestLeap"}}, a.ticket)
                    .data()
                    .at("Leaderboard")
                    .empty());
    // Logs in a device to obtain a tournament ticket, since the tournament's board is read with a
    // ticket of its own kind. The scores sent above must not have reached that board.
    const auto tournament = server().login("device-0000-aaaa").second;
    EXPECT_TRUE(server().board(tournament, 100).data().at("Leaderboard").empty());

    // Refused are a negative number, one above the upper limit, a fraction, a number written as
    // text, and null. The limit itself, 1'000'000, is accepted right after, which pins the edge
    // from both sides.
    for (const json& bad : {json(-1), json(1'000'001), json(1.5), json("3"), json(nullptr)})
        EXPECT_EQ(submit(a, "HighScore", bad).error(), "InvalidScore") << bad;
    EXPECT_EQ(submit(a, "HighScore", 1'000'000).status, 200);
    EXPECT_EQ(call("GetLeaderboard", {{"LeaderboardId", "Daily Tournament"}}, a.ticket).error(), "UnknownLeaderboard");
}

// A device as a client drives the cloud copy: it saves from the version it last saw; when another device
// saved in between, it merges the copy the refusal carries and saves again from that copy's version.
class CloudDevice {
  public:
    // The save function is held by value, so two devices can be given copies of the same one and
    // thereby act on the same account.
    CloudDevice(std::function<HttpReply(const json&)> save, json copy) : save_(std::move(save)), copy_(std::move(copy)) {}

    // Uploads the device's copy from the last known version and returns the copy the server holds
    // afterwards. On a refusal only the version is taken over and the same upload is sent again,
    // so the result on success is the server's merge of this copy with the stored one. For
    // example, a device at version 0 facing a stored version 1 is refused, moves to 1, and its
    // second upload makes version 2.
    json sync() {
        // With no third party saving in between, the second attempt succeeds. The bound keeps a
        // server that refuses forever from hanging the test.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto reply = save_({{"BaseVersion", version_}, {"Copy", copy_}});
            if (reply.status == 200) {
                // Kept for the next sync, which starts from this version and is refused only if
                // another device has saved since.
                version_ = reply.data().at("Version");
                return reply.data().at("Copy");
            }
            EXPECT_EQ(reply.status, 409) << reply.rawBody;
            EXPECT_EQ(reply.error(), "StaleVersion");
            version_ = reply.body.at("data").at("Version");
        }
        // Records a failure without leaving the function, so a value must still be returned. The
        // empty braces give a null json, which equals none of the copies it is compared with.
        ADD_FAILURE() << "the upload never went through";
        return {};
    }

  private:
    std::function<HttpReply(const json&)> save_;
    // Never changed after construction: each sync sends what the device had while offline, even
    // after the server returned a merged copy.
    json copy_;
    // Zero is the base for a first save on an account that has no cloud copy yet.
    std::int64_t version_ = 0;
};

// Two computers played offline on one account; each rule decides its variable the same way whichever
// syncs first.
TEST_P(PlayerServicesTest, TwoDevicesThatSavedOfflineConvergeInEitherOrder) {
    // The laptop's stamps are older for the score, the flag and the first date, yet its values
    // must win there. For the daily score and the name its stamps are the later ones, by 100 and
    // 50 seconds, and that is what decides them.
    const json laptop = {{"variables",
                          {{"HighestNormalModeScore", 450}, {"PlaytimeSecondsTotal", 900}, {"InitializedCloudSave", true},
                           {"FirstInitializationDate", 3652.5}, {"HighestDailyModeScore", 120}, {"AskForReviewLater", false},
                           {"PlayerName", "Laptop"}}},
                         {"stamps",
                          {{"HighestNormalModeScore", 1'767'268'000'000}, {"PlaytimeSecondsTotal", 1'767'268'000'000},
                           {"InitializedCloudSave", 1'767'268'000'000}, {"FirstInitializationDate", 1'767'268'000'000},
                           {"HighestDailyModeScore", 1'767'268'500'000}, {"AskForReviewLater", 1'767'268'100'000},
                           {"PlayerName", 1'767'268'100'000}}}};
    // Stamps here are 600 seconds later for the variables whose rule ignores stamps. A merge that
    // simply took the latest value would give 300, false and 3700.25 instead of 450, true and
    // 3652.5. HighestPhase is present only on this side.
    const json desktop = {{"variables",
                           {{"HighestNormalModeScore", 300}, {"PlaytimeSecondsTotal", 1200}, {"InitializedCloudSave", false},
                            {"FirstInitializationDate", 3700.25}, {"HighestDailyModeScore", 80}, {"AskForReviewLater", true},
                            {"PlayerName", "Desktop"}, {"HighestPhase", 7}}},
                          {"stamps",
                           {{"HighestNormalModeScore", 1'767'268'600'000}, {"PlaytimeSecondsTotal", 1'767'268'600'000},
                            {"InitializedCloudSave", 1'767'268'600'000}, {"FirstInitializationDate", 1'767'268'600'000},
                            {"HighestDailyModeScore", 1'767'268'400'000}, {"AskForReviewLater", 1'767'268'200'000},
                            {"PlayerName", 1'767'268'050'000}, {"HighestPhase", 1'767'268'600'000}}}};
    std::vector<json> finals;
    // Each order runs on an account of its own, so both start without a stored copy and the two
    // results can be compared.
    for (bool laptopFirst : {true, false}) {
        const auto player = signIn(laptopFirst ? "LaptopFirst" : "DesktopFirst");
        auto save = [&, ticket = player.ticket](const json& body) { return call("SaveCloud", body, ticket); };
        CloudDevice one(save, laptopFirst ? laptop : desktop);
        CloudDevice two(save, laptopFirst ? desktop : laptop);
        // Nothing is stored yet, so base version 0 is right and this save makes version 1.
        one.sync();
        const json last = two.sync(); // refused once as stale, then merged
        const auto loaded = call("LoadCloud", json::object(), player.ticket);
        ASSERT_EQ(loaded.status, 200);
        // Two accepted saves give version 2. The refusal in between must not have raised it.
        EXPECT_EQ(loaded.data().at("Version"), 2);
        EXPECT_EQ(loaded.data().at("Copy"), last);
        // The first device still holds version 1, so it is refused once and then sends its old
        // copy from version 2. Merging values that were already merged must leave the result as it
        // was, stamps included.
        EXPECT_EQ(one.sync(), last) << "the first device ends with the same copy";
        finals.push_back(last);
    }
    // Compares the complete copies from both orders, so a difference in a variable or stamp not
    // listed below would fail too.
    EXPECT_EQ(finals[0], finals[1]);
    const auto& v = finals[0].at("variables");
    EXPECT_EQ(v.at("HighestNormalModeScore"), 450);  // highest
    EXPECT_EQ(v.at("PlaytimeSecondsTotal"), 1200);   // highest
    EXPECT_EQ(v.at("InitializedCloudSave"), true);   // true beats false
    EXPECT_EQ(v.at("FirstInitializationDate"), 3652.5); // lowest
    EXPECT_EQ(v.at("HighestDailyModeScore"), 120);   // latest stamp
    EXPECT_EQ(v.at("AskForReviewLater"), true);      // latest stamp
    EXPECT_EQ(v.at("PlayerName"), "Laptop");         // latest stamp
    EXPECT_EQ(v.at("HighestPhase"), 7);              // only one device had it
    EXPECT_EQ(v.at("HighestMultiplier"), 1);         // neither: the default
    // The stored copy holds the full set of variables, not only those sent. The two devices sent
    // eight different ones, so the other 26 come from defaults.
    EXPECT_EQ(v.size(), 34u);
}

TEST_P(PlayerServicesTest, StaleAndReplayedUploadsAreRefusedAndAStaleCopyCannotLowerARecord) {
    const auto player = signIn("Hopper");
    // A copy may leave out the stamps object, as this one does and still gets status 200.
    const json first = {{"BaseVersion", 0}, {"Copy", {{"variables", {{"HighestNormalModeScore", 300}}}}}};
    const auto saved = call("SaveCloud", first, player.ticket);
    ASSERT_EQ(saved.status, 200) << saved.rawBody;
    EXPECT_EQ(saved.data().at("Version"), 1);

    for (const std::int64_t base : {0, 5}) { // the same upload again, and one from a version never handed out
        // Copies the first upload, so that only the base version differs. At stored version 1,
        // base 0 lies behind and base 5 ahead, and both must be refused: the check is for
        // equality, not for being new enough.
        auto body = first;
        body["BaseVersion"] = base;
        const auto refused = call("SaveCloud", body, player.ticket);
        EXPECT_EQ(refused.status, 409) << refused.rawBody;
        EXPECT_EQ(refused.error(), "StaleVersion");
        // A refusal hands back the current version and copy, so a client can go on from there
        // without a separate LoadCloud.
        EXPECT_EQ(refused.body.at("data").at("Version"), 1);
        EXPECT_EQ(refused.body.at("data").at("Copy").at("variables").at("HighestNormalModeScore"), 300);
    }
    EXPECT_EQ(call("LoadCloud", json::object(), player.ticket).data().at("Version"), 1) << "a refusal changed the copy";

    // A device with an old copy saves from the right version: its lower record is merged away, not taken.
    const auto lower = call("SaveCloud",
                            {{"BaseVersion", 1},
                             {"Copy", {{"variables", {{"HighestNormalModeScore", 120}}},
                                       {"stamps", {{"HighestNormalModeScore", 1'767'268'799'000}}}}}},
                            player.ticket);
    ASSERT_EQ(lower.status, 200);
    // The save counts as accepted and raises the version although the record did not change.
    EXPECT_EQ(lower.data().at("Version"), 2);
    // The stamp sent with 120 is one second before the test clock's noon, and the stored 300 came
    // without one. The higher value stays all the same, because this variable is decided by size
    // and not by time.
    EXPECT_EQ(lower.data().at("Copy").at("variables").at("HighestNormalModeScore"), 300);
}

TEST_P(PlayerServicesTest, ForgedUploadsAreRefusedWholeAndTouchNoOtherAccount) {
    const auto owner = signIn("Hopper");
    const auto other = signIn("Other");
    // Stores 300 as version 1. The uploads below carry 999, which would win the merge for this
    // variable, so even a partly applied one would show in the final check.
    ASSERT_EQ(call("SaveCloud", {{"BaseVersion", 0}, {"Copy", {{"variables", {{"HighestNormalModeScore", 300}}}}}},
                   owner.ticket)
                  .status,
              200);
    struct Case {
        const char* what;
        json body;
        std::string ticket;
        int status;
        const char* error;
    };
    const json good = {{"variables", {{"HighestNormalModeScore", 999}}}};
    // Apart from the cases about the version itself, the bodies use base 1, the current version.
    // They are then refused for the flaw named in the first field and not as stale. The last two
    // put a valid 999 beside a bad variable, to show that one bad entry rejects the complete
    // upload.
    const Case cases[] = {
        {"no ticket", {{"BaseVersion", 1}, {"Copy", good}}, "", 401, "NotAuthenticated"},
        {"made-up ticket", {{"BaseVersion", 1}, {"Copy", good}}, std::string(64, 'a'), 401, "InvalidSessionTicket"},
        {"no version", {{"Copy", good}}, owner.ticket, 400, "InvalidParams"},
        {"negative version", {{"BaseVersion", -1}, {"Copy", good}}, owner.ticket, 400, "InvalidParams"},
        {"no copy", {{"BaseVersion", 1}}, owner.ticket, 400, "InvalidParams"},
        {"unknown variable with a good one",
         {{"BaseVersion", 1}, {"Copy", {{"variables", {{"HighestNormalModeScore", 999}, {"Coins", 1}}}}}},
         owner.ticket, 400, "UnknownVariable"},
        {"wrong type with a good one",
         {{"BaseVersion", 1},
          {"Copy", {{"variables", {{"HighestNormalModeScore", 999}, {"InitializedCloudSave", "yes"}}}}}},
         owner.ticket, 400, "InvalidParams"},
    };
    for (const auto& c : cases) {
        const auto reply = call("SaveCloud", c.body, c.ticket);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.rawBody;
        EXPECT_EQ(reply.error(), c.error) << c.what;
    }
    const auto kept = call("LoadCloud", json::object(), owner.ticket).data();
    // Still version 1, so none of the refused uploads was counted as a save.
    EXPECT_EQ(kept.at("Version"), 1);
    EXPECT_EQ(kept.at("Copy").at("variables").at("HighestNormalModeScore"), 300);

    // Another player's ticket writes that player's copy, never this one.
    ASSERT_EQ(call("SaveCloud", {{"BaseVersion", 0}, {"Copy", good}}, other.ticket).status, 200);
    EXPECT_EQ(call("LoadCloud", json::object(), owner.ticket).data().at("Copy").at("variables").at("HighestNormalModeScore"), 300);
    // A signed-out ticket saves nothing.
    ASSERT_EQ(call("SignOut", json::object(), owner.ticket).status, 200);
    EXPECT_EQ(call("SaveCloud", {{"BaseVersion", 1}, {"Copy", good}}, owner.ticket).error(), "InvalidSessionTicket");
}

TEST_P(PlayerServicesTest, AnAuthCodeLinksTheTournamentToTheAccountOnce) {
    // Returns an empty string when no code was given. The failure is then already recorded, and
    // the caller goes on to a refused login instead of an exception from a missing field.
    auto codeOf = [&](const std::string& ticket) {
        const auto reply = call("GetServerAuthCode", json::object(), ticket);
        EXPECT_EQ(reply.status, 200) << reply.rawBody;
        return reply.status == 200 ? reply.data().at("ServerAuthCode").get<std::string>() : std::string();
    };
    auto login = [&](const std::string& code, const char* title = "hoplark") {
        return server().post("LoginWithGoogleAccount", {{"TitleId", title}, {"ServerAuthCode", code}, {"CreateAccount", true}});
    };

    // First computer: the code opens a tournament session on the game-services account itself.
    const auto laptop = signIn("Hopper");
    const std::string code = codeOf(laptop.ticket);
    // A login under the wrong title is refused without using up the code, since the same code must
    // still work in the next call.
    EXPECT_EQ(login(code, "other").error(), "InvalidTitleId");
    const auto first = login(code);
    ASSERT_EQ(first.status, 200) << first.rawBody;
    // The tournament session carries the same id as the game-services account, so the two sides
    // need no second id to match a player.
    EXPECT_EQ(first.data().at("PlayFabId"), laptop.id);
    const std::string tournamentTicket = first.data().at("SessionTicket");
    EXPECT_EQ(server().post("GetAccountInfo", json::object(), tournamentTicket).data()["AccountInfo"]["TitleInfo"]["DisplayName"],
              "Hopper");
    ASSERT_EQ(server().postScore(tournamentTicket, 120).status, 200);
    EXPECT_EQ(login(code).error(), "InvalidServerAuthCode") << "a code worked twice";

    // Second computer: the same account, name and board row.
    const auto desktop = signIn("hopper");
    const auto second = login(codeOf(desktop.ticket));
    ASSERT_EQ(second.status, 200) << second.rawBody;
    EXPECT_EQ(second.data().at("PlayFabId"), laptop.id);
    ASSERT_EQ(server().postScore(second.data().at("SessionTicket"), 150).status, 200);
    const auto board = server().board(tournamentTicket, 100);
    // One row shows that both computers post as one player. Its value is 150, the better of 120
    // and 150.
    ASSERT_EQ(board.data().at("Leaderboard").size(), 1u) << board.rawBody;
    EXPECT_EQ(board.data().at("Leaderboard").front().at("StatValue"), 150);
    EXPECT_EQ(board.data().at("Leaderboard").front().at("DisplayName"), "Hopper");

    // Codes expire, and anything that is not a code is refused the same way.
    const std::string late = codeOf(desktop.ticket);
    server().clock().advance(std::chrono::seconds(301));
    EXPECT_EQ(login(late).error(), "InvalidServerAuthCode");
    // Empty, a letter outside the hexadecimal digits, one character short, and upper case. They
    // get the same error as a used or an expired code, so a reply does not tell which of these it
    // was.
    for (const std::string& bad : {std::string(), std::string(64, 'g'), std::string(63, 'a'), std::string(64, 'A')})
        EXPECT_EQ(login(bad).error(), "InvalidServerAuthCode") << bad;
    EXPECT_EQ(call("GetServerAuthCode", json::object()).error(), "NotAuthenticated");
}

// The tournament session this computer had before (a device login) comes along with the code: that
// account joins the game-services account, its board rows merge into it, and its device logs in to it.
TEST_P(PlayerServicesTest, AnAuthCodeWithTheDeviceSessionLinksTheDeviceAccount) {
    // Fetches a new code for each login, because a code works only once. The second ticket is the
    // tournament session sent along with the request, which decides whether another account is
    // joined to this one.
    auto codeLogin = [&](const std::string& serviceTicket, const std::string& deviceTicket) {
        const auto code = call("GetServerAuthCode", json::object(), serviceTicket).data().at("ServerAuthCode");
        return server().postRaw("/Client/LoginWithGoogleAccount",
                                json{{"TitleId", "hoplark"}, {"ServerAuthCode", code}}.dump(), deviceTicket);
    };
    // Days counted from 1970-01-01. The test's noon falls on day 20454, so the day before is
    // 20453.
    const std::int64_t yesterday = 20453;
    // Yesterday: the device account played alone; the game-services account played elsewhere.
    server().clock().advance(-std::chrono::hours(13)); // 23:00 of the day before
    const auto [deviceId, deviceTicket] = server().login("device-0000-aaaa");
    const auto [rivalId, rivalTicket] = server().login("device-0000-bbbb");
    ASSERT_EQ(server().postScore(deviceTicket, 90).status, 200);
    ASSERT_EQ(server().postScore(rivalTicket, 80).status, 200);
    const auto hopper = signIn("Hopper");
    // This login brings no device account along, so the game-services account gets a row of its
    // own. Yesterday's board then reads 90 for the device, 85 for Hopper and 80 for the rival.
    const auto elsewhere = codeLogin(hopper.ticket, "");
    ASSERT_EQ(elsewhere.status, 200) << elsewhere.rawBody;
    ASSERT_EQ(server().postScore(elsewhere.data().at("SessionTicket"), 85).status, 200);
    server().clock().advance(std::chrono::hours(13));
    // Today: the device account's 120 beats nothing of the account's.
    ASSERT_EQ(server().postScore(deviceTicket, 120).status, 200);

    const auto linked = codeLogin(hopper.ticket, deviceTicket);
    ASSERT_EQ(linked.status, 200) << linked.rawBody;
    EXPECT_EQ(linked.data().at("PlayFabId"), hopper.id);
    const std::string ticket = linked.data().at("SessionTicket");
    const auto today = server().board(ticket, 100);
    // Hopper had no row today, so the device's 120 passes to that account. A second row would mean
    // that the old account was still on the board.
    ASSERT_EQ(today.data().at("Leaderboard").size(), 1u) << today.rawBody;
    EXPECT_EQ(today.data().at("Leaderboard").front().at("PlayFabId"), hopper.id);
    EXPECT_EQ(today.data().at("Leaderboard").front().at("StatValue"), 120);
    // Yesterday both had a row: the better (the device's 90) stays, one row, ranks counted right.
    const auto before = server().board(ticket, 100, yesterday);
    // Three rows became two: Hopper with the better 90, and the rival with 80. The 85 must be
    // gone, not merely hidden behind the 90.
    ASSERT_EQ(before.data().at("Leaderboard").size(), 2u) << before.rawBody;
    EXPECT_EQ(before.data().at("Leaderboard").front().at("PlayFabId"), hopper.id);
    EXPECT_EQ(before.data().at("Leaderboard").front().at("StatValue"), 90);
    const auto rank = server().around(rivalTicket, 1, yesterday);
    // The rival was third, position 2, before the merge. With one of the two rows above removed,
    // the position must be 1, which a count that still included the old row would miss.
    EXPECT_EQ(rank.data().at("Leaderboard").front().at("Position"), 1);

    // The device now logs in to the account itself, and a later code login changes nothing more.
    EXPECT_EQ(server().login("device-0000-aaaa").first, hopper.id);
    // The ticket sent along now belongs to the account itself, so there is nothing to join and the
    // login must still succeed.
    EXPECT_EQ(codeLogin(hopper.ticket, ticket).status, 200);
    // Another game-services account is never folded in, whatever ticket comes along.
    const auto other = signIn("Other");
    const auto otherLogin = codeLogin(other.ticket, "");
    ASSERT_EQ(otherLogin.status, 200);
    // Gives the other account a row of its own today, so that a wrong merge would be visible as a
    // missing row.
    ASSERT_EQ(server().postScore(otherLogin.data().at("SessionTicket"), 10).status, 200);
    EXPECT_EQ(codeLogin(hopper.ticket, otherLogin.data().at("SessionTicket")).data().at("PlayFabId"), hopper.id);
    // Hopper's 120 and the other account's 10. Had the other account been joined, a single row
    // would be left.
    EXPECT_EQ(server().board(ticket, 100).data().at("Leaderboard").size(), 2u);
}

} // namespace
} // namespace hoplark::testing
