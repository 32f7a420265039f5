// The tournament leaderboard over a game-over screen of a daily run, driven by touches and keys, with a
// backend whose boards the test sets (replies arrive a frame later, as real ones do).
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/daily/LeaderboardViewManager.h"
#include "game/daily/PlayFabManager.h"
#include "game/scene/MyScene.h"
#include "game/services/CloudVariables.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/StringTables.h"
#include "tests/support/FakeTournamentBackend.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlayerInput.h"

#include <gtest/gtest.h>

namespace {

using Board = TournamentBackend::Board;

// Row i scores 1000 - 10 * i, so P0 has 1000 and P4 has 960. The player's row takes the place of
// row ownAt instead of being added, so the board keeps its length: with nine rows and ownAt 5, P5
// is missing. The default of -1 matches no row. Positions count from 0, in the order of the list.
Board boardOf(int rows, int version, const std::string& ownId = "", int ownAt = -1, int ownScore = 0) {
    Board b;
    b.Version = version;
    for (int i = 0; i < rows; ++i) {
        if (i == ownAt) b.Leaderboard.push_back({ownId, "Me", ownScore, i});
        else b.Leaderboard.push_back({"P" + std::to_string(i), "Player" + std::to_string(i), 1000 - 10 * i, i});
    }
    return b;
}

// One engine and one backend per test, both replaced whenever SetUp runs again, so a test can loop
// over cases with a fresh game for each.
class LeaderboardView : public ::testing::Test {
  protected:
    void SetUp() override {
        // Ends the game of an earlier case first; on the first call there is none and this does
        // nothing.
        TearDown();
        engine = std::make_unique<engine::Engine>();
        backend = std::make_unique<FakeTournamentBackend>(engine->dispatcher());
        // Both days start empty, and today's version is one above yesterday's. Tests put in their
        // own boards before the game boots or before the day is viewed.
        backend->today = boardOf(0, 20454);
        backend->yesterday = boardOf(0, 20453);
        // The manager gets a bare pointer; the fixture keeps the ownership.
        PlayFabManager::configure({backend.get(), "0123456789abcdef0123456789abcdef", "hoplark"});
    }
    void TearDown() override {
        // Lets TearDown run twice: from the next SetUp, and again from the framework after a test
        // has called it itself.
        if (engine == nullptr) return;
        engine->shutdown();
        engine.reset();
        // The configuration and the daily flag are static and outlive the engine. Left as they
        // are, they would point the next test at a backend already replaced and start it in daily
        // mode.
        PlayFabManager::configure({});
        GameManager::playingDaily = false;
    }
    // A daily run of today's seed that has ended; the game-over screen is up.
    void bootToGameOver(int bestToday) {
        bootDaily(bestToday);
        engine->find("Player")->getComponent<Player>()->setPlayerDead(true);
        // 150 frames, enough for the death to play out and the game-over screen to come up.
        wait(2.5f);
    }
    // A daily run of today's seed, just begun.
    void bootDaily(int bestToday) {
        GameOptions options;
        options.classicSeed = 1;
        options.startDailyRun = true;
        options.tutorialDone = true;
        bootGame(*engine, options);
        // The last seed played and the cached seed below are the same number, which makes the
        // stored best one of today's tournament. The best itself is kept in two places, and both
        // are set so that they agree. This is done after the boot, as the manager's instance
        // belongs to the booted game.
        CloudVariables::LastDailySeed.set(4242);
        CloudVariables::HighestDailyModeScore.set(bestToday);
        Player::playerHighScoreDailyTournament = bestToday;
        PlayFabManager::Instance->cachedSeed = 4242;
        snapshot.screenSize = {540.0f, 960.0f};
        wait(0.2f);
    }
    void step() { engine->step(frame, snapshot); }
    void wait(float seconds) {
        // Rounds to the nearest whole frame: 0.1 s gives 6. Without the added half, a quotient a
        // hair under 6 would be cut to 5.
        for (int i = 0; i < static_cast<int>(seconds / frame + 0.5f); ++i) step();
    }
    engine::ui::Rect drawnRect(const char* name) { return input.drawnRect(*engine, name); }
    void click(const char* name) { input.tap(*engine, name, [this] { step(); }); }
    void key(engine::Key k) { input.press(k, [this] { step(); }); }
    // A finger drags over the list by `pixels` (negative: up) in `frames` frames, then lifts.
    void drag(float pixels, int frames) {
        // A new id for each drag makes it a new finger and not the last one come back.
        const std::int64_t touchId = input.nextTouchId++;
        const engine::Vec2 at = drawnRect("ListWindow").center();
        // Goes from 0 to frames inclusive: the first frame puts the finger down at the centre of
        // the list and the last has moved it the whole way. The speed is pixels / frames, so 200
        // in 10 frames is a slow 20 a frame and 600 in 4 a fast 150.
        for (int i = 0; i <= frames; ++i) {
            snapshot.touches = {{touchId, {at.x, at.y + pixels * static_cast<float>(i) / frames}}};
            step();
        }
        // No frame is stepped after this, so the game sees the finger lift only at the caller's
        // next step. What a test reads straight after drag is the list while still held.
        snapshot.touches.clear();
    }
    LeaderboardViewManager& openView() {
        click("LeaderboardButton");
        // Gives the view time to open and the backend's replies time to arrive. The returned
        // reference is good only while the view is open.
        wait(1.0f);
        auto* v = engine->find(LeaderboardViewManager::kSceneName)->getComponent<LeaderboardViewManager>();
        return *v;
    }
    // 0 is the top of the list. The value grows as later rows come up and is negative when the
    // list is pulled down past its top.
    float listY() {
        return engine->find("LeaderboardRows")->getComponent<engine::ui::RectTransform>()->anchoredPosition().y;
    }
    // Drops the markup, so tests compare the words alone. The object has to exist, as nothing is
    // checked here.
    std::string label(const char* name) {
        return engine::ui::stripRichText(engine->find(name)->getComponent<engine::ui::Label>()->text);
    }

