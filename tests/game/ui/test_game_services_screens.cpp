// The game services' screens as a player reaches them: the menu's achievement and leaderboard buttons, the
// settings panel's sign-in dialog typed in the window, the game-over screen's achievement row and button,
// and the menu's percentage, against game services whose answers the test sets.
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichText.h"
#include "game/core/GameEvents.h"
#include "game/core/Player.h"
#include "game/daily/PlayerNames.h"
#include "game/services/CharacterSkin.h"
#include "game/services/SocialManager.h"
#include "game/ui/AchievementsMenuLogic.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/SignInDialog.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/GameFixture.h"
#include "tests/support/PlayerInput.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

namespace {

using engine::GameObject;
namespace ui = engine::ui;

// The fake services are a member of this class, so they are destroyed before the members of
// GameFixture. That is why TearDown drops the engine by hand: its scene would otherwise outlive
// the services it talks to.
class ServicesScreens : public GameFixture {
  protected:
    void TearDown() override { engine.reset(); } // the scene lets go of the services before they go

    void frames(float seconds) { run(seconds, 1.0f / 30); }
    void frame() { engine->step(1.0f / 30, snapshot); }  // with the touches and keys of `input`
    void tap(const char* name) { input.tap(*engine, name, [this] { frame(); }); }
    void press(engine::Key k) { input.press(k, [this] { frame(); }); }
    void type(const std::string& text) {
        // The text is in the snapshot for a single step. Left there, the next frame would type it
        // again.
        snapshot.text = text;
        engine->step(1.0f / 30, snapshot);
        snapshot.text.clear();
    }
    // A menu on screen, its statistics shown.
    void bootMenu() {
        boot(false);
        frames(1.5f);
    }
    bool shown(const char* name) {
        GameObject* o = engine->findIncludingInactive(name);
        // An object counts as shown when its parents are active too, so a button inside a closed
        // panel is not shown. A name the scene doesn't have also gives false.
        return o != nullptr && o->activeInHierarchy();
    }
    std::string label(const char* object, const char* part = nullptr) {
        GameObject* o = engine->findIncludingInactive(object);
        if (o != nullptr && part != nullptr) {
            engine::Transform* t = o->transform().find(part);
            o = t != nullptr ? &t->gameObject() : nullptr;
        }
        auto* l = o != nullptr ? o->getComponent<ui::Label>() : nullptr;
        // The placeholder makes a missing object or label fail a comparison with readable text
        // instead of crashing. It also differs from an empty string, so a check against "" proves
        // that the label is there and blank.
        return l != nullptr ? l->text : "<no label>";
    }
    std::string rowLabel(const char* row, const char* part) {
        GameObject* r = engine->findIncludingInactive(row);
        if (r == nullptr) return "<no row>";
        // Parts such as Title and State have the same name in many rows, so the search stays among
        // the direct children of the row asked for.
        for (engine::Transform* c : r->transform().children())
            if (c->gameObject().name() == part)
                if (auto* l = c->gameObject().getComponent<ui::Label>()) return l->text;
        return "<no label>";
    }
    SignInDialogLogic& signIn() { return *SignInDialogLogic::find(*engine); }
    // The settings panel's button of that name (the game-over screen has buttons of the same names).
    ui::Button* settingsButton(const std::string& name) {
        GameObject* settings = engine->findIncludingInactive("SettingsMenu");
        // A depth-first walk with its own stack, starting at the panel. If the panel is missing,
        // the null put in here is skipped by the loop and the result is nullptr.
        std::vector<GameObject*> open{settings};
        while (!open.empty()) {
            GameObject* o = open.back();
            open.pop_back();
            if (o == nullptr) continue;
            if (o->name() == name) return o->getComponent<ui::Button>();
            for (engine::Transform* c : o->transform().children()) open.push_back(&c->gameObject());
        }
        return nullptr;
    }

