// The tournament client. Every backend call's reply runs on the game thread through a guard that drops it
// when the client is gone, so a reply that arrives during shutdown or after a test's teardown does nothing.
#include "game/daily/PlayFabManager.h"

#include "common/Base64.h"
#include "game/replay/RunRecorder.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneSurvivor.h"
#include "engine/log/Log.h"
#include "game/consent/Gdpr.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/daily/PlayerNames.h"
#include "game/services/CloudVariables.h"
#include "game/services/GameServices.h"
#include "game/ui/LocalizationManager.h"

#include <algorithm>
#include <charconv>

using namespace GameEventType;

namespace {
constexpr const char* kTag = "PLAYFAB";
PlayFabManager::Setup g_setup;
} // namespace

void PlayFabManager::configure(Setup setup) { g_setup = std::move(setup); }

void PlayFabManager::resetStatics() {
    if (Instance != nullptr && DailyTournament::installed() == &Instance->seam_) DailyTournament::install(nullptr);
    Instance = nullptr;
    entries.clear();
    entriesCurrentTournament.clear();
}

void PlayFabManager::ensureCreated(engine::Engine& engine) {
    if (Instance != nullptr) return;
    engine.createObject("PlayFabManager").addComponent<PlayFabManager>();
}

std::string PlayFabManager::guestName(const std::string& playFabId) { return ("Guest" + playFabId).substr(0, 9); }

template <typename F> auto PlayFabManager::guarded(F f) {
    return [life = weakLife(), f = std::move(f)](const auto&... args) {
        if (life->alive) f(args...);
    };
}

void PlayFabManager::awake() {
    if (engine::keepFirstAcrossLoads(Instance, *this) != nullptr) return; // a reloaded scene's copy: gone
    cachedSeed = CloudVariables::LastDailySeed.get();
    if (g_setup.backend != nullptr) {
        Reports::installDaily(this);
        DailyTournament::install(&seam_);
    }
    // Another computer of the player may have seen a later tournament: its seed comes with the cloud copy, so
    // that the next seed reply does not take today's for a new one and wipe the day's best made there.
    cloudLoads_.listen([life = weakLife(), this] {
        if (!life->alive) return;
        const int seen = CloudVariables::LastDailySeed.get();
        if (seen != 0) cachedSeed = seen;
    });
    services_ = &GameServices::current();
    signedInToken_ = services_->signedInChanged.subscribe([life = weakLife(), this](bool in) {
        if (life->alive) OnGameServicesSignedIn(in);
    });
    AttemptLogin();
    diedCallback_ = Player::Died.attach([life = weakLife(), this] {
        if (life->alive) OnPlayerDied();
    });
}

void PlayFabManager::onDestroy() {
    Player::Died.detach(diedCallback_);
    cloudLoads_.stop();
    if (services_ != nullptr) services_->signedInChanged.unsubscribe(signedInToken_);
    services_ = nullptr;
    if (Instance != this) return;
    Instance = nullptr;
    if (&Reports::daily() == this) Reports::installDaily(nullptr);
    if (DailyTournament::installed() == &seam_) DailyTournament::install(nullptr);
}

std::vector<DailyTournament::Entry> PlayFabManager::LevelSeam::entriesCurrentTournament() const {
    std::vector<Entry> rows;
    rows.reserve(PlayFabManager::entriesCurrentTournament.size());
    for (const LeaderboardEntry& e : PlayFabManager::entriesCurrentTournament) rows.push_back({e.name, e.score, e.isThisUser});
    return rows;
}

bool PlayFabManager::isLoggedIn() const { return g_setup.backend != nullptr && g_setup.backend->IsClientLoggedIn(); }

// Login ----------------------------------------------------------------------------------------------------

void PlayFabManager::AttemptLogin() {
    TournamentBackend* backend = g_setup.backend;
    if (backend == nullptr || loginInFlight_) return;
    if (!Gdpr::MaySendData()) {
        // Nothing leaves the machine before the player's answer; the login follows it. A refusal already
        // given stays one: no login.
        if (!consentWait_ && !Gdpr::IsGdprResponseReady()) {
            consentWait_ = true;
            Gdpr::WaitForIsTrackingAllowed([life = weakLife(), this] {
                if (!life->alive) return;
                consentWait_ = false;
                AttemptLogin();
            });
        }
        return;
    }
    if (GameServices::current().isSignedIn()) {
        // The signed-in player's account: a one-time code from the game services links the tournament
        // session to it, so the player keeps one name and one board row on every computer.
        engine::log::info(kTag, "Logging in with Google Play.");
        loginInFlight_ = true;
        GameServices::current().requestServerAuthCode(guarded([this](bool, const std::string& code) {
            if (code.empty()) {
                // No code now (the services went offline): the device login keeps the tournament going.
                loginInFlight_ = false;
                engine::log::info(kTag, "Auth code: none");
                LoginWithDevice();
                return;
            }
            // The code is a credential: the log says only that one came.
            engine::log::info(kTag, "Auth code: obtained");
            g_setup.backend->LoginWithGoogleAccount(
                code, g_setup.titleId, guarded([this](const std::string&) {
                    accountLogin_ = true;
                    OnLoginSuccess();
                }),
                guarded([this](const TournamentBackend::Error& e) { OnLoginFailure(e); }));
        }));
        return;
    }
    LoginWithDevice();
}