    LogCapture log;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<FakeTournamentBackend> backend;
    engine::InputSnapshot snapshot;
    // Built from the snapshot, so it must stay declared after it. It and the tests that set
    // touches by hand draw ids from the same counter.
    PlayerInput input{snapshot, 1000, {}};
    const float frame = 1.0f / 60;
};

TEST_F(LeaderboardView, OnlyListsOfThreeRowsOrMoreDragAndLongOnesSpringBackAtBothEnds) {
    struct Case {
        int rows;
        bool drags;
    };
    for (const Case c : {Case{2, false}, Case{20, true}}) {
        SCOPED_TRACE(c.rows);
        SetUp();
        backend->today = boardOf(c.rows, 20454);
        bootToGameOver(0);
        LeaderboardViewManager& view = openView();
        ASSERT_EQ(view.numEntries, c.rows);
        // How far the list can scroll: the height of all rows less that of the window, or 0 when
        // they fit.
        const float reach = std::max(c.rows * LeaderboardViewManager::SPACING - LeaderboardViewManager::VIEW_HEIGHT, 0.0f);

        drag(-200.0f, 10); // up: later rows come into view
        const float afterDrag = listY();
        if (!c.drags) {
            EXPECT_FLOAT_EQ(afterDrag, 0.0f);
        } else {
            EXPECT_GT(afterDrag, 100.0f);
        }
        wait(2.0f);
        // Two seconds after the finger has lifted the list must have settled between its two ends;
        // half a unit is allowed for the end of the spring.
        EXPECT_GE(listY(), -0.5f);
        EXPECT_LE(listY(), reach + 0.5f);

        // Pulled down past the top: it follows the finger (at most 150), then springs back to the top.
        drag(400.0f, 20);
        if (c.drags) {
            EXPECT_LT(listY(), -10.0f);
        }
        // Read with the finger still down after a pull of 400, so this checks the limit on the
        // pull itself and not the spring back.
        EXPECT_GE(listY(), -150.0f);
        wait(1.0f);
        EXPECT_NEAR(listY(), 0.0f, 0.5f);

        // A fast flick up glides past the last row and springs back to it.
        drag(-600.0f, 4);
        wait(3.0f);
        EXPECT_NEAR(listY(), reach, 0.5f);
        // The next case starts its own game. After the last one the framework's call finds no
        // engine and returns.
        TearDown();
    }
}

TEST_F(LeaderboardView, ABoardLongerThanAskedForShowsOnlyTheRowsAskedFor) {
    backend->today = boardOf(5 * PlayFabManager::MAX_RESULTS_COUNT, 20454);
    bootToGameOver(0);
    LeaderboardViewManager& view = openView();
    EXPECT_EQ(view.numEntries, PlayFabManager::MAX_RESULTS_COUNT);
    // The limit has to hold in the stored lists too, not just in the view that shows them.
    EXPECT_EQ(PlayFabManager::entries.size(), static_cast<std::size_t>(PlayFabManager::MAX_RESULTS_COUNT));
    EXPECT_EQ(PlayFabManager::entriesCurrentTournament.size(),
              static_cast<std::size_t>(PlayFabManager::MAX_RESULTS_COUNT));
}

// The three best rows and the player's own offer their runs; a tap fetches one and hands it to the
// program's replay player, and a row whose run cannot be had stops offering it.
TEST_F(LeaderboardView, TheBestRunsAndTheOwnOneCanBeWatchedFromTheirRows) {
    std::vector<std::string> watched;
    LeaderboardViewManager::watchReplay = [&](const std::string& bytes) { watched.push_back(bytes); };
    // The hook is static and captures a local list by reference. Clearing it in a destructor also
    // covers a test that an ASSERT ends early. Being declared after the list, this object is
    // destroyed before it.
    struct Reset {
        ~Reset() { LeaderboardViewManager::watchReplay = {}; }
    } reset;
    backend->today = boardOf(9, 20454, "SELF0001", 5, 950);
    // P1 is left out on purpose: its row is among the best three and offers a run that the backend
    // does not have.
    backend->replays = {{"P0", "run of P0"}, {"P2", "run of P2"}, {"SELF0001", "my run"}};
    // 955 beats the backend's 950 but not the 960 of P4, so the own row stays at index 5.
    bootToGameOver(955); // the own row comes sixth, before 940
    LeaderboardViewManager& view = openView();
    ASSERT_EQ(view.numEntries, 9);
    engine::Transform& rows = engine->find("LeaderboardRows")->transform();
    // Each row has a watch button of its own, so it is reached through the row, as its fifth
    // child, and not by name.
    auto watchOf = [&](std::size_t row) -> engine::GameObject& { return rows.child(row)->child(4)->gameObject(); };
    for (std::size_t row = 0; row < 9; ++row) {
        SCOPED_TRACE(row);
        // Row 1 offers its run as well, because that there is none shows only when it is asked
        // for.
        EXPECT_EQ(watchOf(row).activeSelf(), row < 3 || row == 5);
    }
    auto tapWatch = [&](std::size_t row) {
        // Builds a frame first, so that the rows are laid out and the button's rectangle is
        // current.
        engine::buildRenderFrame(*engine, input.drawn);
        const auto r = watchOf(row).getComponent<engine::ui::RectTransform>()->screenRect();
        ASSERT_GT(r.width, 1.0f);
        snapshot.touches = {{input.nextTouchId++, r.center()}};
        step();
        snapshot.touches.clear();
        // The tap takes two frames, one with the finger down and one with it gone. The reply comes
        // later still, hence the wait.
        step();
        wait(0.1f);
    };
    tapWatch(0);
    tapWatch(5);
    EXPECT_EQ(watched, (std::vector<std::string>{"run of P0", "my run"}));
    tapWatch(1); // P1 kept no run
    EXPECT_EQ(watched.size(), 2u);
    EXPECT_FALSE(watchOf(1).activeSelf());
    // Each tap asked the backend once, by the id of its row, including the one that failed.
    EXPECT_EQ(backend->replaysAskedFor, (std::vector<std::string>{"P0", "SELF0001", "P1"}));

    // Without a replay player, no row offers a run (here yesterday's).
    backend->yesterday = boardOf(4, 20453);
    // Cleared before the day is changed, so that yesterday's rows are made without a replay
    // player.
    LeaderboardViewManager::watchReplay = {};
    click("LeftButton");
    wait(0.5f);
    ASSERT_EQ(view.numEntries, 4);
    for (std::size_t row = 0; row < 4; ++row)
        EXPECT_FALSE(watchOf(row).activeSelf()) << row;
}

// A player ranked below the hundred listed rows watches their own run from the fixed row at the top.
TEST_F(LeaderboardView, AnOwnRunBelowTheListIsWatchedFromTheFixedRow) {
    std::vector<std::string> watched;
    LeaderboardViewManager::watchReplay = [&](const std::string& bytes) { watched.push_back(bytes); };
    struct Reset {
        ~Reset() { LeaderboardViewManager::watchReplay = {}; }
    } reset;
    backend->today = boardOf(100, 20454);
    // The player's own rank comes as a separate reply with a single row. Position 149 is rank 150,
    // beyond the hundred rows of the list.
    backend->ownToday = boardOf(1, 20454, "SELF0001", 0, 5);
    backend->ownToday.Leaderboard[0].Position = 149;
    backend->replays = {{"SELF0001", "my run"}};
    bootToGameOver(5);
    LeaderboardViewManager& view = openView();
    ASSERT_EQ(view.numEntries, 100);
    // No listed row is the player's, so the fixed row is the only place left to offer the run.
    ASSERT_EQ(view.userEntry, nullptr);
    engine::GameObject* own = engine->find("OwnWatch");
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->activeInHierarchy());
    click("OwnWatch");
    wait(0.1f);
    EXPECT_EQ(watched, std::vector<std::string>{"my run"});
    // Yesterday the player has no rank: nothing to watch there.
    click("LeftButton");
    wait(0.5f);
    // No own row was set for yesterday, so the button hides when the day changes.
    EXPECT_FALSE(own->activeSelf());
}

