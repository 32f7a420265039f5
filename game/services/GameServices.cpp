/*
 * Picks the installed services or a local fallback, and turns the outcome of a cloud load into
 * events. The fallback reports its sign-ins and loads as failed before the call returns.
 */
#include "game/services/GameServices.h"

#include "game/services/CloudVariables.h"

GameServices& GameServices::current() {
    static LocalGameServices local;
    return installed_ != nullptr ? *installed_ : local;
}

void GameServices::finishCloudLoad(const nlohmann::json* remote) {
    std::optional<std::vector<std::string>> changed;
    if (remote != nullptr) changed = CloudVariables::mergeRemote(*remote);
    // Empty for a failed fetch or a refused copy; a list without keys is still a success.
    if (!changed) {
        cloudLoadComplete(false);
        return;
    }
    if (!changed->empty()) {
        CloudVariables::Save();
        newCloudValues(*changed);
    }
    cloudLoadComplete(true);
}

void LocalGameServices::initialize(const GameServicesSettings& settings) {
    initializeComplete();
    if (settings.autoSignIn) signInFailed();
}

void LocalGameServices::signIn(bool, std::function<void(bool)> onResult) {
    signInFailed();
    if (onResult) onResult(false);
}

void LocalGameServices::loadCloud() { finishCloudLoad(nullptr); }