void PlayFabManager::LoginWithDevice() {
    TournamentBackend* backend = g_setup.backend;
    if (backend == nullptr || loginInFlight_ || backend->IsClientLoggedIn()) return;
    engine::log::info(kTag, "Logging in with device ID...");
    loginInFlight_ = true;
    backend->LoginWithAndroidDeviceID(
        g_setup.deviceId, g_setup.titleId, guarded([this](const std::string&) { OnLoginSuccess(); }),
        guarded([this](const TournamentBackend::Error& e) { OnLoginFailure(e); }));
}

void PlayFabManager::OnGameServicesSignedIn(bool signedIn) {
    // Signed in after the start-up login (or as another player): log in again with the player's account.
    if (signedIn) {
        accountLogin_ = false;
        AttemptLogin();
    }
}

void PlayFabManager::OnLoginSuccess() {
    loginInFlight_ = false;
    engine::log::info(kTag, "Login success!");
    GetPlayerInfo();
    RequestSeedFromServer();
    GetLeaderboardDailyScores();
    GetPlayerRank(true);
    // The game services signed in while the device login was on its way.
    if (!accountLogin_ && GameServices::current().isSignedIn()) AttemptLogin();
}

void PlayFabManager::OnLoginFailure(const TournamentBackend::Error& error) {
    loginInFlight_ = false;
    engine::log::warn(kTag, "Error: {} (the tournament is offline; daily runs use the last seed known)",
                      error.report);
}

void PlayFabManager::OnPlayerDied() {
    if (!GameManager::playingDaily) return;
    engine::log::info(kTag, "Player died...");
    if (!isLoggedIn()) {
        engine::log::info(kTag, "Playfab not logged in...");
        AttemptLogin();
    }
}

// Account and name -----------------------------------------------------------------------------------------

void PlayFabManager::GetPlayerInfo() {
    if (g_setup.backend == nullptr) return;
    g_setup.backend->GetAccountInfo(
        guarded([this](const std::string& id, const std::string& name) { OnAccountInfo(id, name); }), {});
}

void PlayFabManager::OnAccountInfo(const std::string& playFabId, const std::string& displayName) {
    mPlayfabID = playFabId;
    playerName = displayName;
    if (!PlayerNames::isBlank(playerName)) return;
    GameServices& services = GameServices::current();
    if (services.isSignedIn() && !services.displayName().empty()) {
        playerName = services.displayName();
        SetDisplayName(playerName);
        return;
    }
    playerName = guestName(mPlayfabID);
    SetDisplayName(playerName);
}

void PlayFabManager::SetDisplayName(const std::string& name, std::function<void(const std::string&)> onRefused) {
    if (!isLoggedIn()) {
        if (onRefused) onRefused(LocalizationManager::localize("NameOffline"));
        return;
    }
    g_setup.backend->UpdateUserTitleDisplayName(
        name,
        guarded([this](const std::string& stored) {
            playerName = stored;
        }),
        guarded([onRefused](const TournamentBackend::Error& e) {
            engine::log::warn(kTag, "Error: {}", e.report);
            if (!onRefused) return;
            // The player reads the refusal in their language; the server's own explanation (English) is in
            // the log line above.
            onRefused(LocalizationManager::localize(e.code == "InvalidDisplayName" ? "NameRefused" : "NameOffline"));
        }));
}

// The daily seed and the daily score -----------------------------------------------------------------------

void PlayFabManager::RequestSeedFromServer() {
    if (!isLoggedIn()) return;
    g_setup.backend->ExecuteCloudScript("getSeed", nullptr,
                                        guarded([this](const nlohmann::json& r) { OnSeedResult(r); }),
                                        guarded([](const TournamentBackend::Error& e) {
                                            engine::log::warn(kTag, "Error: {} (keeping the last seed known)",
                                                              e.report);
                                        }));
}

