// The daily tournament played through the screens, headless, against the real server: the menu's daily
// button, a run that ends, the game-over screen's leaderboard button, paging to yesterday, renaming, and
// closing. Every step presses where the element is drawn, as a player would.
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/daily/DailyChallengeLevel.h"
#include "game/daily/LeaderboardViewManager.h"
#include "game/daily/PlayFabManager.h"
#include "game/scene/MyScene.h"
#include "game/services/CloudVariables.h"
#include "game/tools/BotPlayer.h"
#include "game/ui/GameOverMenuLogic.h"
#include "game/ui/MainMenuLogic.h"
#include "platform/desktop/backend/GameTournamentBackend.h"
#include "platform/desktop/backend/HttpBackendClient.h"
#include "tests/server/support/TestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlayerInput.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using hoplark::testing::Backend;
using hoplark::testing::TestDatabase;
using hoplark::testing::TestServer;
using hoplark::testing::stubReplay;

// A fixture that owns a whole game and its server. The members are destroyed in reverse order of
// declaration: the backend goes before the HTTP client it wraps, that client before the engine
// whose dispatcher it was given, and the server before its database. Keep that order when adding
// members.
class DailyClickThrough : public ::testing::Test {
  protected:
    // Each piece is built on the one before: the server needs the database, the HTTP client needs
    // the server's address, and the backend needs the HTTP client. The static PlayFabManager is
    // configured here, before a scene is loaded, so that the client created with the scene finds
    // its backend.
    void SetUp() override {
        db = std::make_unique<TestDatabase>(Backend::Sqlite);
        HOPLARK_REQUIRE_DATABASE(*db);
        server = std::make_unique<TestServer>(*db);
        hoplark::backend::BackendSettings settings;
        settings.serverAddress = server->baseUrl();
        http = std::make_unique<hoplark::backend::HttpBackendClient>(settings, engine.dispatcher());
        backend = std::make_unique<hoplark::backend::GameTournamentBackend>(*http);
        PlayFabManager::configure({backend.get(), "click-through-device-0001", "hoplark"});
        // The run's replay as the test server's stub verifier reads it.
        PlayFabManager::replayOfRun = [](int score, int seed) { return stubReplay(score, seed, 5); };
        snapshot.screenSize = {540.0f, 960.0f};
    }
    // PlayFabManager and GameManager keep static state that outlives the fixture. configure({})
    // drops the raw pointer to the backend before the member that owns it is destroyed, and the
    // engine shuts down first, while that pointer is still good.
    void TearDown() override {
        engine.shutdown();
        PlayFabManager::configure({});
        PlayFabManager::replayOfRun = {};
        GameManager::playingDaily = false;
    }

