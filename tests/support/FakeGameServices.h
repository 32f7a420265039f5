#pragma once

#include <functional>
#include <map>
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

    // Sign-in with a name and password: passwordCheck decides the outcome (SignedIn signs in as that name);
    // without one the base's answer (no accounts). The password is kept only to show what was handed over.
    void signInWithPassword(const std::string& name, const std::string& password, bool loadAfterSignIn,
                            std::function<void(SignInOutcome, const std::string&)> onResult) override {
        if (!passwordCheck) {
            GameServices::signInWithPassword(name, password, loadAfterSignIn, std::move(onResult));
            return;
        }
        passwordAttempts.push_back({name, password});
        const SignInOutcome outcome = passwordCheck(name, password);
        if (outcome == SignInOutcome::SignedIn) {
            signedInName = name;
            const bool changed = !signedIn;
            signedIn = true;
            if (changed) signedInChanged(true);
        }
        if (onResult) onResult(outcome, outcome == SignInOutcome::Invalid ? invalidMessage : std::string{});
    }
    void signOut() override {
        if (!signedIn) return;
        signedIn = false;
        signedInName.clear();
        signedInChanged(false);
    }
    std::string displayName() const override { return signedIn ? signedInName : std::string{}; }
    // The player's achievements: `achievements` when set (ok = !achievementsFail), else the base's.
    void loadAchievements(std::function<void(bool, const std::vector<AchievementState>&)> onResult) override {
        if (!achievements && !achievementsFail) {
            GameServices::loadAchievements(std::move(onResult));
            return;
        }
        if (onResult) onResult(!achievementsFail, achievements ? *achievements : std::vector<AchievementState>{});
    }
    bool isAchievementUnlocked(const std::string& id) const override {
        if (achievements)
            for (const auto& a : *achievements)
                if (a.id == id) return a.unlocked;
        return GameServices::isAchievementUnlocked(id);
    }
    // Boards by platform id, ranked rows; the top asks get the first rows, the around-player asks the
    // player's row. A board not listed is the base's.
    void loadLeaderboard(const std::string& id, bool aroundPlayer, int maxRows,
                         std::function<void(bool, const std::vector<LeaderboardRow>&)> onResult) override {
        auto it = boards.find(id);
        if (it == boards.end()) {
            GameServices::loadLeaderboard(id, aroundPlayer, maxRows, std::move(onResult));
            return;
        }
        std::vector<LeaderboardRow> rows;
        for (const auto& r : it->second)
            if (static_cast<int>(rows.size()) < maxRows && (!aroundPlayer || r.isPlayer)) rows.push_back(r);
        if (onResult) onResult(true, rows);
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

    std::function<SignInOutcome(const std::string&, const std::string&)> passwordCheck;
    std::string invalidMessage;
    std::string signedInName;
    std::vector<std::pair<std::string, std::string>> passwordAttempts;
    std::optional<std::vector<AchievementState>> achievements;
    bool achievementsFail = false;
    std::map<std::string, std::vector<LeaderboardRow>> boards;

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
