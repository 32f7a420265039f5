#pragma once

// The game's view of the tournament backend: asynchronous calls named after the backend's operations.
// Every result or error arrives later, on the game thread (through the engine's dispatcher), never inside
// the call itself. This header needs no HTTP library; the desktop implementation is HttpBackendClient.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hoplark::backend {

// Why a call failed. `error` is a code name: the server's (InvalidDisplayName, InvalidSessionTicket, ...)
// or one of the client's own: NotLoggedIn, ConnectionError, Timeout, InvalidReply, Cancelled.
struct BackendError {
    std::string call;
    int httpStatus = 0; // 0 when no reply came
    std::string error;
    std::string errorMessage;

    // One line for logs, e.g. "GetLeaderboard failed: InvalidParams (HTTP 400): MaxResultsCount must be ...".
    // It never contains the session ticket.
    std::string GenerateErrorReport() const;
};

struct LoginWithAndroidDeviceIDRequest {
    std::string AndroidDeviceId;
    bool CreateAccount = true;
    std::string TitleId; // empty: the client's configured title id
};

struct LoginWithGoogleAccountRequest {
    std::string ServerAuthCode;
    bool CreateAccount = true;
    std::string TitleId; // empty: the client's configured title id
};

// The session ticket stays inside the client; the game never handles it.
struct LoginResult {
    std::string PlayFabId;
    bool NewlyCreated = false;
};

struct GetAccountInfoRequest {};

struct UserTitleInfo {
    std::string DisplayName; // empty when the player has none
};
struct UserAccountInfo {
    std::string PlayFabId;
    UserTitleInfo TitleInfo;
};
struct GetAccountInfoResult {
    UserAccountInfo AccountInfo;
};

struct UpdateUserTitleDisplayNameRequest {
    std::string DisplayName;
};
struct UpdateUserTitleDisplayNameResult {
    std::string DisplayName; // as stored: trimmed
};

struct ExecuteCloudScriptRequest {
    std::string FunctionName;
    nlohmann::json FunctionParameter; // null: none
    std::string RevisionSelection = "Latest";
    bool GeneratePlayStreamEvent = false;
};
struct ExecuteCloudScriptResult {
    std::string FunctionName;
    nlohmann::json FunctionResult; // an object; null when the function returned nothing
};

struct GetLeaderboardRequest {
    std::string StatisticName;
    int MaxResultsCount = 10;   // the server caps it at 100
    std::optional<int> Version; // none: the tournament in force
};
struct GetLeaderboardAroundPlayerRequest {
    std::string StatisticName;
    int MaxResultsCount = 10;
    std::optional<int> Version;
};

struct PlayerLeaderboardEntry {
    std::string PlayFabId;
    std::string DisplayName; // empty when the player has none
    int StatValue = 0;
    int Position = 0; // 0-based
};
struct GetLeaderboardResult {
    std::vector<PlayerLeaderboardEntry> Leaderboard; // best first
    int Version = 0;
};
struct GetLeaderboardAroundPlayerResult {
    std::vector<PlayerLeaderboardEntry> Leaderboard; // best first; empty when the player has no score
    int Version = 0;
};

// A score post with its run's replay: the parameter object of "postScoreToDailyLeaderboard" (the replay's
// bytes travel in base64; empty bytes: no replay).
nlohmann::json DailyScoreParameter(int score, const std::string& replayBytes);

struct GetLeaderboardReplayRequest {
    std::string StatisticName;
    std::string PlayFabId;
    std::optional<int> Version; // none: the tournament in force
};
struct GetLeaderboardReplayResult {
    std::string PlayFabId;
    int Version = 0;
    int StatValue = 0;
    std::string Replay; // the replay's bytes (decoded)
};

template <typename Result> using ResultCallback = std::function<void(const Result&)>;
using ErrorCallback = std::function<void(const BackendError&)>;

class BackendApi {
  public:
    virtual ~BackendApi() = default;

    // Either callback may be empty. Calls other than the logins fail with NotLoggedIn before a login.
    virtual void LoginWithAndroidDeviceID(const LoginWithAndroidDeviceIDRequest& request,
                                          ResultCallback<LoginResult> onSuccess, ErrorCallback onError) = 0;
    virtual void LoginWithGoogleAccount(const LoginWithGoogleAccountRequest& request,
                                        ResultCallback<LoginResult> onSuccess, ErrorCallback onError) = 0;
    virtual void GetAccountInfo(const GetAccountInfoRequest& request,
                                ResultCallback<GetAccountInfoResult> onSuccess, ErrorCallback onError) = 0;
    virtual void UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                            ResultCallback<UpdateUserTitleDisplayNameResult> onSuccess,
                                            ErrorCallback onError) = 0;
    virtual void ExecuteCloudScript(const ExecuteCloudScriptRequest& request,
                                    ResultCallback<ExecuteCloudScriptResult> onSuccess,
                                    ErrorCallback onError) = 0;
    virtual void GetLeaderboard(const GetLeaderboardRequest& request,
                                ResultCallback<GetLeaderboardResult> onSuccess, ErrorCallback onError) = 0;
    virtual void GetLeaderboardAroundPlayer(const GetLeaderboardAroundPlayerRequest& request,
                                            ResultCallback<GetLeaderboardAroundPlayerResult> onSuccess,
                                            ErrorCallback onError) = 0;

    // The replay of a ranked row (ReplayNotFound when the row has none).
    virtual void GetLeaderboardReplay(const GetLeaderboardReplayRequest& request,
                                      ResultCallback<GetLeaderboardReplayResult> onSuccess,
                                      ErrorCallback onError) = 0;

    // True from the game-thread delivery of a successful login until the server rejects the session
    // (expired ticket) or a later login fails.
    virtual bool IsClientLoggedIn() const = 0;
};

} // namespace hoplark::backend