    // Runs one frame with whatever the snapshot holds at that moment. A frame is 1/60 s of game
    // time but may take little more than 1 ms of real time, so the game can run many times faster
    // than the clock.
    void step() {
        engine.step(frame, snapshot);
        std::this_thread::sleep_for(1ms); // replies come from the server's threads
    }
    // Counts game time, not real time. The 0.5 rounds to the nearest frame, as the float division
    // can land just under a whole number: 2.5 s gives 150 frames and 0.1 s gives 6.
    void wait(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / frame + 0.5f); ++i) step();
    }
    // The limit is real time, unlike wait(), because replies arrive from threads that do not
    // follow the game's frames. The condition is tested before the first step, so one that already
    // holds costs no frame.
    bool waitFor(const std::function<bool()>& done, float seconds = 10.0f) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<float>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            step();
        }
        return true;
    }
    engine::GameObject* shown(const char* name) { return engine.find(name); }
    void click(const char* name) { input.tap(engine, name, [this] { step(); }); }
    void clickAndReload(const char* name) {
        // The count is taken before the click because the tap runs frames itself, and the reload
        // may already happen in one of them.
        const int loads = engine.sceneLoadCount();
        click(name);
        ASSERT_TRUE(waitFor([&] { return engine.sceneLoadCount() > loads; }, 5.0f)) << "no reload";
        step();
    }
    void key(engine::Key k) { input.press(k, [this] { step(); }); }
    // Looked up anew on each call and null while the view is not loaded, which is how the tests
    // see it close. Do not keep the pointer across steps.
    LeaderboardViewManager* view() {
        engine::GameObject* o = engine.find(LeaderboardViewManager::kSceneName);
        return o != nullptr ? o->getComponent<LeaderboardViewManager>() : nullptr;
    }
    // Reads one column of the board from top to bottom: child 1 is the name, 2 the score and 3 the
    // rank. Without a list it returns an empty vector, so waitFor() can poll it before the view is
    // built. Rows already marked destroyed are skipped, or old rows could be counted with their
    // replacements.
    std::vector<std::string> rowTexts(std::size_t child) {
        std::vector<std::string> out;
        engine::GameObject* list = engine.find("LeaderboardRows");
        if (list == nullptr) return out;
        for (engine::Transform* row : list->transform().children())
            if (!row->gameObject().isDestroyed())
                out.push_back(
                    engine::ui::stripRichText(row->child(child)->gameObject().getComponent<engine::ui::Label>()->text));
        return out;
    }
    // The view's own element of that name (the game scene has a scoreboard with similar names).
    static engine::GameObject* under(engine::Transform& t, const std::string& name) {
        // Depth first, starting with the element itself, so the first match in child order wins.
        if (t.gameObject().name() == name) return &t.gameObject();
        for (engine::Transform* c : t.children())
            if (engine::GameObject* o = under(*c, name)) return o;
        return nullptr;
    }
    // A missing view, element or label gives "(none)", so a comparison fails with readable text
    // instead of a null dereference.
    std::string label(const char* name) {
        engine::GameObject* root = engine.find(LeaderboardViewManager::kSceneName);
        engine::GameObject* o = root != nullptr ? under(root->transform(), name) : nullptr;
        auto* l = o != nullptr ? o->getComponent<engine::ui::Label>() : nullptr;
        return l != nullptr ? engine::ui::stripRichText(l->text) : "(none)";
    }

    LogCapture log;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TestServer> server;
    engine::Engine engine;
    std::unique_ptr<hoplark::backend::HttpBackendClient> http;
    std::unique_ptr<hoplark::backend::GameTournamentBackend> backend;
    engine::InputSnapshot snapshot;
    PlayerInput input{snapshot, 500, {}};
    const float frame = 1.0f / 60;
};