void PlayFabManager::OnSeedResult(const nlohmann::json& result) {
    if (!result.is_object()) return;
    const auto field = result.find("seed");
    if (field == result.end()) return;
    // A decimal string; anything else, or a number out of range, is a malformed reply: the cached seed
    // stays and a pending score keeps waiting.
    int s = 0;
    if (!field->is_string()) {
        engine::log::warn(kTag, "Error: the seed in the reply is not a decimal string; keeping the last seed known");
        return;
    }
    const std::string& text = field->get_ref<const std::string&>();
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), s);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        engine::log::warn(kTag, "Error: the seed \"{}\" is not a whole number; keeping the last seed known",
                          engine::log::outsideText(text, 24));
        return;
    }
    if (s != cachedSeed) {
        CloudVariables::HighestDailyModeScore.set(0);
        CloudVariables::CurrentDailyModeMedalEarned.set(0);
        CloudVariables::LastDailySeed.set(s);
        CloudVariables::Save();
        cachedSeed = s;
        Player::playerHighScoreDailyTournament = 0; // the copy of today's best that the screens read

    }
    if (pendingScoreSeed) {
        if (*pendingScoreSeed == s) {
            if (pendingScore >= 1 && !pendingReplay) pendingReplay = runReplay(pendingScore, s);
            if (pendingScore >= 1) PostHighScore(pendingScore, pendingReplay);
            pendingScore = -1;
            pendingReplay.reset();
        } else {
            triggerEvent(NewSeedReceivedFromServer{});
            pendingReplay.reset();
        }
        pendingScoreSeed.reset();
    }
}

void PlayFabManager::ReportScoreForDaily(int score, int seed) {
    // The run usually completes its replay just after it reports its score: the post, which waits for the
    // seed reply, asks again (OnSeedResult).
    ReportScoreForDaily(score, seed, seed > 0 && score > 0 ? runReplay(score, seed) : std::nullopt);
}

std::optional<std::string> PlayFabManager::runReplay(int score, int seed) {
    if (replayOfRun) return replayOfRun(score, seed);
    const RunRecorder* recorder = RunRecorder::of(engine());
    if (recorder == nullptr || !recorder->done()) return std::nullopt;
    const Replay& replay = recorder->replay();
    if (replay.mode != Replay::Mode::Daily || replay.seed != seed) return std::nullopt;
    engine::GameObject* player = engine().find("Player");
    const Player* p = player != nullptr ? player->getComponent<Player>() : nullptr;
    if (p == nullptr || p->getScore() != score) return std::nullopt;
    return encodeReplay(replay);
}

void PlayFabManager::ReportScoreForDaily(int score, int seed, std::optional<std::string> replay) {
    if (seed <= 0 || score <= 0) return;
    // Held even while logged out: the login that the end of the run attempts (or the next one) asks for
    // the seed, and the score is posted then if the tournament it was played in is still on. A score held
    // from an earlier run of the same tournament is kept if it is the better one, with its own replay.
    if (pendingScoreSeed != seed || score > pendingScore) {
        pendingScore = score;
        pendingReplay = std::move(replay);
    }
    pendingScoreSeed = seed;
    RequestSeedFromServer();
}

void PlayFabManager::PostHighScore(int playerScore, const std::optional<std::string>& replay) {
    if (playerScore <= 0 || !isLoggedIn()) return;
    const int seed = cachedSeed;
    nlohmann::json parameter = {{"score", playerScore}};
    if (replay) parameter["replay"] = hoplark::base64::encode(*replay);
    g_setup.backend->ExecuteCloudScript(
        "postScoreToDailyLeaderboard", parameter, {},
        guarded([this, playerScore, seed, replay](const TournamentBackend::Error& e) {
            engine::log::warn(kTag, "Error: {}", e.report);
            // A refused score stays refused; one that did not get through waits for the next seed reply.
            if (e.code == "InvalidScore" || e.code == "InvalidParams" || e.code == "InvalidReplay" ||
                e.code == "ScoreNotVerified")
                return;
            if (!pendingScoreSeed) {
                pendingScore = playerScore;
                pendingScoreSeed = seed;
                pendingReplay = replay;
            }
        }));
}