    FakeGameServices services;
    PlayerInput input{snapshot, 100, {}};
};

TEST_F(ServicesScreens, MenuAchievementsShowEveryAchievementWithItsStateAndDateAndTheBackKeyClosesOnlyThem) {
    services.signedIn = true;
    const long long unlockedAt = 1767225600;  // 2026-01-01 00:00:00 UTC
    // Three of the four are unlocked: one with a date, one with the date 0, which stands for
    // unknown, and one that belongs to a skin and not to the table.
    services.achievements = std::vector<AchievementState>{{"Score50", true, unlockedAt}, {"Phase5", true, 0},
                                                          {"Score100", false, 0}, {"skin_goldie", true, unlockedAt}};
    bootMenu();
    tap("MenuAchievementButton");
    frames(1.0f);
    ASSERT_TRUE(shown("AchievementsMenu"));
    EXPECT_FALSE(shown("NotAuthenticated"));
    AchievementsMenuLogic& screen = *AchievementsMenuLogic::find(*engine);
    // The table's 34, then one row for each character skin that carries an achievement, named and described
    // by the skin's own texts.
    std::vector<std::string> skinRows;
    for (const auto& skin : CharacterSkin::all())
        if (!skin->AchievementID().empty()) skinRows.push_back("AchievementSkin" + skin->SkinName());
    // Pins the skins and their order, since the row count and the last row checked below follow
    // from this list.
    ASSERT_EQ(skinRows, (std::vector<std::string>{"AchievementSkinComet", "AchievementSkinGoldie", "AchievementSkinPanda"}));
    ASSERT_EQ(screen.rows.size(), 34u + skinRows.size());
    EXPECT_EQ(screen.rows.back().root->name(), skinRows.back());
    EXPECT_EQ(screen.unlockedCount(), 3);
    // 34 rows of the table and 3 of skins make 37. The skin's unlock counts here, unlike in the
    // menu's percentage.
    EXPECT_EQ(screen.summaryText->text, "3 / 37");
    EXPECT_EQ(rowLabel("AchievementSkinGoldie", "Title"), "Goldie");
    EXPECT_EQ(rowLabel("AchievementSkinGoldie", "Description"), "Earn 5 stars in daily tournaments.");
    // The expected text comes from the screen's own function, so the test does not depend on how a
    // date is written out.
    EXPECT_EQ(rowLabel("AchievementSkinGoldie", "State"), AchievementsMenuLogic::unlockDateText(unlockedAt));
    EXPECT_EQ(rowLabel("AchievementSkinComet", "Title"), "Comet");
    EXPECT_EQ(rowLabel("AchievementSkinComet", "State"), "Locked");
    EXPECT_EQ(rowLabel("AchievementScore50", "Title"), "50 Points");
    EXPECT_EQ(rowLabel("AchievementScore50", "Description"), "Score 50 in a classic run.");
    EXPECT_EQ(rowLabel("AchievementScore50", "State"), AchievementsMenuLogic::unlockDateText(unlockedAt));
    EXPECT_EQ(rowLabel("AchievementPhase5", "State"), "Unlocked");  // the services know no date
    EXPECT_EQ(rowLabel("AchievementScore100", "State"), "Locked");
    EXPECT_EQ(rowLabel("AchievementSuperJump", "Title"), "Super Jump");
    EXPECT_EQ(rowLabel("AchievementDistance100", "Description"), "Set a new farthest-leap record of 100 m or more.");
    EXPECT_FALSE(screen.noticeText->gameObject().activeSelf()) << "signed in: no notice";

    // The menu's percentage counts the table's 34 only. Meanwhile another computer unlocked one more: the
    // screen's list brings it to the menu.
    EXPECT_EQ(label("Achievements", "Value"), "6%");  // 2 of 34
    (*services.achievements)[2].unlocked = true;
    // Opening the screen again brings in the changed list. The menu's figure then goes from 2 / 34
    // = 5.9, shown as 6, to 3 / 34 = 8.8, shown as 9; the skin's unlock is in neither.
    screen.Open();
    press(engine::Key::Escape);
    frames(1.0f);
    EXPECT_FALSE(shown("AchievementsMenu"));
    EXPECT_FALSE(shown("QuitGameDialog")) << "the back key that closed the screen also asked to quit";
    EXPECT_EQ(label("Achievements", "Value"), "9%");  // 3 of 34
    EXPECT_TRUE(shown("LatestStats"));
}

TEST_F(ServicesScreens, NotSignedInTheMenuButtonsOpenTheNoticeWhoseSignInOpensTheDialog) {
    // The fake is left as constructed, which means signed out.
    bootMenu();
    for (const char* button : {"MenuAchievementButton", "MenuLeaderboardButton"}) {
        SCOPED_TRACE(button);
        tap(button);
        frames(1.0f);
        EXPECT_TRUE(shown("NotAuthenticated"));
        EXPECT_FALSE(shown("AchievementsMenu"));
        EXPECT_FALSE(shown("LeaderboardsMenu"));
        EXPECT_EQ(label("NotAuthText"), LocalizationManager::ErrorGooglePlay);
        // Without this the comparison above would also pass if both the label and the localized
        // text were empty.
        EXPECT_FALSE(LocalizationManager::ErrorGooglePlay.empty());
        // The notice has to be closed before the next turn of the loop, which taps a button of the
        // menu again.
        tap("NotAuthOkButton");
        frames(1.0f);
        EXPECT_FALSE(shown("NotAuthenticated"));
    }
    tap("MenuAchievementButton");
    frames(1.0f);
    tap("NotAuthSignInButton");
    frames(1.0f);
    EXPECT_FALSE(shown("NotAuthenticated"));
    EXPECT_TRUE(shown("SignInDialog"));
    EXPECT_TRUE(engine->textInputWanted()) << "the name field takes the keyboard at once";
}

TEST_F(ServicesScreens, SettingsSignInRefusesAWrongPasswordThenSignsInAndOut) {
    // The fake asks this function for the outcome of an attempt. The password contains a space, so
    // the test also shows that it arrives whole.
    services.passwordCheck = [](const std::string& name, const std::string& password) {
        return name == "alice" && password == "s3cret pw" ? SignInOutcome::SignedIn : SignInOutcome::WrongPassword;
    };
    bootMenu();
    tap("SettingsButton");
    frames(1.0f);
    EXPECT_EQ(label("SignInButton", "Caption"), "Sign in");
    EXPECT_FALSE(settingsButton("AchievementButton")->interactable);
    tap("SignInButton");
    frames(1.0f);
    ASSERT_TRUE(shown("SignInDialog"));
    // Typed text goes to the focused field, so the steps below make sense only if the name field
    // has the focus; the assertion stops the test otherwise.
    ASSERT_TRUE(signIn().userNameField->isFocused());

    type("alice");
    press(engine::Key::Enter);  // on to the password
    ASSERT_TRUE(signIn().passwordField->isFocused());
    type("wrong");
    // Looks at the text drawn on screen, not at the field's value, which still holds the real
    // characters and is sent as typed.
    EXPECT_EQ(signIn().passwordField->textComponent->text.find("wrong"), std::string::npos) << "shown in clear";
    press(engine::Key::Enter);
    // An assertion, because the next line indexes the list.
    ASSERT_EQ(services.passwordAttempts.size(), 1u);
    EXPECT_EQ(services.passwordAttempts[0], (std::pair<std::string, std::string>{"alice", "wrong"}));
    EXPECT_EQ(label("SignInMessage"), "Wrong password for this user name.");
    EXPECT_TRUE(signIn().passwordField->text.empty()) << "the refused password stays in the field";
    EXPECT_FALSE(services.isSignedIn());

    // Nothing is tapped first, so the password field must have kept the focus after the refusal.
    // Had the old text stayed in it, the second attempt would read "wrongs3cret pw".
    type("s3cret pw");
    EXPECT_EQ(label("SignInMessage"), "") << "the refusal stays while the player types again";
    // The first attempt was sent with Enter, this one with the button, so both ways of submitting
    // are covered.
    tap("SignInSubmitButton");
    ASSERT_EQ(services.passwordAttempts.size(), 2u);
    EXPECT_EQ(services.passwordAttempts[1].second, "s3cret pw");
    EXPECT_TRUE(services.isSignedIn());
    EXPECT_EQ(label("SignInMessage"), "Signed in. Your records now follow you.");
    EXPECT_TRUE(shown("AccountPanel"));
    EXPECT_FALSE(shown("SignInForm"));
    EXPECT_EQ(label("AccountName"), "Signed in as " + PlayerNames::forLabel("alice"));
    // The settings button carries the player's name while signed in and goes back to "Sign in"
    // after signing out.
    EXPECT_EQ(label("SignInButton", "Caption"), PlayerNames::forLabel("alice"));
    EXPECT_TRUE(settingsButton("AchievementButton")->interactable);
    EXPECT_TRUE(signIn().passwordField->text.empty());

    tap("SignOutButton");
    EXPECT_FALSE(services.isSignedIn());
    // Signing out leaves the dialog open and swaps the account panel for the form, ready for
    // another name.
    EXPECT_TRUE(shown("SignInForm"));
    EXPECT_EQ(label("SignInButton", "Caption"), "Sign in");

    // The back key closes the dialog only; the settings panel stays.
    press(engine::Key::Escape);
    frames(1.0f);
    EXPECT_FALSE(shown("SignInDialog"));
    EXPECT_TRUE(shown("SettingsMenu"));
}

TEST_F(ServicesScreens, SignInNeedsANameAndAPasswordBeforeAskingTheServices) {
    // Accepts whatever it is given, so nothing but the dialog's own check can keep an attempt from
    // going through.
    services.passwordCheck = [](const std::string&, const std::string&) { return SignInOutcome::SignedIn; };
    bootMenu();
    signIn().Open();
    frames(0.5f);
    // A name made of spaces counts as no name.
    type("   ");
    tap("SignInSubmitButton");
    EXPECT_TRUE(services.passwordAttempts.empty());
    EXPECT_EQ(label("SignInMessage"), "Type a user name and a password.");
    // This fills one of the two fields; the other is still blank, so again nothing may be sent.
    type("bob");
    tap("SignInSubmitButton");
    EXPECT_TRUE(services.passwordAttempts.empty());
}

TEST(SignInMessages, EveryOutcomeHasItsOwnLineAndTheServicesReasonShowsAsText) {
    const SignInOutcome outcomes[] = {SignInOutcome::SignedIn,    SignInOutcome::WrongPassword,
                                      SignInOutcome::RateLimited, SignInOutcome::Invalid,
                                      SignInOutcome::Offline,     SignInOutcome::Unavailable};
    // A set keeps equal texts once, so its size matches the number of outcomes only if no two
    // messages are the same. A new outcome has to be added to the array by hand to be covered.
    std::set<std::string> lines;
    for (SignInOutcome o : outcomes) {
        const std::string line = SignInDialogLogic::outcomeMessage(o, "");
        EXPECT_FALSE(line.empty()) << static_cast<int>(o);
        lines.insert(line);
    }
    EXPECT_EQ(lines.size(), std::size(outcomes)) << "two outcomes read the same";
    const std::string invalid = SignInDialogLogic::outcomeMessage(SignInOutcome::Invalid, "Names are <b>3</b> to 25");
    // The reason comes from the services and must be escaped before it goes into a rich-text
    // label. Read as markup, the <b> tags would vanish and leave "Names are 3", which the next
    // check rules out.
    EXPECT_NE(invalid.find(engine::ui::escapeRichText("Names are <b>3</b> to 25")), std::string::npos) << invalid;
    EXPECT_EQ(engine::ui::stripRichText(invalid).find("Names are 3"), std::string::npos) << "read as markup";
}

TEST_F(ServicesScreens, LeaderboardsShowTheTopRowsAndThePlayersOwnRowWithNamesAsTyped) {
    services.signedIn = true;
    std::vector<LeaderboardRow> scores;
    // Row i scores 1000 - 10 * i, so the first has 990 and the twelfth 880.
    for (int i = 1; i <= 12; ++i) scores.push_back({i, "Player" + std::to_string(i), 1000 - 10 * i, false});
    // A name that looks like a colour tag. It has to appear letter for letter and not colour the
    // row.
    scores[1].name = "<color=red>Mallory</color>";
    // The player takes rank 12, below the ten rows checked here, so the separate own row is what
    // shows this score.
    scores[11] = {12, "me", 880, true};
    services.boards["HighScore"] = scores;
    services.boards["HighestLeap"] = {{1, "Ann", 97, false}, {2, "me", 64, true}};
    bootMenu();
    tap("MenuLeaderboardButton");
    frames(1.0f);
    ASSERT_TRUE(shown("LeaderboardsMenu"));
    EXPECT_TRUE(shown("BoardRow10"));
    EXPECT_EQ(rowLabel("BoardRow1", "Rank"), "#1");
    EXPECT_EQ(rowLabel("BoardRow1", "Value"), "990");
    EXPECT_EQ(rowLabel("BoardRow2", "Name"), PlayerNames::forLabel("<color=red>Mallory</color>"));
    EXPECT_EQ(engine::ui::stripRichText(rowLabel("BoardRow2", "Name")), "<color=red>Mallory</color>");
    EXPECT_EQ(rowLabel("BoardOwnRow", "Rank"), "#12");
    EXPECT_EQ(rowLabel("BoardOwnRow", "Name"), PlayerNames::forLabel("me"));
    EXPECT_EQ(rowLabel("BoardOwnRow", "Value"), "880");

    // The chosen tab is told from the other by the opacity of its image.
    auto tabAlpha = [&](const char* tab) { return engine->find(tab)->getComponent<ui::Image>()->color.a; };
    EXPECT_GT(tabAlpha("TabHighScore"), 0.9f);
    EXPECT_LT(tabAlpha("TabHighestLeap"), 0.5f);
    tap("TabHighestLeap");
    EXPECT_LT(tabAlpha("TabHighScore"), 0.5f) << "the board left still looks chosen";
    EXPECT_GT(tabAlpha("TabHighestLeap"), 0.9f);
    // Leaps are distances and carry the unit, while the scores of the other board are bare
    // numbers.
    EXPECT_EQ(rowLabel("BoardRow1", "Value"), "97" + LocalizationManager::Meters);
    EXPECT_TRUE(shown("BoardRow2"));
    // This board has two entries where the one before had twelve, so rows filled earlier must be
    // hidden again.
    EXPECT_FALSE(shown("BoardRow3")) << "rows of the other board stayed";
    // The own row is filled in even though the player, at rank 2, is already among the listed
    // rows.
    EXPECT_EQ(rowLabel("BoardOwnRow", "Rank"), "#2");

    tap("BoardsCloseButton");
    frames(1.0f);
    EXPECT_FALSE(shown("LeaderboardsMenu"));
}

TEST_F(ServicesScreens, AClassicRunThatUnlocksAnAchievementListsItAndTheGameOverButtonShowsIt) {
    services.signedIn = true;
    boot();  // a classic run
    frames(1.0f);
    // Written straight to the player; the event on the next line then announces a score as play
    // would. 52 passes the limit of 50 but not that of 100, which the two states checked further
    // down rely on.
    player().score = 52;
    engine->bus().trigger(GameEventType::ScoreIncreasedEvent{0.0f, 5.0f, 1, false, false, 0.0f, {}});
    player().setPlayerDead(true);
    // Leaves time for the game-over screen to come up after the death.
    frames(3.5f);
    ASSERT_TRUE(shown("GameOverScreen"));
    EXPECT_TRUE(shown("AchievementStat")) << "the run's unlock has no row";
    EXPECT_FALSE(SocialManager::newAchievement) << "the row clears the flag";

    tap("AchievementButton");  // the game-over screen's: straight to the screen
    frames(1.0f);
    ASSERT_TRUE(shown("AchievementsMenu"));
    // No date here, unlike the rows of the menu test: an unlock made during the run reads just
    // "Unlocked".
    EXPECT_EQ(rowLabel("AchievementScore50", "State"), "Unlocked");
    EXPECT_EQ(rowLabel("AchievementScore100", "State"), "Locked");
    ui::Label* notice = AchievementsMenuLogic::find(*engine)->noticeText;
    EXPECT_FALSE(notice->gameObject().activeSelf());
    services.signedIn = false;  // signed out elsewhere while the screen is up: it says so
    // Changing the field alone tells nobody. This call is what lets the open screen know, and the
    // notice must appear without reopening it.
    services.signedInChanged(false);
    EXPECT_TRUE(notice->gameObject().activeSelf());
    EXPECT_EQ(notice->text, "Not signed in: these unlocks are not saved to an account.");

    press(engine::Key::Escape);
    frames(1.0f);
    EXPECT_FALSE(shown("AchievementsMenu"));
    EXPECT_TRUE(shown("GameOverMenu")) << "the back key that closed the screen also left the game-over screen";
}

TEST_F(ServicesScreens, ADailyRunThatEarnsAStarAchievementListsIt) {
    bootDaily(20260101);
    frames(0.5f);
    // The score and the star are set before the death, because the death is the moment they are
    // turned into achievements.
    Player::playerHighScoreDailyTournament = 160;
    player().earnedStar = true;
    player().setPlayerDead(true);  // the death asks for the bronze and silver star achievements
    frames(6.0f);                  // the star reward dialog, then the screen
    // Asks the fake directly, so it shows that the unlock reached the services and not just the
    // screen.
    EXPECT_TRUE(services.isAchievementUnlocked("EarnedBronzeStar"));
    EXPECT_TRUE(shown("AchievementStat")) << "the run's unlock has no row";
    EXPECT_FALSE(SocialManager::newAchievement);
}

TEST_F(ServicesScreens, TheMenuPercentageIsWhatTheServicesHold) {
    const struct {
        int unlocked;
        // The figure is rounded to the nearest whole number: 7 / 34 is 20.6 and shows as 21%.
        const char* shown;
    } cases[] = {{0, "0%"}, {7, "21%"}, {17, "50%"}, {34, "100%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unlocked);
        std::vector<AchievementState> list;
        // Unlocks the first so many entries of the table and leaves the rest locked, so a case has
        // exactly the number it names.
        for (int i = 0; i < 34; ++i) list.push_back({SocialManager::All()[static_cast<std::size_t>(i)].platformId, i < c.unlocked, 0});
        list.push_back({"SomethingElse", true, 0});  // not one of the game's: not counted
        list.push_back({"skin_comet", true, 0});     // a skin's: listed on the screen, outside the table's figure
        // The list goes in before the boot, so the menu finds it when it works out its figure.
        // Were the two extra unlocks counted, the first case would not read 0%.
        services.achievements = list;
        bootMenu();
        EXPECT_EQ(label("Achievements", "Value"), c.shown);
        // Ends this menu before the next case changes the list and boots a new one; the fake
        // services stay the same throughout.
        engine.reset();
    }
}

TEST(PlatformIds, SettingsRenameTheIdentifiersTheServicesAreAskedForAndRefuseBadOnes) {
    // The renamed identifiers are static state shared by the whole test program, so they are reset
    // at the start and again at the end.
    SocialManager::resetPlatformIds();
    std::string error;
    // One map serves both achievements and leaderboards: Score50 is the first kind, HighScore the
    // second.
    EXPECT_TRUE(SocialManager::configurePlatformIds(
        nlohmann::json{{"Score50", "CgkIabcdefghiJKLMN"}, {"HighScore", "CgkIboardHighScore"}}, &error))
        << error;
    EXPECT_EQ(SocialManager::platformIdOf("Score50"), "CgkIabcdefghiJKLMN");
    EXPECT_EQ(SocialManager::internalIdOf("CgkIabcdefghiJKLMN"), "Score50");
    EXPECT_EQ(SocialManager::platformIdOf("HighScore"), "CgkIboardHighScore");
    // An identifier the settings leave out keeps its own name.
    EXPECT_EQ(SocialManager::platformIdOf("Score100"), "Score100");

    // These are tried on top of the settings accepted above. The last one depends on that: its
    // value is a duplicate because Score50 already uses it.
    const nlohmann::json bad[] = {
        nlohmann::json::array({"Score50"}),
        {{"Score51", "X"}},                         // no such achievement
        {{"Score100", ""}},                         // empty
        {{"Score100", "has space"}},                // not one word
        {{"Score100", std::string(65, 'a')}},       // too long
        {{"Score100", 7}},                          // not text
        {{"Score100", "CgkIabcdefghiJKLMN"}},       // the same as Score50's
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.dump());
        // Cleared on each turn, so that a message left by the entry before cannot pass for this
        // one's.
        error.clear();
        EXPECT_FALSE(SocialManager::configurePlatformIds(b, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(SocialManager::platformIdOf("Score100"), "Score100") << "a refused setting changed something";
    }
    {
        // Constructing the fake is enough for SocialManager to reach it. The game goes on using
        // its internal name, and the services see the renamed identifier alone.
        FakeGameServices services;
        SocialManager::unlock("Score50");
        EXPECT_TRUE(services.isAchievementUnlocked("CgkIabcdefghiJKLMN"));
        EXPECT_FALSE(services.isAchievementUnlocked("Score50"));
    }
    SocialManager::resetPlatformIds();
}

TEST(PlatformIds, AFileIsReadWithinItsCapAndABadOneChangesNothing) {
    SocialManager::resetPlatformIds();
    ScratchDir dir("platform-ids");
    const auto good = dir.path / "ids.json", notJson = dir.path / "bad.json", huge = dir.path / "huge.json";
    ScratchDir::write(good, R"({"Phase5": "CgkIphase5xxxxxxxx", "HighestLeap": "CgkIleapxxxxxxxxxx"})");
    // Breaks off after the key, so it cannot be parsed.
    ScratchDir::write(notJson, "{\"Phase5\": ");
    // Well-formed JSON, so parsing is not what stops it: the one value is 70 * 1024 = 71,680
    // characters long.
    ScratchDir::write(huge, "{\"Phase5\": \"" + std::string(70 * 1024, 'a') + "\"}");
    std::string error;
    // The bad files come before the good one. Phase5 still has its own name at this point, so
    // finding it unchanged shows that a refused file left nothing behind.
    for (const auto& bad : {dir.path / "missing.json", notJson, huge}) {
        SCOPED_TRACE(bad.string());
        error.clear();
        EXPECT_FALSE(SocialManager::loadPlatformIds(bad, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(SocialManager::platformIdOf("Phase5"), "Phase5");
    }
    EXPECT_TRUE(SocialManager::loadPlatformIds(good, &error)) << error;
    EXPECT_EQ(SocialManager::platformIdOf("Phase5"), "CgkIphase5xxxxxxxx");
    EXPECT_EQ(SocialManager::platformIdOf("HighestLeap"), "CgkIleapxxxxxxxxxx");
    SocialManager::resetPlatformIds();
}

} // namespace