TEST_F(DailyClickThrough, MenuDailyDeathGameOverLeaderboardYesterdayClose) {
    // Yesterday someone played; today two others did, one with a name full of markup.
    server->clock().set(hoplark::testing::kTestNoonMillis - 86'400'000);
    auto [yId, yTicket] = server->login("yesterday-device-01");
    server->setName(yTicket, "Yester");
    server->postScore(yTicket, 77);
    // The clock was one day back (86,400,000 ms) while the 77 was posted, so that score belongs to
    // the previous board. From here on posts count for today: 300 and 40.
    server->clock().set(hoplark::testing::kTestNoonMillis);
    auto [aId, aTicket] = server->login("markup-device-0001");
    ASSERT_EQ(server->setName(aTicket, "<color=red>R</color>").status, 200);
    server->postScore(aTicket, 300);
    auto [bId, bTicket] = server->login("plain-device-00001");
    ASSERT_EQ(server->setName(bTicket, "Bea").status, 200);
    server->postScore(bTicket, 40);

    GameOptions options;
    options.classicSeed = 1;
    bootGame(engine, options);
    CloudVariables::HighestNormalModeScore.set(300); // the tournament is unlocked
    engine.loadScene("MyScene");
    step();
    // The daily button depends on a known seed, and the seed comes from a server thread. Clicking
    // without this wait would race the reply.
    ASSERT_TRUE(waitFor([] { return PlayFabManager::Instance != nullptr && PlayFabManager::Instance->getCachedSeed() > 0; }))
        << "no seed from the server";
    wait(1.2f);

    click("PlayButton");
    wait(0.8f);
    EXPECT_EQ(shown("TournamentOffline"), nullptr) << "a seed is known: the tournament is open";
    clickAndReload("DailyChallengeButton");
    ASSERT_TRUE(GameManager::playingDaily);
    ASSERT_FALSE(GameManager::inMainMenu());

    // The built-in bot plays the day's level until it has scored, then the run ends.
    Player* ball = engine.find("Player")->getComponent<Player>();
    BotPlayer bot;
    // At most 1800 frames, which is 30 s of game time. The loop ends sooner if the ball dies or
    // reaches 30 points.
    for (int i = 0; i < 60 * 30 && !ball->isDead() && ball->getScore() < 30; ++i) {
        snapshot.touches.clear();
        // The touch exists only in frames where the bot wants to press, since the list is emptied
        // at the top of each pass. The point is the middle of the 540 wide screen and slightly
        // past half its height.
        if (bot.decide(engine)) snapshot.touches.push_back({1, {270.0f, 520.0f}});
        step();
    }
    // A touch left over from the last frame would stay held through the waits and the menus that
    // follow.
    snapshot.touches.clear();
    const int score = ball->getScore();
    ASSERT_GT(score, 0) << "the bot scored nothing in the daily level";
    // The bot may have died on its own; a run that has ended is not ended a second time.
    if (!ball->isDead()) ball->setPlayerDead(true);
    wait(2.5f);
    ASSERT_NE(shown("GameOverMenu"), nullptr);
    ASSERT_EQ(DailyChallengeLevel::getCurrentSeed(), PlayFabManager::Instance->getCachedSeed());

    click("LeaderboardButton");
    wait(0.1f);
    ASSERT_NE(view(), nullptr) << "the tournament board opened";
    EXPECT_EQ(shown("PlayFabError"), nullptr);
    const std::string me = PlayFabManager::Instance->playerName;
    ASSERT_TRUE(waitFor([&] { return rowTexts(1).size() == 3; })) << "today's rows";
    std::vector<std::string> names = {"<color=red>R</color>", "Bea"};
    // The expected order is by score, highest first, and a tie puts the player's own row ahead.
    // With 40 the player stands between the two others, with 35 after Bea. The 300 row stays on
    // top because the bot stops once it has 30.
    names.insert(score >= 40 ? names.begin() + 1 : names.end(), me);
    EXPECT_EQ(rowTexts(1), names) << "markup shows as typed; the player's own row by its best";
    for (const auto& span : engine::ui::parseRichText(
             engine.find("LeaderboardRows")->transform().child(0)->child(1)->gameObject().getComponent<engine::ui::Label>()->text,
             28.0f, false))
        EXPECT_FALSE(span.hasColor) << "a name never colours its row";
    EXPECT_EQ(rowTexts(3), (std::vector<std::string>{"1", "2", "3"}));
    // The run's score reached the server: a second device sees it.
    {
        // The rows on screen do not prove that the post arrived, because the client places the
        // local best among them itself. This reads the board straight from the server, as another
        // account.
        auto [otherId, otherTicket] = server->login("second-device-0001");
        const auto board = server->board(otherTicket, 100);
        bool found = false;
        for (const auto& row : board.data().at("Leaderboard"))
            found = found || (row.value("PlayFabId", "") == PlayFabManager::Instance->mPlayfabID &&
                              row.at("StatValue").get<int>() == score);
        EXPECT_TRUE(found) << "score " << score << " is on today's board";
    }
    // The date shown follows this machine's clock, not the clock set on the test server.
    EXPECT_EQ(label("TournamentID"), LeaderboardViewManager::tournamentDate(std::time(nullptr)));
    wait(1.0f); // slid in
    EXPECT_NEAR(view()->canvasPanel->anchoredPosition().y, 0.0f, 0.5f);

    // Yesterday's board: the left arrow pages back, the right one appears.
    click("LeftButton");
    // Today's three rows may stay until the reply arrives, so the poll compares the whole list and
    // not just its presence.
    ASSERT_TRUE(waitFor([&] { return rowTexts(1) == std::vector<std::string>{"Yester"}; })) << "yesterday's rows";
    EXPECT_EQ(rowTexts(2), (std::vector<std::string>{"77"}));
    // Paging covers two boards, today's and the one before, so after one step back only the way
    // forward is offered.
    EXPECT_EQ(shown("LeftButton"), nullptr);
    EXPECT_NE(shown("RightButton"), nullptr);
    EXPECT_EQ(label("TournamentID"), LeaderboardViewManager::tournamentDate(std::time(nullptr) - 86400));
    EXPECT_EQ(label("PlayerRank"), "--") << "the player did not play yesterday";

    // A name that the server refuses is explained, and the field keeps the old name.
    const std::string before = PlayFabManager::Instance->playerName;
    click("NameField");
    ASSERT_TRUE(engine.textInputWanted());
    // The starting name is "Guest" and four characters, nine in all, so twelve presses empty the
    // field with some to spare.
    for (int i = 0; i < 12; ++i) key(engine::Key::Backspace);
    snapshot.text = "ab";
    step();
    // Text left in the snapshot would be typed again in each following frame.
    snapshot.text.clear();
    key(engine::Key::Enter);
    EXPECT_FALSE(engine.textInputWanted());
    // There is no waitFor() here: the message must be up by the end of the frames that the Enter
    // press runs.
    EXPECT_NE(shown("NameMessage"), nullptr);
    EXPECT_EQ(PlayFabManager::Instance->playerName, before);
    // A good one is sent.
    click("NameField");
    for (int i = 0; i < 12; ++i) key(engine::Key::Backspace);
    // The escapes are the two UTF-8 bytes of one accented letter. With the space and the tag, the
    // name tests non-ASCII text and markup in one go.
    snapshot.text = "Zo\xc3\xab <b>";
    step();
    snapshot.text.clear();
    key(engine::Key::Enter);
    // The name changes when the server's answer is delivered, some frames after Enter, so it has
    // to be waited for.
    ASSERT_TRUE(waitFor([&] { return PlayFabManager::Instance->playerName == "Zo\xc3\xab <b>"; })) << "renamed";
    EXPECT_EQ(label("PlayerName"), "Zo\xc3\xab <b>");

    click("CloseButton");
    ASSERT_TRUE(waitFor([&] { return view() == nullptr; }, 3.0f)) << "the view slid out and unloaded";
    EXPECT_NE(shown("GameOverMenu"), nullptr) << "the game-over screen is still there";
}

