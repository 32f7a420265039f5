#pragma once

// The tournament backend as the game sees it: asynchronous calls named after the backend's operations. A
// result or error arrives later, on the game thread, never inside the call. The platform provides the real
// one (over the network); the game never knows how the calls travel.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class TournamentBackend {
  public:
    // The backend library's report of a failed call, for the log ("GetLeaderboard failed: Timeout ...").
    struct Error {
        std::string code;    // e.g. InvalidDisplayName, ConnectionError, Timeout, InvalidReply, NotLoggedIn
        std::string message; // the server's explanation, if it sent one (outside text: escape to show it)
        std::string report;
    };
    struct Row {
        std::string PlayFabId;
        std::string DisplayName; // empty when the player has none
        int StatValue = 0;
        int Position = 0; // 0-based
    };
    struct Board {
        std::vector<Row> Leaderboard; // best first
        int Version = 0;
    };

    template <typename... Args> using Done = std::function<void(Args...)>;
    using Failed = std::function<void(const Error&)>;

    virtual ~TournamentBackend() = default;

    // Either callback may be empty. Calls other than the logins fail with NotLoggedIn before a login.
    virtual void LoginWithAndroidDeviceID(const std::string& deviceId, const std::string& titleId,
                                          Done<const std::string&> onPlayFabId, Failed onError) = 0;
    virtual void LoginWithGoogleAccount(const std::string& serverAuthCode, const std::string& titleId,
                                        Done<const std::string&> onPlayFabId, Failed onError) = 0;
    // The account's id and display name.
    virtual void GetAccountInfo(Done<const std::string&, const std::string&> onAccount, Failed onError) = 0;
    // The name as stored (trimmed).
    virtual void UpdateUserTitleDisplayName(const std::string& name, Done<const std::string&> onStored,
                                            Failed onError) = 0;
    // The function's result object (null when it returned nothing). `parameter` null: none.
    virtual void ExecuteCloudScript(const std::string& functionName, const nlohmann::json& parameter,
                                    Done<const nlohmann::json&> onResult, Failed onError) = 0;
    virtual void GetLeaderboard(const std::string& statistic, int maxResults, std::optional<int> version,
                                Done<const Board&> onBoard, Failed onError) = 0;
    virtual void GetLeaderboardAroundPlayer(const std::string& statistic, int maxResults,
                                            std::optional<int> version, Done<const Board&> onBoard,
                                            Failed onError) = 0;
    // The replay (its bytes) of a player's ranked best in a tournament (`version` none: today's). A backend
    // that keeps no replays fails with "ReplayNotFound".
    virtual void GetLeaderboardReplay(const std::string& statistic, const std::string& playFabId,
                                      std::optional<int> version, Done<const std::string&> onReplay,
                                      Failed onError) {
        (void)statistic, (void)playFabId, (void)version, (void)onReplay;
        if (onError) onError({"ReplayNotFound", "", "GetLeaderboardReplay failed: this backend keeps no replays"});
    }
    virtual bool IsClientLoggedIn() const = 0;
};
