#pragma once

#include "engine/core/Dispatcher.h"
#include "platform/desktop/backend/BackendApi.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace hoplark::backend {

struct BackendSettings {
    // Base address of the tournament server; a path after the host is kept as a prefix.
    std::string serverAddress = "http://127.0.0.1:8077";
    std::string titleId = "hoplark";
    std::chrono::milliseconds connectTimeout{5000};
    // How long a call waits for its reply, and for the whole of it.
    std::chrono::milliseconds requestTimeout{10000};
    // Longer replies are refused (a board of a hundred rows is some ten kilobytes).
    std::size_t maxReplyBytes = 1 << 20;
    // A score post the server cannot check yet (VerifierBusy) is sent again after the server's
    // Retry-After (at most 5 s), this many times.
    int busyRetries = 3;
};

// BackendApi over HTTP. Calls are queued and sent one after another by a worker thread, in the order
// they were made; their callbacks are posted to the dispatcher, which runs them on the game thread. The
// dispatcher must outlive the client. Destroying the client drops queued calls, aborts the one in flight
// and delivers nothing more.
class HttpBackendClient final : public BackendApi {
  public:
    HttpBackendClient(BackendSettings settings, engine::Dispatcher& dispatcher);
    ~HttpBackendClient() override;
    HttpBackendClient(const HttpBackendClient&) = delete;
    HttpBackendClient& operator=(const HttpBackendClient&) = delete;

    void LoginWithAndroidDeviceID(const LoginWithAndroidDeviceIDRequest& request,
                                  ResultCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void LoginWithGoogleAccount(const LoginWithGoogleAccountRequest& request,
                                ResultCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void GetAccountInfo(const GetAccountInfoRequest& request, ResultCallback<GetAccountInfoResult> onSuccess,
                        ErrorCallback onError) override;
    void UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                    ResultCallback<UpdateUserTitleDisplayNameResult> onSuccess,
                                    ErrorCallback onError) override;
    void ExecuteCloudScript(const ExecuteCloudScriptRequest& request,
                            ResultCallback<ExecuteCloudScriptResult> onSuccess,
                            ErrorCallback onError) override;
    void GetLeaderboard(const GetLeaderboardRequest& request, ResultCallback<GetLeaderboardResult> onSuccess,
                        ErrorCallback onError) override;
    void GetLeaderboardAroundPlayer(const GetLeaderboardAroundPlayerRequest& request,
                                    ResultCallback<GetLeaderboardAroundPlayerResult> onSuccess,
                                    ErrorCallback onError) override;

    void GetLeaderboardReplay(const GetLeaderboardReplayRequest& request,
                              ResultCallback<GetLeaderboardReplayResult> onSuccess, ErrorCallback onError) override;

    bool IsClientLoggedIn() const override;

    const BackendSettings& settings() const { return settings_; }

  private:
    struct Worker;
    BackendSettings settings_;
    std::unique_ptr<Worker> worker_;
};

} // namespace hoplark::backend