// The server goes away mid-session: the board shows its network error and dismissing it closes the view;
// a game that never reached the server shows the game-over screen's own notice instead of the board.
TEST_F(DailyClickThrough, OfflineTheBoardShowsItsErrorAndTheGamePlaysOn) {
    // The order matters: the first pass needs a running server and stops it, and nothing starts it
    // again for the second.
    for (const bool everReached : {true, false}) {
        SCOPED_TRACE(everReached ? "server stopped mid-session" : "server never reached");
        if (!everReached) {
            server->stop();
            http.reset();
            hoplark::backend::BackendSettings settings;
            settings.serverAddress = "http://127.0.0.1:1"; // nothing listens there
            http = std::make_unique<hoplark::backend::HttpBackendClient>(settings, engine.dispatcher());
            backend = std::make_unique<hoplark::backend::GameTournamentBackend>(*http);
            // The manager holds a raw pointer, so it must be configured again after the backend
            // has been replaced. A new device id goes with it.
            PlayFabManager::configure({backend.get(), "click-through-device-0002", "hoplark"});
        }
        GameOptions options;
        options.classicSeed = 1;
        options.startDailyRun = true; // as "hoplark --mode daily"
        bootGame(engine, options);
        step();
        ASSERT_TRUE(waitFor([&] {
            return everReached ? PlayFabManager::Instance->isLoggedIn() && PlayFabManager::Instance->getCachedSeed() > 0
                               : log.contains("Error: ");
        }));
        // Stopped only once the login and the seed have arrived, so this run begins as an online
        // one and loses the server later.
        if (everReached) server->stop();
        ASSERT_TRUE(GameManager::playingDaily);
        Player* ball = engine.find("Player")->getComponent<Player>();
        wait(1.0f);
        ball->setPlayerDead(true);
        wait(2.5f);
        ASSERT_NE(shown("GameOverMenu"), nullptr);
        click("LeaderboardButton");
        if (everReached) {
            ASSERT_TRUE(waitFor([&] { return shown("NetworkError") != nullptr; })) << "the board's network error";
            wait(0.5f);
            click("OkButton");
            ASSERT_TRUE(waitFor([&] { return view() == nullptr; }, 3.0f)) << "dismissing it closes the view";
        } else {
            wait(0.5f);
            EXPECT_EQ(view(), nullptr);
            EXPECT_NE(shown("PlayFabError"), nullptr);
            click("OkButton");
        }
        // Nothing is frozen: the restart button still starts the next daily run.
        wait(1.0f);
        // The click must cause a scene load within five seconds, so a notice that still blocked
        // input would fail here.
        clickAndReload("RestartButton");
        EXPECT_TRUE(GameManager::playingDaily);
        EXPECT_FALSE(GameManager::inMainMenu());
        // The next pass boots the same engine object, so it is shut down inside the loop;
        // TearDown() calls shutdown() once more after the last pass.
        engine.shutdown();
    }
}

} // namespace