TEST_F(LeaderboardView, TheFixedRowShowsTheLocalBestAndIgnoresRanksOfTheOtherDay) {
    // The backend still has an older score of the player's (50); the local best of today is 120.
    backend->today = boardOf(10, 20454, "SELF0001", 3, 50);
    // Positions count from 0 and ranks from 1: position 4 today is rank 5, and 6 yesterday is rank
    // 7. The two differ so that a mix-up of the days would show.
    backend->ownToday = boardOf(1, 20454, "SELF0001", 0, 50);
    backend->ownToday.Leaderboard[0].Position = 4;
    backend->ownYesterday = boardOf(1, 20453, "SELF0001", 0, 77);
    backend->ownYesterday.Leaderboard[0].Position = 6;
    bootToGameOver(120);
    LeaderboardViewManager& view = openView();
    ASSERT_EQ(view.numEntries, 10);
    ASSERT_NE(view.userEntry, nullptr);
    // The backend lists the player fourth with 50. With 120 the nine others, from 1000 down to
    // 910, are still ahead, so the row moves to tenth. The list's rank and the fixed row's rank
    // come from different sources and may differ.
    EXPECT_EQ(view.thisUserRank, 10) << "the local best (120) goes below every row above it";
    EXPECT_EQ(label("PlayerScore"), "120") << "never less than the local best";
    EXPECT_EQ(label("PlayerRank"), "5") << "the backend's rank for today";

    // A rank reply of yesterday's tournament while today is viewed changes nothing.
    PlayFabManager::Instance->GetPlayerRank(false);
    wait(0.1f);
    // Shows that yesterday's reply did arrive, so the unchanged labels below are not just the
    // result of nothing having happened yet.
    EXPECT_EQ(PlayFabManager::Instance->PlayerRankLastVersion(), 7);
    EXPECT_EQ(label("PlayerRank"), "5");
    EXPECT_EQ(label("PlayerScore"), "120");

    // 999 is the last rank written out in full; from 1000 on the label is capped.
    view.setPlayerRankText(999);
    EXPECT_EQ(label("PlayerRank"), "999");
    view.setPlayerRankText(1000);
    EXPECT_EQ(label("PlayerRank"), "999+");
}

