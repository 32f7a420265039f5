#pragma once

// The simulator's game services: signed in to the server with a name and password (or the session saved in
// the data folder), so that a headless run loads, merges and saves its records as the game does.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Dispatcher.h"

namespace hoplark::gameservices {
class HttpServiceTransport;
class ServerGameServices;
} // namespace hoplark::gameservices

class SimServices {
  public:
    // Installs the services; with an empty user name the saved session (if any) is used. Declare it before the
    // engine: the game's components let go of the services when the engine goes. Replies are delivered only
    // by settle(), so the network's timing never changes a run: what the run sends is answered after it.
    SimServices(const std::string& server, const std::string& userName,
                const std::string& password, const std::filesystem::path& dataDir,
                std::chrono::milliseconds timeout);
    ~SimServices();

    // Runs the replies on this (the game) thread until nothing waits for the server, at most `limit`; false
    // when the server was still busy then.
    bool settle(std::chrono::milliseconds limit);
    bool signedIn() const;
    // What the run reports: the player signed in (or null), the cloud copy's version, what still waits.
    nlohmann::json summary() const;
    nlohmann::json achievementsThisRun() const;

  private:
    engine::Dispatcher dispatcher_;  // first: the transport's worker posts to it until the transport ends
    std::unique_ptr<hoplark::gameservices::HttpServiceTransport> transport_;
    std::unique_ptr<hoplark::gameservices::ServerGameServices> services_;
};

// The 34 cloud variables by name, as the local copy holds them now.
nlohmann::json recordsJson();
// The achievements unlocked in this run with the services in use (the local ones keep only this run's).
nlohmann::json localAchievementsThisRun();
