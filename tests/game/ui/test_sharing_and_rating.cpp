// Sharing a screenshot and the rate prompt, driven through the game-over screen with fake platform services.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichText.h"
#include "game/core/GameManager.h"
#include "game/services/Analytics.h"
#include "engine/components/Rendering.h"
#include "engine/ui/RectTransform.h"
#include "game/services/CloudVariables.h"
#include "game/services/SocialManager.h"
#include "game/ui/GameOverMenuLogic.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/PauseMenuLogic.h"
#include "game/ui/RateGameManager.h"
#include "game/ui/SharingManager.h"
#include "tests/support/FakeSharing.h"
#include "tests/support/GameFixture.h"
#include "tests/support/MemoryAnalyticsClient.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The fixture owns the fakes, while SharingServices holds only plain pointers to them. A test
// calls install, adjusts the fakes, then boots; install replaces their contents, so anything set
// on them earlier is lost.
class SharingAndRating : public GameFixture {
protected:
    // These services and the clock are static and outlast a test. They are cleared while the fakes
    // still exist, and the clock goes too because the tests set one that refers to their own local
    // variable.
    void TearDown() override {
        AnalyticsServices::reset();
        SharingServices::reset();
        RateGameManager::clock = nullptr;
    }
    // Before boot: the scene offers sharing when it is built with a share sheet.
    void install() {
        *capture = FakeScreenCapture{};
        // Assigning over the fakes keeps their addresses and empties their records, so a test that
        // installs in a loop counts from zero on each pass.
        sheet = FakeShareSheet{};
        urls = FakeUrlOpener{};
        SharingServices::capture = capture.get();
        SharingServices::sheet = &sheet;
        SharingServices::urls = &urls;
    }
    // Looks among inactive objects too, so a text can be read while hidden. A missing object gives
    // a marker that makes the comparison fail instead of a crash.
    std::string label(const char* name) {
        engine::GameObject* o = engine->findIncludingInactive(name);
        return o != nullptr ? o->getComponent<engine::ui::Label>()->text : "<missing>";
    }
    bool shown(const char* name) { return engine->find(name) != nullptr; }
    void click(const char* name) {
        engine::GameObject* o = engine->find(name);
        // A fatal assertion in a helper leaves only the helper: the test is marked failed but
        // carries on after the click.
        ASSERT_NE(o, nullptr) << name << " is not shown";
        o->getComponent<engine::ui::Button>()->click();
        step(kFrame);
    }
    // Ends the run for good with this score, and lets the game-over screen come up.
    void dieWith(int score) {
        player().score = score;
        player().setPlayerDead(true);
        // Three and a half seconds cover the time between the death and the game-over screen,
        // whose contents the tests look at next.
        run(3.5f, kFrame);
    }
    // The engine files its counts under the full event name, so the prefix is added here and
    // callers pass the short one. An event that never fired has no entry and counts as 0.
    long long count(const std::string& event) {
        auto counts = engine->eventCounts();
        auto it = counts.find("GameEventType::" + event);
        return it == counts.end() ? 0 : it->second;
    }
    GameOverMenuLogic& gameOver() { return *engine->findObjectOfType<GameOverMenuLogic>(true); }

    std::unique_ptr<FakeScreenCapture> capture = std::make_unique<FakeScreenCapture>();
    FakeShareSheet sheet;
    FakeUrlOpener urls;
};

// Today's UTC date as month.day.year, unpadded.
std::string utcToday() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    // tm_mon counts from 0 and tm_year from 1900, so 4 March 2025, held as month 2 and year 125,
    // becomes "3.4.2025".
    return std::to_string(t.tm_mon + 1) + "." + std::to_string(t.tm_mday) + "." + std::to_string(t.tm_year + 1900);
}

