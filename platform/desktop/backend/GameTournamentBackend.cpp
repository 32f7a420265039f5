/*
 * Translates between the game's tournament interface and the backend client library, adding no
 * state, threads or retries of its own. Each method packs its arguments into the library's request
 * struct, wraps the success callback so that it receives plain values or a Board in place of the
 * library's result type, and passes errors through forward. An empty callback from the game stays
 * empty on the library's side. Requests are filled by position, so the order of the fields in
 * BackendApi.h matters here.
 */
#include "platform/desktop/backend/GameTournamentBackend.h"

namespace hoplark::backend {
namespace {

ErrorCallback forward(TournamentBackend::Failed onError) {
    // Wrapping an empty function would hide that it is empty: the library would see a callable and
    // invoking it would throw bad_function_call. The other wrappers test for the same reason.
    if (!onError) return {};
    return [onError = std::move(onError)](const BackendError& e) {
        // The third value is the finished one-line report, so the game can log a failure without
        // knowing BackendError.
        onError(TournamentBackend::Error{e.error, e.errorMessage, e.GenerateErrorReport()});
    };
}

// Works for both leaderboard results, which are separate types with the same Version and
// Leaderboard members.
template <typename Result>
ResultCallback<Result> boardOf(TournamentBackend::Done<const TournamentBackend::Board&> onBoard) {
    if (!onBoard) return {};
    return [onBoard = std::move(onBoard)](const Result& r) {
        TournamentBackend::Board board;
        board.Version = r.Version;
        board.Leaderboard.reserve(r.Leaderboard.size());
        for (const PlayerLeaderboardEntry& row : r.Leaderboard)
            board.Leaderboard.push_back({row.PlayFabId, row.DisplayName, row.StatValue, row.Position});
        // The board is a local passed by reference; a receiver that wants the rows after its
        // callback returns has to copy them.
        onBoard(board);
    };
}

// Passes on just the player's id; whether the account was newly created is dropped.
ResultCallback<LoginResult> idOf(TournamentBackend::Done<const std::string&> onPlayFabId) {
    if (!onPlayFabId) return {};
    return [onPlayFabId = std::move(onPlayFabId)](const LoginResult& r) { onPlayFabId(r.PlayFabId); };
}

} // namespace

void GameTournamentBackend::LoginWithAndroidDeviceID(const std::string& deviceId, const std::string& titleId,
                                                     Done<const std::string&> onPlayFabId, Failed onError) {
    // The true is CreateAccount: a device the server does not know yet gets an account. An empty
    // titleId selects the title configured in the client.
    api_.LoginWithAndroidDeviceID({deviceId, true, titleId}, idOf(std::move(onPlayFabId)), forward(std::move(onError)));
}

void GameTournamentBackend::LoginWithGoogleAccount(const std::string& serverAuthCode, const std::string& titleId,
                                                   Done<const std::string&> onPlayFabId, Failed onError) {
    api_.LoginWithGoogleAccount({serverAuthCode, true, titleId}, idOf(std::move(onPlayFabId)),
                                forward(std::move(onError)));
}

void GameTournamentBackend::GetAccountInfo(Done<const std::string&, const std::string&> onAccount,
                                           Failed onError) {
    // Stays empty when the game gave no callback, and is still passed on so that the request goes
    // out and errors are reported.
    ResultCallback<GetAccountInfoResult> ok;
    if (onAccount)
        ok = [onAccount = std::move(onAccount)](const GetAccountInfoResult& r) {
            onAccount(r.AccountInfo.PlayFabId, r.AccountInfo.TitleInfo.DisplayName);
        };
    api_.GetAccountInfo({}, std::move(ok), forward(std::move(onError)));
}

void GameTournamentBackend::UpdateUserTitleDisplayName(const std::string& name, Done<const std::string&> onStored,
                                                       Failed onError) {
    ResultCallback<UpdateUserTitleDisplayNameResult> ok;
    if (onStored)
        ok = [onStored = std::move(onStored)](const UpdateUserTitleDisplayNameResult& r) { onStored(r.DisplayName); };
    api_.UpdateUserTitleDisplayName({name}, std::move(ok), forward(std::move(onError)));
}

void GameTournamentBackend::ExecuteCloudScript(const std::string& functionName, const nlohmann::json& parameter,
                                               Done<const nlohmann::json&> onResult, Failed onError) {
    ResultCallback<ExecuteCloudScriptResult> ok;
    if (onResult)
        ok = [onResult = std::move(onResult)](const ExecuteCloudScriptResult& r) { onResult(r.FunctionResult); };
    // The last two values are RevisionSelection and GeneratePlayStreamEvent; the latter is
    // switched on here although the struct's default is false. A null parameter means the function
    // gets none.
    api_.ExecuteCloudScript({functionName, parameter, "Latest", true}, std::move(ok), forward(std::move(onError)));
}

void GameTournamentBackend::GetLeaderboard(const std::string& statistic, int maxResults,
                                           std::optional<int> version, Done<const Board&> onBoard,
                                           Failed onError) {
    // A version without a value asks for the tournament in force.
    api_.GetLeaderboard({statistic, maxResults, version}, boardOf<GetLeaderboardResult>(std::move(onBoard)),
                        forward(std::move(onError)));
}

void GameTournamentBackend::GetLeaderboardAroundPlayer(const std::string& statistic, int maxResults,
                                                       std::optional<int> version, Done<const Board&> onBoard,
                                                       Failed onError) {
    api_.GetLeaderboardAroundPlayer({statistic, maxResults, version},
                                    boardOf<GetLeaderboardAroundPlayerResult>(std::move(onBoard)),
                                    forward(std::move(onError)));
}

void GameTournamentBackend::GetLeaderboardReplay(const std::string& statistic, const std::string& playFabId,
                                                 std::optional<int> version, Done<const std::string&> onReplay,
                                                 Failed onError) {
    ResultCallback<GetLeaderboardReplayResult> ok;
    // The game receives the replay's decoded bytes; the score and version that came with them are
    // not passed on.
    if (onReplay)
        ok = [onReplay = std::move(onReplay)](const GetLeaderboardReplayResult& r) { onReplay(r.Replay); };
    api_.GetLeaderboardReplay({statistic, playFabId, version}, std::move(ok), forward(std::move(onError)));
}

} // namespace hoplark::backend