TEST_F(LeaderboardView, TheNameFieldTakesTypedTextAndAnEmptyEditRestoresTheName) {
    backend->today = boardOf(3, 20454);
    bootToGameOver(0);
    openView();
    click("LeftButton"); // yesterday: the fixed row is shown even without a best today
    wait(0.5f);
    ASSERT_EQ(label("PlayerName"), "Me");

    click("NameField");
    ASSERT_TRUE(engine->textInputWanted());
    // The name has two letters, so the last two presses meet an empty field.
    for (int i = 0; i < 4; ++i) key(engine::Key::Backspace);
    key(engine::Key::Enter);
    EXPECT_FALSE(engine->textInputWanted());
    EXPECT_EQ(label("PlayerName"), "Me") << "an empty edit puts the name back";
    EXPECT_TRUE(backend->namesSent.empty()) << "and sends nothing";

    // Typed text arrives as UTF-8; control characters are dropped; Escape ends the edit without closing.
    click("NameField");
    for (int i = 0; i < 4; ++i) key(engine::Key::Backspace);
    // The two bytes c3 a4 are one letter in UTF-8 and must stay together, while the byte 01 and
    // the tab are dropped. Five bytes of the seven remain.
    snapshot.text = "N\xc3\xa4\x01me\t";
    step();
    snapshot.text.clear();
    // While the field is being edited, this key ends the edit and sends the name. Only a second
    // press, with no edit open, reaches the view.
    key(engine::Key::Escape);
    EXPECT_EQ(backend->namesSent, (std::vector<std::string>{"N\xc3\xa4me"}));
    EXPECT_NE(engine->find(LeaderboardViewManager::kSceneName), nullptr) << "the view stays open";
    wait(0.2f);
    key(engine::Key::Escape); // now the back key closes the view
    wait(1.5f);
    EXPECT_EQ(engine->find(LeaderboardViewManager::kSceneName), nullptr);
    EXPECT_NE(engine->find("GameOverMenu"), nullptr) << "and only the view";
}