TEST_F(SharingAndRating, AShareShowsTheOverlayForTheCaptureThenHandsThePictureAndTextToTheShareSheet) {
    install();
    boot();
    dieWith(37);
    ASSERT_TRUE(shown("ShareButton")) << "the game-over screen offers a share where the platform can";
    bool overlayCaptured = false;
    // The overlay is gone again once the picture is taken, so its texts have to be checked from
    // inside the capture. The flag also shows that the callback ran.
    capture->onCapture = [&] {
        overlayCaptured = shown("ScreenshotOverlay");
        EXPECT_EQ(label("ScreenshotScore"), "37");
        EXPECT_EQ(label("ScreenshotDate"), utcToday());
    };
    // Clicked without the click helper, which would run a frame: by then the capture would be over
    // and the spinner and overlay checked below already gone.
    engine->find("ShareButton")->getComponent<engine::ui::Button>()->click();
    EXPECT_TRUE(shown("LoadingScreenshotIcon"));
    EXPECT_FALSE(shown("ShareButton"));
    EXPECT_TRUE(shown("ScreenshotOverlay"));
    step(kFrame);  // drawn, captured
    EXPECT_EQ(capture->requests, 1);
    EXPECT_TRUE(overlayCaptured);
    // Once taken: the overlay goes, the spinner stops, the picture is offered.
    EXPECT_FALSE(shown("ScreenshotOverlay"));
    EXPECT_FALSE(shown("LoadingScreenshotIcon"));
    ASSERT_TRUE(shown("ScreenshotButton"));
    EXPECT_EQ(count("ScreenshotTaken"), 1);

    click("ScreenshotButton");
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(sheet.texts.size(), 1u);
    EXPECT_EQ(sheet.texts[0], "I scored 37 in Hoplark! Can you beat that? #Hoplark " +
                                  std::string(SharingServices::DEFAULT_SHORT_LINK) + "/hoplark");
    EXPECT_EQ(sheet.lastWidth, 2);
    EXPECT_EQ(CloudVariables::RunShareCount.get(), 1);
    EXPECT_FALSE(shown("ScreenshotButton"));
    ASSERT_TRUE(shown("ShareNotice"));
    // The label reads rich text, so the expected message is the escaped one, not the raw path.
    EXPECT_EQ(engine->find("ShareNotice")->transform().find("Text")->gameObject().getComponent<engine::ui::Label>()->text,
              engine::ui::escapeRichText("Saved to /pictures/shot.png."));
    // The extra 0.2 s puts the check clearly past the notice's last frame.
    run(SharingManager::NOTICE_SECONDS + 0.2f, kFrame);
    EXPECT_FALSE(shown("ShareNotice"));
}

// The game-over screen's buttons, its rows, the offered picture and the notice of where it went as they lie
// on screen, with no row and with all four, at a phone, a tablet, a desktop and a tall phone size.
TEST_F(SharingAndRating, TheGameOverButtonsRowsOfferedPictureAndShareNoticeKeepClearOfEachOther) {
    const engine::Vec2 sizes[] = {{540, 960}, {768, 1024}, {1280, 720}, {540, 1170}};
    for (engine::Vec2 size : sizes)
        for (bool records : {false, true}) {
            // Four sizes with and without records make eight passes, so the trace names both for a
            // failure.
            SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y) + (records ? " four rows" : " no row"));
            install();
            boot();
            snapshot.screenSize = size;
            player().score = 40;
            player().setPlayerDead(true);
            Player& p = player();
            // Set after the death but before any frame runs, so the flags are in place when the
            // screen gathers its rows. These three and the new achievement make the four rows
            // expected below.
            p.beatPreviousHighScore = p.beatPreviousFarthestDistance = p.hasAchievedHighestMultiplier = records;
            SocialManager::newAchievement = records;
            run(3.5f, kFrame);
            ASSERT_EQ(gameOver().numStats, records ? 4 : 0);
            engine::RenderFrame frame;
            // Reports a missing object with a non-fatal check, since a fatal one cannot be used in
            // a function that returns a value, and then hands back an empty rectangle.
            auto box = [&](const char* name) {
                engine::buildRenderFrame(*engine, frame);
                engine::GameObject* o = engine->find(name);
                EXPECT_NE(o, nullptr) << name << " is not shown";
                return o != nullptr ? o->getComponent<engine::ui::RectTransform>()->screenRect() : engine::ui::Rect{};
            };
            auto apart = [](const char* a, engine::ui::Rect ra, const char* b, engine::ui::Rect rb) {
                // Two rectangles overlap only if their spans cross on both axes. The comparisons
                // are strict, so edges that touch count as apart: spans of 0 to 100 and 100 to 150
                // do not cross.
                const bool overlap = ra.x < rb.x + rb.width && rb.x < ra.x + ra.width && ra.y < rb.y + rb.height &&
                                     rb.y < ra.y + ra.height;
                EXPECT_FALSE(overlap) << a << " (y " << ra.y << " to " << ra.y + ra.height << ") covers " << b
                                      << " (y " << rb.y << " to " << rb.y + rb.height << ")";
            };
            // These boxes are measured once and used again below against the offered picture and
            // the notice, which appear later.
            const engine::ui::Rect restart = box("RestartButton"), share = box("ShareButton"),
                                   menu = box("MenuButton");
            apart("RestartButton", restart, "ShareButton", share);
            apart("ShareButton", share, "MenuButton", menu);
            // Without rows there is nothing on the stats panel to measure, so it is compared only
            // in the passes with records.
            if (records) apart("StatsPanel", box("StatsPanel"), "RestartButton", restart);
            engine->find("ShareButton")->getComponent<engine::ui::Button>()->click();
            step(kFrame);
            // The capture has finished after that one frame, and the offered picture now has to
            // fit in among the buttons already measured.
            const engine::ui::Rect offer = box("ScreenshotButton");
            apart("ScreenshotButton", offer, "RestartButton", restart);
            apart("ScreenshotButton", offer, "MenuButton", menu);
            if (records) apart("ScreenshotButton", offer, "StatsPanel", box("StatsPanel"));
            click("ScreenshotButton");
            const engine::ui::Rect notice = box("ShareNotice");
            apart("ShareNotice", notice, "RestartButton", restart);
            apart("ShareNotice", notice, "MenuButton", menu);
            if (records) apart("ShareNotice", notice, "StatsPanel", box("StatsPanel"));
        }
}

