// Hostile input at every game-services call: valid bodies with fields dropped, added, retyped and nested at
// random, a fixed number of them. Nothing may draw a 5xx, and only accepted uploads may move the cloud copy.
#include "tests/server/PlayerServicesFixture.h"

#include <iostream>
#include <random>

#include <gtest/gtest.h>

namespace hoplark::testing {
namespace {

using nlohmann::json;

class Mutator {
  public:
    explicit Mutator(std::uint32_t seed) : random_(seed) {}

    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }

    json value(int depth = 0) {
        static const json fixed[] = {nullptr,
                                     true,
                                     false,
                                     0,
                                     -1,
                                     2147483647,
                                     2147483648LL,
                                     -9223372036854775807LL - 1,
                                     18446744073709551615ULL,
                                     9007199254740993LL,
                                     0.5,
                                     -0.0,
                                     1e39,
                                     1e308,
                                     "",
                                     "Score50",
                                     "HighScore",
                                     std::string(300, 'x'),
                                     "\u202e\u0000nul",
                                     json::array(),
                                     json::object()};
        switch (below(depth > 2 ? 2 : 4)) {
        case 0:
        case 1:
            return fixed[below(static_cast<int>(std::size(fixed)))];
        case 2: {
            json a = json::array();
            for (int i = below(3); i > 0; --i)
                a.push_back(value(depth + 1));
            return a;
        }
        default: {
            json o = json::object();
            for (int i = below(3); i > 0; --i)
                o[key()] = value(depth + 1);
            return o;
        }
        }
    }

    std::string key() {
        static const char* const keys[] = {"UserName",      "Password",        "TitleId",   "CreateAccount",
                                           "AchievementId", "LeaderboardId",   "Value",     "MaxResultsCount",
                                           "BaseVersion",   "Copy",            "variables", "stamps",
                                           "HighestNormalModeScore", "FirstInitializationDate", "PlayerName",
                                           "InitializedCloudSave", "Nope"};
        return keys[below(static_cast<int>(std::size(keys)))];
    }

    // Changes one place of `body`, at any depth.
    void mutate(json& body) {
        if (!body.is_object() || body.empty() || below(5) == 0) {
            body = below(3) == 0 ? value() : body;
            if (body.is_object()) body[key()] = value();
            return;
        }
        auto it = body.begin();
        std::advance(it, below(static_cast<int>(body.size())));
        switch (below(4)) {
        case 0:
            body.erase(it);
            break;
        case 1:
            *it = value();
            break;
        case 2:
            if (it->is_object()) {
                mutate(*it);
                break;
            }
            [[fallthrough]];
        default:
            body[key()] = value();
        }
    }

  private:
    std::mt19937 random_;
};

TEST_P(PlayerServicesTest, HostileBodiesNeverDrawAServerError) {
    const auto player = signIn("Hopper");
    ASSERT_EQ(call("SaveCloud", {{"BaseVersion", 0}, {"Copy", {{"variables", {{"HighestNormalModeScore", 10}}}}}},
                   player.ticket)
                  .status,
              200);
    const std::vector<std::pair<std::string, json>> corpus = {
        {"SignIn", {{"TitleId", "hoplark"}, {"UserName", "Hopper"}, {"Password", "correct horse"}}},
        {"GetPlayer", json::object()},
        {"GetAchievements", json::object()},
        {"UnlockAchievement", {{"AchievementId", "Score50"}}},
        {"SubmitScore", {{"LeaderboardId", "HighScore"}, {"Value", 5}}},
        {"GetLeaderboard", {{"LeaderboardId", "HighestLeap"}, {"MaxResultsCount", 5}}},
        {"GetLeaderboardAroundPlayer", {{"LeaderboardId", "HighScore"}, {"MaxResultsCount", 3}}},
        {"LoadCloud", json::object()},
        {"SaveCloud",
         {{"BaseVersion", 1},
          {"Copy", {{"variables", {{"HighestNormalModeScore", 20}, {"PlayerName", "x"}}},
                    {"stamps", {{"HighestNormalModeScore", 5}}}}}}},
        {"GetServerAuthCode", json::object()},
    };
    const std::uint32_t seed = std::random_device{}();
    Mutator m(seed);
    std::int64_t version = 1;
    std::int64_t best = 10;
    int accepted = 0;
    for (int i = 0; i < 1500; ++i) {
        const auto& [name, valid] = corpus[static_cast<std::size_t>(m.below(static_cast<int>(corpus.size())))];
        json body = valid;
        for (int n = 1 + m.below(3); n > 0; --n)
            m.mutate(body);
        if (name == "SaveCloud" && body.is_object()) body["BaseVersion"] = m.below(4) == 0 ? json(version + 1) : json(version);
        const auto reply = call(name, body, m.below(10) == 0 ? std::string(64, 'f') : player.ticket);
        ASSERT_GT(reply.status, 0) << reply.rawBody;
        ASSERT_LT(reply.status, 500) << name << " " << body.dump(-1, ' ', true, json::error_handler_t::replace)
                                     << " -> " << reply.rawBody << " (seed " << seed << ")";
        ASSERT_TRUE(reply.body.is_object()) << reply.rawBody;
        if (name == "SaveCloud" && reply.status == 200) {
            version = reply.data().at("Version");
            ++accepted;
            const auto sent = body.at("Copy").at("variables").find("HighestNormalModeScore");
            if (sent != body.at("Copy").at("variables").end()) best = std::max(best, sent->get<std::int64_t>());
        }
    }
    std::cout << "[ fuzz     ] 1500 requests, " << accepted << " accepted uploads, seed " << seed << "\n";
    const auto copy = call("LoadCloud", json::object(), player.ticket);
    ASSERT_EQ(copy.status, 200);
    EXPECT_EQ(copy.data().at("Version"), version) << "seed " << seed;
    EXPECT_EQ(copy.data().at("Copy").at("variables").at("HighestNormalModeScore"), best) << "seed " << seed;
    EXPECT_EQ(server().get("/healthz").status, 200);
}

} // namespace
} // namespace hoplark::testing
