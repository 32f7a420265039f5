#pragma once

// A server with the game services over a throwaway database (SQLite or PostgreSQL), and the calls the
// tests make of it.

#include "tests/server/support/TestServer.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace hoplark::testing {

class PlayerServicesTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(GetParam());
        HOPLARK_REQUIRE_DATABASE(*db_);
        restart();
    }

    // (Re)starts the server on the same database with the test defaults changed by `adjust`.
    void restart(const std::function<void(server::ServerConfig&)>& adjust = {}) {
        server_.reset();
        auto config = TestServer::defaultConfig(db_->url());
        if (adjust) adjust(config);
        server_ = std::make_unique<TestServer>(config);
    }

    TestServer& server() { return *server_; }

    HttpReply call(const std::string& name, const nlohmann::json& body, const std::string& ticket = "",
                   const std::vector<std::pair<std::string, std::string>>& headers = {}) {
        return server_->postRaw("/Services/" + name, body.dump(), ticket, headers);
    }

    HttpReply signInReply(const std::string& user, const std::string& password = "correct horse",
                          const std::vector<std::pair<std::string, std::string>>& headers = {}) {
        return call("SignIn", {{"TitleId", "hoplark"}, {"UserName", user}, {"Password", password}}, "", headers);
    }

    struct Player {
        std::string id;
        std::string ticket;
    };
    Player signIn(const std::string& user, const std::string& password = "correct horse") {
        const auto reply = signInReply(user, password);
        EXPECT_EQ(reply.status, 200) << reply.rawBody;
        if (reply.status != 200) return {};
        return {reply.data().at("PlayerId"), reply.data().at("SessionTicket")};
    }

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TestServer> server_;
};

} // namespace hoplark::testing