TEST_F(SharingAndRating, TheShareNoticeShowsTagsInAFolderNameAsTyped) {
    install();
    // Set after install, which would have replaced the sheet and with it this message.
    sheet.message = "Saved to /home/p/<b>Pics</b> <color=#ff0000>red</color>/shot.png.";
    boot();
    dieWith(5);
    engine->find("ShareButton")->getComponent<engine::ui::Button>()->click();
    step(kFrame);
    click("ScreenshotButton");
    ASSERT_TRUE(shown("ShareNotice"));
    const std::string& text =
        engine->find("ShareNotice")->transform().find("Text")->gameObject().getComponent<engine::ui::Label>()->text;
    // Parses the stored text as rich text: properly escaped tags come back as characters in a
    // single plain span, while live ones would split it into bold and coloured spans.
    const std::vector<engine::ui::TextSpan> spans = engine::ui::parseRichText(text, 1.0f, false);
    ASSERT_EQ(spans.size(), 1u) << text;
    EXPECT_EQ(spans[0].text, sheet.message);
    EXPECT_FALSE(spans[0].bold);
    EXPECT_FALSE(spans[0].hasColor);
}

TEST_F(SharingAndRating, WithoutAShareSheetTheShareButtonStaysHiddenAndAFailedCaptureOffersNothing) {
    boot();
    dieWith(12);
    EXPECT_FALSE(shown("ShareButton"));
    // The button is hidden, so the handler is called directly to show that it also refuses by
    // itself when there is no share sheet.
    engine->find("Main")->getComponent<SharingManager>()->OnShareButtonTapped();
    step(kFrame);
    EXPECT_EQ(count("ShareButtonTapped"), 0) << "no spinner that would wait for ever";

    // The scene was built without a sheet, so its button stays out of play and the handler is
    // called directly again, this time with services in place.
    install();
    capture->fail = true;
    engine->find("Main")->getComponent<SharingManager>()->OnShareButtonTapped();
    step(kFrame);
    step(kFrame);
    // The event marks the end of an attempt and fires for a failed capture too. Code that needs a
    // picture cannot rely on the event alone.
    EXPECT_EQ(count("ScreenshotTaken"), 1);
    EXPECT_FALSE(shown("ScreenshotButton"));
    EXPECT_FALSE(shown("ScreenshotOverlay"));
    EXPECT_TRUE(sheet.texts.empty());
}

TEST_F(SharingAndRating, TheDailyShareUsesTheDaysBestScoreAndTheOverlayShowsTheStarsHeld) {
    struct Case {
        int stars;
        const char* shownRow;  // nullptr: none, the two rules frame the place
    } cases[] = {{0, nullptr}, {1, "OneStar"}, {2, "TwoStars"}, {3, "ThreeStars"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stars);
        install();
        bootDaily(20261223);
        CloudVariables::CurrentDailyModeMedalEarned.set(c.stars);
        // The daily best and the score of the run differ on purpose, so a text or overlay that
        // used the wrong one would show 95 instead of 180.
        Player::playerHighScoreDailyTournament = 180;
        player().score = 95;  // the run just ended is not what a tournament share shows
        EXPECT_EQ(SharingManager::getShareText(),
                  "I scored 180 in today's Hoplark tournament! Can you beat that? #Hoplark " +
                      std::string(SharingServices::DEFAULT_SHORT_LINK) + "/hoplark");
        capture->onCapture = [&] {
            EXPECT_EQ(label("ScreenshotScore"), "180");
            // The rows exclude one another: two stars show TwoStars alone, not OneStar beside it.
            // With no stars all three must be hidden.
            for (const char* row : {"OneStar", "TwoStars", "ThreeStars"}) {
                const bool expected = c.shownRow != nullptr && std::string(row) == c.shownRow;
                EXPECT_EQ(shown(row), expected) << row;
                if (expected) {
                    EXPECT_EQ(engine->find(row)->transform().localPosition().y, 100.0f);
                }
            }
            const float above = engine->find("AboveStar")->transform().localPosition().y;
            const float below = engine->find("BelowStar")->transform().localPosition().y;
            // With a row shown both rules share its height of 100; with none they stand apart, at
            // 0 and 175.
            EXPECT_EQ(above, c.shownRow ? 100.0f : 0.0f);
            EXPECT_EQ(below, c.shownRow ? 100.0f : 175.0f);
        };
        engine->find("Main")->getComponent<SharingManager>()->OnShareButtonTapped();
        step(kFrame);
        // The checks above run only inside the capture, so without this count a capture that never
        // came would pass unnoticed.
        EXPECT_EQ(capture->requests, 1);
    }
}