TEST_F(LeaderboardView, ThePauseSettingsOpenTheBoardDuringADailyRunAndTheBackKeyClosesOnlyIt) {
    backend->today = boardOf(4, 20454);
    bootDaily(0);
    click("PauseButton");
    wait(0.6f);
    click("PauseSettingsButton");
    wait(0.6f);
    ASSERT_NE(engine->find("SettingsFrame"), nullptr);
    EXPECT_TRUE(engine->find("LeaderboardButton")->getComponent<engine::ui::Button>()->interactable)
        << "the tournament's board needs no platform sign-in";
    click("LeaderboardButton");
    wait(1.0f);
    auto* root = engine->find(LeaderboardViewManager::kSceneName);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getComponent<LeaderboardViewManager>()->numEntries, 4) << "listed while the game is paused";
    // The board opened and filled while game time stood still, so neither may depend on scaled
    // time.
    EXPECT_EQ(engine->time().timeScale, 0.0f);

    // One press must close just the topmost layer and not pass on to the settings or the pause
    // below.
    key(engine::Key::Escape);
    wait(1.5f);
    EXPECT_EQ(engine->find(LeaderboardViewManager::kSceneName), nullptr);
    EXPECT_NE(engine->find("SettingsFrame"), nullptr) << "the settings under it stay open";
    EXPECT_EQ(engine->time().timeScale, 0.0f) << "and the run stays paused";
}

TEST_F(LeaderboardView, TheViewsTextsAndNameMessagesAreInThePlayersLanguage) {
    // The tables are found from the place of the running program, through Linux's /proc, so the
    // working directory does not matter.
    const auto tables = findLanguageFolder(std::filesystem::read_symlink("/proc/self/exe").parent_path());
    ASSERT_FALSE(tables.empty()) << "data/lang not found above the test program";
    for (const char* locale : {"fr_FR", "ja_JP"}) {
        SCOPED_TRACE(locale);
        SetUp();
        // The reset comes before the locale and the tables are set, as it would otherwise undo
        // them, and all three come before the boot so that the texts start in the right language.
        LocalizationManager::resetStatics();
        LocalizationManager::deviceLocale = *parseLocale(locale);
        LocalizationManager::setTableSource(std::make_shared<DirectoryStringTables>(tables));
        backend->today = boardOf(0, 20454);
        backend->refuseNames = TournamentBackend::Error{"InvalidDisplayName", "That name is taken.", ""};
        bootToGameOver(0);
        openView();
        auto text = [&](const char* key) { return LocalizationManager::localize(key); };
        // Guards the checks below: if the table had not loaded, both sides could be the same
        // English text and still match.
        ASSERT_NE(text("NoScoresYet"), "No scores yet") << "the language's table is loaded";
        auto anyLabel = [&](const char* name) {
            // Searches inactive objects too, since the placeholder and the message may be hidden.
            // A missing one gives a text that fails the comparison instead of a crash.
            engine::GameObject* o = engine->findIncludingInactive(name);
            return o == nullptr ? std::string("(none)")
                                : engine::ui::stripRichText(o->getComponent<engine::ui::Label>()->text);
        };
        ASSERT_NE(engine->find("NoScoresFound"), nullptr) << "an empty board says so";
        EXPECT_EQ(label("NoScoresFound"), text("NoScoresYet"));
        EXPECT_EQ(anyLabel("PlaceholderText"), text("EnterYourName"));

        auto typeName = [&](const std::string& name) {
            click("NameField");
            // More presses than the 25 characters a name may have, so the field is empty whatever
            // it held.
            for (int i = 0; i < 30; ++i) key(engine::Key::Backspace);
            snapshot.text = name;
            step();
            snapshot.text.clear();
            key(engine::Key::Enter);
            wait(0.2f);
        };
        click("LeftButton"); // yesterday: the fixed row with the name field is shown without a best today
        wait(0.5f);
        std::string length = text("NameLength");
        // The placeholders are searched for, not expected at fixed places, because each language
        // puts them where its grammar wants them.
        length.replace(length.find("{0}"), 3, "3");
        length.replace(length.find("{1}"), 3, "25");
        // Two characters are under the minimum of 3, so the message is the one about length.
        typeName("ab");
        EXPECT_EQ(anyLabel("NameMessage"), length);
        // Ten characters pass the length check, so this name gets as far as the backend, which
        // refuses it.
        typeName("Taken Name");
        EXPECT_EQ(anyLabel("NameMessage"), text("NameRefused")) << "the server's English words stay in the log";
        // TearDown does not touch the language, so without this the next test would run in French
        // or Japanese.
        LocalizationManager::resetStatics();
        TearDown();
    }
}

} // namespace
