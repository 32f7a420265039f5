/*
 * Answers the tournament client's requests from public fields that a test fills in. Each request
 * method packs its reply into a closure and passes it to later(), so no callback runs inside the
 * call that asked. Boards and replay bytes are copied at the request, while other fields are read
 * when the reply runs, so changing those in between still alters the answer. Closures that read
 * fields hold this object's address, so it has to outlive the replies still queued.
 */
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Dispatcher.h"
#include "game/daily/TournamentBackend.h"

// A tournament backend whose boards a test sets. Every reply is posted to the engine's dispatcher, so it
// arrives at the start of the next frame, as a real one would; `failBoards` makes every board read fail.
class FakeTournamentBackend : public TournamentBackend {
  public:
    explicit FakeTournamentBackend(engine::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

    Board today, yesterday;
    // This pair is also chosen by today.Version; the Version of ownToday plays no part.
    Board ownToday, ownYesterday; // the around-the-player reads
    std::string playFabId = "SELF0001";
    std::string displayName = "Me";
    std::string seed = "4242";
    bool failBoards = false;
    std::optional<Error> refuseNames; // every name update fails with this
    // Replays of ranked rows by player id; the others are ReplayNotFound.
    std::map<std::string, std::string> replays;
    std::vector<std::string> replaysAskedFor;
    std::vector<std::string> namesSent;

    void LoginWithAndroidDeviceID(const std::string&, const std::string&, Done<const std::string&> ok,
                                  Failed) override {
        // The flag flips in the reply, not in the call, and before ok runs, so the callback
        // already sees a logged-in client.
        later([this, ok] {
            loggedIn_ = true;
            if (ok) ok(playFabId);
        });
    }
    void LoginWithGoogleAccount(const std::string&, const std::string&, Done<const std::string&>,
                                Failed fail) override {
        // This login fails whatever the fields say and leaves loggedIn_ as it was.
        later([fail] {
            if (fail) fail({"LoginMethodNotConfigured", "", "no platform login"});
        });
    }
    void GetAccountInfo(Done<const std::string&, const std::string&> ok, Failed) override {
        later([this, ok] {
            if (ok) ok(playFabId, displayName);
        });
    }
    void UpdateUserTitleDisplayName(const std::string& name, Done<const std::string&> ok, Failed fail) override {
        // Recorded at once, so a name that is then refused is listed too; displayName stays as the
        // test set it.
        namesSent.push_back(name);
        later([this, ok, fail, name] {
            if (refuseNames) {
                if (fail) fail(*refuseNames);
            } else if (ok) {
                ok(name);
            }
        });
    }
    void ExecuteCloudScript(const std::string& function, const nlohmann::json&, Done<const nlohmann::json&> ok,
                            Failed) override {
        later([this, ok, function] {
            // The seed goes out as a JSON string; any other function name gets a JSON null.
            if (ok) ok(function == "getSeed" ? nlohmann::json{{"seed", seed}} : nlohmann::json());
        });
    }
    void GetLeaderboard(const std::string&, int, std::optional<int> version, Done<const Board&> ok,
                        Failed fail) override {
        answer(version, today, yesterday, ok, fail);
    }
    void GetLeaderboardAroundPlayer(const std::string&, int, std::optional<int> version, Done<const Board&> ok,
                                    Failed fail) override {
        answer(version, ownToday, ownYesterday, ok, fail);
    }
    void GetLeaderboardReplay(const std::string&, const std::string& id, std::optional<int>,
                              Done<const std::string&> ok, Failed fail) override {
        replaysAskedFor.push_back(id);
        const auto found = replays.find(id);
        // The optional tells an unknown id from a replay that is present but empty: the latter
        // still goes to ok.
        const std::optional<std::string> bytes =
            found == replays.end() ? std::nullopt : std::optional<std::string>(found->second);
        later([ok, fail, bytes] {
            if (bytes && ok) ok(*bytes);
            if (!bytes && fail) fail({"ReplayNotFound", "", "GetLeaderboardReplay failed: ReplayNotFound (HTTP 404)"});
        });
    }
    bool IsClientLoggedIn() const override { return loggedIn_; }

  private:
    void later(std::function<void()> f) { dispatcher_.post(std::move(f)); }
    void answer(std::optional<int> version, const Board& current, const Board& previous, Done<const Board&> ok,
                Failed fail) {
        // With today.Version at 7, a request for 6 gets the previous board, while 7, 8 or no
        // version gets the current one.
        const bool old = version && *version < today.Version;
        Board b = old ? previous : current;
        later([this, b, ok, fail] {
            if (failBoards) {
                if (fail) fail({"ConnectionError", "", "GetLeaderboard failed: ConnectionError (no reply)"});
            } else if (ok) {
                ok(b);
            }
        });
    }
    engine::Dispatcher& dispatcher_;
    bool loggedIn_ = false;
};
