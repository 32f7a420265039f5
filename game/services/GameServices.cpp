/*
 * Provides the in-memory defaults behind the service interface: a set of unlocked achievement ids
 * and a map of best leaderboard values, with answers delivered through the callback before the
 * call returns. current() picks the installed package or a local one that never signs in. Cloud
 * loads end in finishCloudLoad, which merges and saves before it raises events, so handlers run
 * after the save call.
 */
#include "game/services/GameServices.h"

#include "game/services/CloudVariables.h"
#include "engine/log/Log.h"

GameServices& GameServices::current() {
    // Built on first use and kept until exit, so its unlocks and scores outlast a temporary
    // install of another package.
    static LocalGameServices local;
    return installed_ != nullptr ? *installed_ : local;
}

bool GameServices::finishCloudLoad(const nlohmann::json* remote) {
    std::optional<std::vector<std::string>> changed;
    if (remote != nullptr) changed = CloudVariables::mergeRemote(*remote);
    // No value means no copy or one that could not be merged; an empty list is a success that
    // changed nothing, so it skips the save but still reports true.
    if (!changed) {
        cloudLoadComplete(false);
        return false;
    }
    if (!changed->empty()) {
        CloudVariables::Save();
        newCloudValues(*changed);
    }
    cloudLoadComplete(true);
    return true;
}

void LocalGameServices::initialize(const GameServicesSettings& settings) {
    initializeComplete();
    if (settings.autoSignIn) signInFailed();
}

void LocalGameServices::signIn(bool, std::function<void(bool)> onResult) {
    // The event goes out before the caller's own callback, so subscribers have reacted by the time
    // onResult runs.
    signInFailed();
    if (onResult) onResult(false);
}

void LocalGameServices::loadCloud() { finishCloudLoad(nullptr); }

void GameServices::unlockAchievement(const std::string& achievementId, std::function<void(bool)> onResult) {
    // insert().second is false for a repeat, so the log line appears once per id, while the
    // callback still gets true.
    if (!achievementId.empty() && unlockedAchievements_.insert(achievementId).second)
        engine::log::info("[GameServices]", "achievement {} unlocked", achievementId);
    if (onResult) onResult(!achievementId.empty());
}

bool GameServices::isAchievementUnlocked(const std::string& achievementId) const {
    return unlockedAchievements_.count(achievementId) != 0;
}

void GameServices::submitScore(const std::string& leaderboardId, long long value, std::function<void(bool)> onResult) {
    auto [it, added] = bestSubmitted_.emplace(leaderboardId, value);
    // emplace leaves an existing entry alone, so only a higher value replaces it: 30, 20, 45
    // leaves 30, 30, 45.
    if (!added && value > it->second) it->second = value;
    if (onResult) onResult(true);
}

long long GameServices::bestSubmitted(const std::string& leaderboardId) const {
    auto it = bestSubmitted_.find(leaderboardId);
    // 0 also stands for a board with no submission.
    return it != bestSubmitted_.end() ? it->second : 0;
}

void GameServices::signInWithPassword(const std::string&, const std::string&, bool,
                                      std::function<void(SignInOutcome, const std::string&)> onResult) {
    if (onResult) onResult(SignInOutcome::Unavailable, "Accounts are not available in this build.");
}

void GameServices::loadAchievements(std::function<void(bool, const std::vector<AchievementState>&)> onResult) {
    if (!onResult) return;
    std::vector<AchievementState> states;
    states.reserve(unlockedAchievements_.size());
    for (const auto& id : unlockedAchievements_) states.push_back({id, true, 0});
    onResult(true, states);
}

void GameServices::loadLeaderboard(const std::string& leaderboardId, bool, int maxRows,
                                   std::function<void(bool, const std::vector<LeaderboardRow>&)> onResult) {
    if (!onResult) return;
    std::vector<LeaderboardRow> rows;
    auto it = bestSubmitted_.find(leaderboardId);
    if (maxRows > 0 && it != bestSubmitted_.end()) rows.push_back({1, displayName(), it->second, true});
    onResult(true, rows);
}

void GameServices::requestServerAuthCode(std::function<void(bool, const std::string&)> onResult) {
    if (onResult) onResult(false, std::string{});
}
