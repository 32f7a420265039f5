#pragma once

// One computer of a player for the game-services tests: its data folder (records, session, what waits for the
// server) and the desktop game services over real HTTP, replies run on "the game thread" by settle(). The
// records are the process's CloudVariables, so one computer is started at a time, as one game runs at a time.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Dispatcher.h"
#include "game/services/CloudVariables.h"
#include "game/services/GameServices.h"
#include "platform/desktop/gameservices/ServerGameServices.h"
#include "tests/server/support/TestServer.h"
#include "tests/support/ScratchDir.h"

namespace hoplark::testing {

using namespace std::chrono_literals;

inline const std::string kPassword = "correct horse battery";

class Computer {
  public:
    explicit Computer(std::string name) : dir(name) {}
    ~Computer() { stop(); }

    // Starts the game on this computer against `address`: its records are loaded, the services start and
    // sign in by themselves (with the saved session, or with a name and password when given), and every
    // reply is let in.
    void start(const std::string& address, const std::string& userName = "",
               const std::string& password = kPassword) {
        stop();
        CloudVariables::attach(dir.path / "cloud-variables.json");
        gameservices::HttpServiceSettings settings;
        settings.serverAddress = address;
        settings.connectTimeout = 3s;
        transport = std::make_unique<gameservices::HttpServiceTransport>(settings, dispatcher);
        services = std::make_unique<gameservices::ServerGameServices>(*transport, dir.path);
        if (!userName.empty()) services->useCredentials(userName, password);
        GameServices::install(services.get());
        services->initialize({});
        settle();
    }
    // Lets every reply in, then quits the game.
    void stop() {
        if (!services) return;
        settle();
        GameServices::install(nullptr);
        services.reset();
        transport.reset();
        CloudVariables::detachAndReset();
    }
    // Runs replies until nothing waits for the server.
    void settle() {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (true) {
            dispatcher.drain();
            if (services) services->poll();
            if (!services || !services->busy()) return;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the game services are still busy after 30 s";
                return;
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    gameservices::ServerGameServices& gs() { return *services; }
    nlohmann::json records() const { return CloudVariables::toDocument().at("variables"); }

    ScratchDir dir;
    engine::Dispatcher dispatcher;
    std::unique_ptr<gameservices::HttpServiceTransport> transport;
    std::unique_ptr<gameservices::ServerGameServices> services;
};

// Direct calls on the server's game services, as another client would make them.
inline HttpReply servicesCall(const TestServer& server, const std::string& call, const nlohmann::json& body,
                              const std::string& ticket = "") {
    return server.postRaw("/Services/" + call, body.dump(), ticket);
}

inline std::string signInTicket(const TestServer& server, const std::string& userName,
                                const std::string& password = kPassword) {
    const HttpReply r = servicesCall(server, "SignIn",
                                     {{"TitleId", "hoplark"}, {"UserName", userName}, {"Password", password}});
    EXPECT_EQ(r.status, 200) << r.rawBody;
    return r.status == 200 ? r.data().at("SessionTicket").get<std::string>() : std::string();
}

// The server's copy of a player's records: {"Version", "Copy"}.
inline nlohmann::json serverCopy(const TestServer& server, const std::string& userName) {
    const HttpReply r = servicesCall(server, "LoadCloud", nlohmann::json::object(), signInTicket(server, userName));
    EXPECT_EQ(r.status, 200) << r.rawBody;
    return r.status == 200 ? r.data() : nlohmann::json();
}

// A server whose clock runs a day ahead of this machine's, so that no record stamp of these tests is later than
// the server's time (the server takes such stamps as its own time).
inline std::unique_ptr<TestServer> servicesServer(const TestDatabase& db) {
    auto server = std::make_unique<TestServer>(db);
    using namespace std::chrono;
    server->clock().set(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() +
                        duration_cast<milliseconds>(24h).count());
    return server;
}

} // namespace hoplark::testing
