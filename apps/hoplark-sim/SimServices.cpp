/*
 * Connects a headless run to the server-backed game services and reads back what the run left
 * there. The constructor builds the transport on the dispatcher and the services on the transport,
 * then makes them the current GameServices. Replies wait in the dispatcher until settle() drains
 * it on the calling thread, so the caller settles before the run and again before reading the
 * results.
 */
#include "SimServices.h"

#include <thread>

#include "game/services/CloudVariables.h"
#include "game/services/GameServices.h"
#include "game/services/SocialManager.h"
#include "platform/desktop/gameservices/ServerGameServices.h"

using hoplark::gameservices::HttpServiceSettings;
using hoplark::gameservices::HttpServiceTransport;
using hoplark::gameservices::ServerGameServices;

SimServices::SimServices(const std::string& server, const std::string& userName,
                         const std::string& password, const std::filesystem::path& dataDir,
                         std::chrono::milliseconds timeout) {
    HttpServiceSettings settings;
    settings.serverAddress = server;
    settings.connectTimeout = timeout;
    settings.requestTimeout = timeout;
    transport_ = std::make_unique<HttpServiceTransport>(settings, dispatcher_);
    services_ = std::make_unique<ServerGameServices>(*transport_, dataDir);
    // Comes before the install, so the game first meets the services with their credentials set.
    if (!userName.empty()) services_->useCredentials(userName, password);
    GameServices::install(services_.get());
}

// Runs before the members are destroyed, so the global pointer is cleared while the services still
// exist.
SimServices::~SimServices() { GameServices::install(nullptr); }

bool SimServices::settle(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        dispatcher_.drain();
        services_->poll();
        if (!services_->busy()) return true;
        // Tested after a full pass, so even a limit of zero drains and polls once, and work
        // finished on the last pass still counts as settled.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool SimServices::signedIn() const { return services_->isSignedIn(); }

nlohmann::json SimServices::summary() const {
    return {{"signedIn", services_->isSignedIn()},
            {"player", services_->isSignedIn() ? nlohmann::json(services_->userName()) : nlohmann::json(nullptr)},
            {"cloudVersion", services_->cloudVersion()},
            {"pendingUnlocks", services_->pendingUnlocks()},
            {"pendingScores", services_->pendingScores()}};
}

nlohmann::json SimServices::achievementsThisRun() const { return services_->unlockedThisRun(); }

nlohmann::json recordsJson() { return CloudVariables::toDocument().at("variables"); }

nlohmann::json localAchievementsThisRun() {
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& a : SocialManager::All())
        if (GameServices::current().isAchievementUnlocked(a.platformId)) ids.push_back(a.platformId);
    return ids;
}