void PlayFabManager::GetLeaderboardReplay(const std::string& playFabId, bool currentVersion,
                                          std::function<void(const std::string&)> onReplay,
                                          std::function<void(const std::string&)> onFailed) {
    if (!isLoggedIn() || playFabId.empty()) {
        if (onFailed) onFailed("not logged in");
        return;
    }
    const std::optional<int> version =
        currentVersion ? std::optional<int>() : std::optional<int>(latestTournamentVersion - 1);
    g_setup.backend->GetLeaderboardReplay(
        kStatistic, playFabId, version,
        guarded([onReplay](const std::string& bytes) {
            if (onReplay) onReplay(bytes);
        }),
        guarded([onFailed](const TournamentBackend::Error& e) {
            engine::log::warn(kTag, "Error: {}", e.report);
            if (onFailed) onFailed(e.code);
        }));
}

// Leaderboards ---------------------------------------------------------------------------------------------

void PlayFabManager::GetLeaderboardDailyScores() {
    if (!isLoggedIn()) return;
    g_setup.backend->GetLeaderboard(kStatistic, MAX_RESULTS_COUNT, std::nullopt,
                                    guarded([this](const TournamentBackend::Board& b) { OnLeaderboard(b); }),
                                    guarded([](const TournamentBackend::Error& e) {
                                        engine::log::warn(kTag, "Error: {}", e.report);
                                        triggerEvent(RefreshedLeaderboard(false));
                                    }));
    GetPlayerRank(true);
}

void PlayFabManager::GetPreviousLeaderboardDailyScores() {
    if (!isLoggedIn()) return;
    g_setup.backend->GetLeaderboard(kStatistic, MAX_RESULTS_COUNT, latestTournamentVersion - 1,
                                    guarded([this](const TournamentBackend::Board& b) { OnLeaderboard(b); }),
                                    guarded([](const TournamentBackend::Error& e) {
                                        engine::log::warn(kTag, "Error: {}", e.report);
                                        triggerEvent(RefreshedLeaderboard(false));
                                    }));
    GetPlayerRank(false);
}

void PlayFabManager::OnLeaderboard(const TournamentBackend::Board& board) {
    entries.clear();
    const bool current = board.Version >= latestTournamentVersion;
    if (current) {
        latestTournamentVersion = board.Version;
        entriesCurrentTournament.clear();
    }
    const int best = CloudVariables::HighestDailyModeScore.get();
    bool inserted = mPlayfabID.empty();
    const LeaderboardEntry own{PlayerNames::clean(playerName), best, true, mPlayfabID};
    // No more rows than were asked for, whatever the reply holds: each one becomes a row on screen.
    const std::size_t taken = std::min(board.Leaderboard.size(), static_cast<std::size_t>(MAX_RESULTS_COUNT));
    for (std::size_t i = 0; i < taken; ++i) {
        const TournamentBackend::Row& row = board.Leaderboard[i];
        const bool mine = row.PlayFabId == mPlayfabID;
        if (current && mine) continue; // replaced by the local best
        // Names are other players' text: control and invisible characters go and long ones are cut here,
        // so that no screen showing these rows has to trust them.
        const std::string name =
            PlayerNames::clean(PlayerNames::isBlank(row.DisplayName) ? guestName(row.PlayFabId) : row.DisplayName);
        if (current && best > 0 && !inserted && row.StatValue <= best) {
            entriesCurrentTournament.push_back(own);
            entries.push_back(own);
            inserted = true;
        }
        if (current) {
            entriesCurrentTournament.push_back({name, row.StatValue, false, row.PlayFabId});
            entries.push_back({name, row.StatValue, false, row.PlayFabId});
        } else {
            entries.push_back({name, row.StatValue, mine, row.PlayFabId});
        }
    }
    if (current && best > 0 && !inserted && taken <= 98) {
        entriesCurrentTournament.push_back(own);
        entries.push_back(own);
    }
    triggerEvent(RefreshedLeaderboard(true));
}

void PlayFabManager::GetPlayerRank(bool currentVersion) {
    if (g_setup.backend == nullptr) return;
    const int version = currentVersion ? latestTournamentVersion : latestTournamentVersion - 1;
    g_setup.backend->GetLeaderboardAroundPlayer(kStatistic, 1, version,
                                                guarded([this](const TournamentBackend::Board& b) { OnPlayerRank(b); }),
                                                guarded([](const TournamentBackend::Error&) {
                                                    triggerEvent(RefreshedLeaderboard(false));
                                                }));
}

void PlayFabManager::OnPlayerRank(const TournamentBackend::Board& board) {
    const bool current = board.Version >= latestTournamentVersion;
    int& rank = current ? rankThis_ : rankLast_;
    int& score = current ? scoreThis_ : scoreLast_;
    if (board.Leaderboard.empty()) {
        rank = score = -1;
        return;
    }
    score = board.Leaderboard.front().StatValue;
    rank = board.Leaderboard.front().Position + 1;
    triggerEvent(RetrievedPlayerRank(current));
}
