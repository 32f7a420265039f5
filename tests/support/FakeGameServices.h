#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/services/GameServices.h"

// Game services whose sign-in and remote copy a test decides. Installed while alive. Sign-in attempts
// succeed when signInSucceeds is set; a cloud load then delivers `remote` (or fails when it holds nothing).
class FakeGameServices : public GameServices {
public:
    FakeGameServices() { GameServices::install(this); }
    ~FakeGameServices() override { GameServices::install(nullptr); }

    void initialize(const GameServicesSettings& settings) override {
        initializeCalls.push_back(settings);
        if (completeInitialization) initializeComplete();
        if (settings.autoSignIn) attemptSignIn(settings.autoCloudLoadAfterSignIn, nullptr);
    }
    bool isSignedIn() const override { return signedIn; }
    void signIn(bool loadAfterSignIn, std::function<void(bool)> onResult) override {
        ++signInCalls;
        attemptSignIn(loadAfterSignIn, std::move(onResult));
    }
    void loadCloud() override {
        ++loadCalls;
        finishCloudLoad(remote ? &*remote : nullptr);
    }
    void saveCloud(const nlohmann::json& localCopy) override {
        pushed.push_back(localCopy);
        cloudSaveComplete(true);
    }

    // Simulates the package finishing its initialisation later than initialize().
    void completeInitializationNow() { initializeComplete(); }

    bool completeInitialization = true;
    bool signInSucceeds = false;
    bool signedIn = false;
    std::optional<nlohmann::json> remote;

    std::vector<GameServicesSettings> initializeCalls;
    int signInCalls = 0;
    int loadCalls = 0;
    std::vector<nlohmann::json> pushed;

private:
    void attemptSignIn(bool load, std::function<void(bool)> onResult) {
        if (!signInSucceeds) {
            signInFailed();
            if (onResult) onResult(false);
            return;
        }
        bool changed = !signedIn;
        signedIn = true;
        if (changed) signedInChanged(true);
        if (onResult) onResult(true);
        if (load) loadCloud();
    }
};
