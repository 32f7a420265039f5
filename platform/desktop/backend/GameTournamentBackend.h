/*
 * Adapts the BackendApi library to the TournamentBackend interface, so that game code can run
 * tournaments without seeing the library's request and result types. The methods hand their work
 * to the library and keep nothing between calls; the login state lives in the library too.
 */
#pragma once

#include "game/daily/TournamentBackend.h"
#include "platform/desktop/backend/BackendApi.h"

namespace hoplark::backend {

// The game's view of the tournament backend over the backend client library. Replies arrive as the
// library delivers them: later, on the game thread. The library must outlive this object.
class GameTournamentBackend final : public TournamentBackend {
  public:
    // Keeps a reference and makes no call, so logging in remains the caller's job.
    explicit GameTournamentBackend(BackendApi& api) : api_(api) {}

    // Callbacks are taken by value throughout, which lets the implementation move them into the
    // wrappers that outlive the call.
    void LoginWithAndroidDeviceID(const std::string& deviceId, const std::string& titleId,
                                  Done<const std::string&> onPlayFabId, Failed onError) override;
    void LoginWithGoogleAccount(const std::string& serverAuthCode, const std::string& titleId,
                                Done<const std::string&> onPlayFabId, Failed onError) override;
    void GetAccountInfo(Done<const std::string&, const std::string&> onAccount, Failed onError) override;
    void UpdateUserTitleDisplayName(const std::string& name, Done<const std::string&> onStored,
                                    Failed onError) override;
    void ExecuteCloudScript(const std::string& functionName, const nlohmann::json& parameter,
                            Done<const nlohmann::json&> onResult, Failed onError) override;
    void GetLeaderboard(const std::string& statistic, int maxResults, std::optional<int> version,
                        Done<const Board&> onBoard, Failed onError) override;
    void GetLeaderboardAroundPlayer(const std::string& statistic, int maxResults, std::optional<int> version,
                                    Done<const Board&> onBoard, Failed onError) override;
    void GetLeaderboardReplay(const std::string& statistic, const std::string& playFabId, std::optional<int> version,
                              Done<const std::string&> onReplay, Failed onError) override;
    // Asks the library each time and caches nothing, so a session the server has ended shows here
    // as soon as the library notes it.
    bool IsClientLoggedIn() const override { return api_.IsClientLoggedIn(); }

  private:
    BackendApi& api_;
};

} // namespace hoplark::backend