// The rules, each case a final death after the given history (runs: those before this one, which counts too).
TEST_F(SharingAndRating, TheRatePromptAsksOnlyWhenEveryRuleHolds) {
    // Each failing case breaks one rule and keeps the rest. Three runs before this one make 4, too
    // few; 179 seconds are only 2 whole minutes where 180 make 3; a score of 29 misses the best of
    // 30, while 30 equals it and is enough.
    struct Case {
        const char* what;
        int runs, playSeconds, best, score;
        bool askNow, askLater;
        float hoursLater;
        bool asked;
    } cases[] = {
        {"all hold, asked next time", 5, 180, 30, 30, true, true, 0.0f, true},
        {"only 4 runs with this one", 3, 600, 30, 30, true, true, 0.0f, false},
        {"only 2 whole minutes", 9, 179, 30, 30, true, true, 0.0f, false},
        {"below the best", 9, 600, 30, 29, true, true, 0.0f, false},
        {"a new best counts", 9, 600, 30, 45, true, true, 0.0f, true},
        {"later, under 24 hours", 9, 600, 30, 30, false, true, 23.9f, false},
        {"later, 24 hours on", 9, 600, 30, 30, false, true, 24.0f, true},
        {"never", 9, 600, 30, 30, false, false, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double now = 1.8e9;
        // Captures the variable by reference, so changing now later moves the game's clock. It is
        // set before boot so that the game starts on this time.
        RateGameManager::clock = [&now] { return now; };
        install();
        boot();
        CloudVariables::TotalRunCount.set(c.runs);
        CloudVariables::PlaytimeSecondsTotal.set(c.playSeconds);
        CloudVariables::HighestNormalModeScore.set(c.best);
        CloudVariables::AskForReview.set(c.askNow);
        CloudVariables::AskForReviewLater.set(c.askLater);
        // Comes after the stored best has been replaced, so that the player's records are taken
        // from this case's values.
        player().loadRecords();
        // The clock moves only after boot and the settings above, so the wait is counted from
        // there. 23.9 hours are 86040 seconds, short of a day; 24.0 hours are exactly 86400, which
        // already asks.
        now += c.hoursLater * 3600.0;
        player().runPlayTime = 0.0f;  // the run adds no play time of its own
        dieWith(c.score);
        EXPECT_EQ(shown("RateGameDialog"), c.asked);
        EXPECT_EQ(count("ReviewDialogWillBeAttempted"), c.asked ? 1 : 0);
        EXPECT_EQ(gameOver().pauseInput, c.asked) << "the game-over screen waits for the answer";
        if (c.asked) {
            // Showing the dialog changes the stored state before any answer: asking at once is
            // switched off, and asking later stays on.
            EXPECT_EQ(engine->prefs().getInt("seenRateDialog", 0), 1);
            EXPECT_FALSE(CloudVariables::AskForReview.get());
            EXPECT_TRUE(CloudVariables::AskForReviewLater.get());
        }
    }
}

TEST_F(SharingAndRating, EachAnswerIsKeptAndDecidesWhetherTheQuestionReturns) {
    // Each button with the choice its event carries, whether the question may return, and whether
    // it opens the store page.
    struct Case {
        const char* button;
        const char* choice;
        bool askLater;
        bool opensStore;
    } cases[] = {
        {"RateNowButton", "Rate Now", false, true},
        {"NoThanksButton", "No Thanks", false, false},
        {"LaterButton", "Later", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        double now = 1.8e9;
        RateGameManager::clock = [&now] { return now; };
        install();
        boot();
        // Enough runs and play time for the prompt, so that only the answer decides what follows.
        CloudVariables::TotalRunCount.set(9);
        CloudVariables::PlaytimeSecondsTotal.set(600);
        CloudVariables::AskForReview.set(true);
        std::string chosen;
        // Subscribed after boot, on the bus of the engine now running. The string starts empty, so
        // the comparison below also fails if no event arrives.
        engine->bus().subscribe<GameEventType::RateGameChoiceMade>([&](const auto& e) { chosen = e.choice; });
        dieWith(10);
        ASSERT_TRUE(shown("RateGameDialog"));
        click(c.button);
        EXPECT_EQ(chosen, c.choice);
        EXPECT_FALSE(CloudVariables::AskForReview.get());
        EXPECT_EQ(CloudVariables::AskForReviewLater.get(), c.askLater);
        EXPECT_FALSE(gameOver().pauseInput);
        EXPECT_EQ(urls.opened.size(), c.opensStore ? 1u : 0u);
        if (c.opensStore) {
            EXPECT_EQ(urls.opened[0], SharingServices::DEFAULT_STORE_PAGE);
        }
        // The dialog gets a second to close before it is expected gone.
        run(1.0f, kFrame);
        EXPECT_FALSE(shown("RateGameDialog"));

        // The next runs: under 24 hours never; a day on only after "Later".
        for (float hours : {23.0f, 24.5f}) {
            // Counted from the original time, not added to the last value, so the second run comes
            // 24.5 hours after the answer and not 47.5.
            now = 1.8e9 + hours * 3600.0;
            // Starts the next run in the same engine, without another boot, so the answer given
            // above is still in force.
            GameManager::Load();
            run(1.5f, kFrame);
            player().runPlayTime = 0.0f;
            // The same score as before equals the best, so the score rule cannot be what holds the
            // prompt back.
            dieWith(10);
            // After "Later" this is false at 23 hours and true at 24.5; after the other two
            // answers it is false both times.
            EXPECT_EQ(shown("RateGameDialog"), c.askLater && hours > 24.0f) << hours << " hours on";
        }
    }
}

TEST_F(SharingAndRating, TheSettingsRateButtonOpensTheStorePageSetting) {
    install();
    SharingServices::storePage = "https://store.example/app/hoplark";
    boot(false);
    engine->findObjectOfType<SettingsMenuLogic>(true)->OnSettingsButtonPressed();
    // The settings panel needs time to open before its button can be found and clicked.
    run(0.5f, kFrame);
    click("RateButton");
    ASSERT_EQ(urls.opened.size(), 1u);
    EXPECT_EQ(urls.opened[0], "https://store.example/app/hoplark");
}

// The settings panel's links open their address settings; only the maker's games button counts a tap.
TEST_F(SharingAndRating, TheSettingsLinksOpenTheirAddressSettingsAndOnlyMoreGamesIsCounted) {
    MemoryAnalyticsClient analytics;
    // Installed before boot, so the client is there from the start of the game and sees every
    // event.
    AnalyticsServices::install(&analytics, nullptr);
    install();
    // One address serves two buttons, the website and the games one, so only the tap itself can
    // tell them apart in the counts.
    SharingServices::makerSite = "https://maker.example";
    SharingServices::facebookPage = "https://social-one.example/maker";
    SharingServices::twitterPage = "https://social-two.example/maker";
    boot(false);
    engine->findObjectOfType<SettingsMenuLogic>(true)->OnSettingsButtonPressed();
    run(0.5f, kFrame);
    // The order matters, because the last column is a running total: it stays 0 through three
    // links and becomes 1 with the games button.
    const struct {
        const char* button;
        const char* opens;
        long long moreGames;  // MoreGamesTapped so far
    } cases[] = {{"WebsiteButton", "https://maker.example", 0},
                 {"FacebookButton", "https://social-one.example/maker", 0},
                 {"TwitterButton", "https://social-two.example/maker", 0},
                 {"MoreGamesButton", "https://maker.example", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Cleared before each click, so exactly one address afterwards means this button opened
        // it.
        urls.opened.clear();
        click(c.button);
        ASSERT_EQ(urls.opened.size(), 1u);
        EXPECT_EQ(urls.opened[0], c.opens);
        EXPECT_EQ(count("MoreGamesTapped"), c.moreGames);
    }
    int moreGamesEvents = 0;
    // Adds 1 for each event of this name. Four links were clicked, two of them to the same
    // address, and only one may appear here.
    for (const auto& e : analytics.events) moreGamesEvents += e.name == "More Games Tapped";
    EXPECT_EQ(moreGamesEvents, 1) << "the tap reaches the analytics";
}

}  // namespace
