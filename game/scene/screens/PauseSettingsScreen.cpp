/*
 * Builds the pause dialog and the settings panel and wires their buttons. Each has its own logic
 * component on its dim layer: PauseMenuLogic for the first, SettingsMenuLogic for the second. The
 * pause card's gear button belongs to one and opens the other, so it is wired only after the
 * settings root exists. Sound, music, leaderboards and achievements are forwarded to
 * MainMenuLogic, which is looked up by name on each click.
 */
#include "game/scene/InterfaceScene.h"
#include "game/scene/screens/ScreenKit.h"

#include "engine/ui/Canvas.h"
#include "game/ui/DialogAnimation.h"
#include "game/ui/MainMenuLogic.h"
#include "game/ui/PauseMenuLogic.h"

#include <iterator>
#include <utility>
#include <vector>

using namespace screenkit;

namespace {
// Less than the row spacing of 140 used below, which leaves 16 units between rows.
constexpr float kRowHeight = 124.0f;
}

// Pause and settings
// -------------------------------------------------------------------------------------------

void buildPauseAndSettings(Engine& e, ui::Canvas& canvas) {
    // The settings button is shown only when the player paused (not when the window lost focus), so it
    // sits in the card's corner, as on the main menu: without it the card has no gap.
    ui::Image& card = dialog(e, "PauseMenu", canvas.transform(), 760.0f, 700.0f);
    // The dim layer, not the card, carries the dialog's name and animation, so the logic is
    // attached there.
    GameObject& pauseRoot = card.transform().parent()->gameObject();
    // The width of 440 keeps the title clear of the gear: on the 760 wide card it spans 160 to
    // 600, and the gear starts at 760 - 24 - 110 = 626.
    localized(e, "Title", card.transform(), "Paused", 110.0f, Palette::white, true)
        .getComponent<ui::RectTransform>()
        ->anchor(ui::Anchor::Top)
        .at(0.0f, -60.0f)
        .size(440.0f, 150.0f);
    ui::Button& resume = textButton(e, "ContinueButton", card.transform(), "Resume", 80.0f, true);
    place(rt(resume), ui::Anchor::Top, 0.0f, -250.0f, 600.0f, 180.0f);
    ui::Button& quit = textButton(e, "QuitButton", card.transform(), "Menu", 64.0f, false);
    place(rt(quit), ui::Anchor::Top, 0.0f, -480.0f, 600.0f, 150.0f);
    ui::Button& settings = iconButton(e, "PauseSettingsButton", card.transform(), "GearIcon", 110.0f);
    place(rt(settings), ui::Anchor::TopRight, -24.0f, -24.0f, 110.0f, 110.0f);
    auto& pauseLogic = pauseRoot.addComponent<PauseMenuLogic>();
    pauseLogic.settingsButton = &settings.gameObject();
    settings.gameObject().setActive(false);
    onClick<PauseMenuLogic>(resume, pauseRoot, [](PauseMenuLogic& p) { p.OnContinue(); });
    onClick<PauseMenuLogic>(quit, pauseRoot, [](PauseMenuLogic& p) { p.OnQuit(); });
    // Looked up now and not on click, so the game display must already exist when this builder
    // runs; otherwise the pause button gets no listener here.
    if (GameObject* hud = e.find("GameDisplay"))
        if (auto* pauseButton = part<ui::Button>(*hud, "PauseButton"))
            onClick<PauseMenuLogic>(*pauseButton, pauseRoot,
                                    [](PauseMenuLogic& p) { p.OnPausedButtonPressed(); });

    // Settings: a frame sized to the screen by its logic, over a dim layer.
    ui::Image& dim = ui::createPanel(e, "SettingsMenu", canvas.transform(), kDim);
    rt(dim).stretch();
    dim.gameObject().addComponent<ui::CanvasGroup>();
    dim.gameObject().addComponent<DialogAnimation>();
    GameObject& settingsRoot = dim.gameObject();
    ui::Image& frame = ui::createPanel(e, "SettingsFrame", dim.transform(), kSolidCard, kCorner);
    // With vertical anchors at 0 and 1 the height is relative to the parent: -460 on a canvas 1920
    // high gives a frame of 1460. The width stays a fixed 900.
    rt(frame).anchors({0.5f, 0.0f}, {0.5f, 1.0f}).size(900.0f, -460.0f);
    Transform& f = frame.transform();
    localized(e, "Title", f, "Settings", 96.0f, Palette::white, true)
        .getComponent<ui::RectTransform>()
        ->anchor(ui::Anchor::Top)
        .at(0.0f, -60.0f)
        .size(800.0f, 140.0f);

    // Makes one settings row and returns its button. The icon gets its own object name so that it
    // can be looked up later, while the caption is called Caption in each row and has to be
    // searched for inside its button.
    auto row = [&](const char* name, const char* key, const char* iconName, const char* sprite,
                   float y) -> ui::Button& {
        ui::Button& b = ui::createButton(e, name, f, "", 0.0f, kRow, 44.0f);
        b.pressedScale = 0.97f;
        place(rt(b), ui::Anchor::Top, 0.0f, y, 780.0f, kRowHeight);
        ui::Image& icon = image(e, iconName, b.transform(), sprite);
        place(rt(icon), ui::Anchor::Left, 40.0f, 0.0f, 90.0f, 90.0f);
        // No key: a caption that code fills (the account row shows the player's name).
        ui::Label& caption =
            key != nullptr ? localized(e, "Caption", b.transform(), key, 60.0f) : text(e, "Caption", b.transform(), "", 60.0f);
        caption.hAlign = engine::ui::HAlign::Left;
        // Leaves 780 - 180 - 110 = 490 units for the caption: the left inset clears the icon,
        // which ends at 130, and the right one leaves room for a spinner.
        rt(caption).stretch(180.0f, 20.0f, 110.0f, 20.0f);
        return b;
    };
    // Six rows and the strip of links between the title and the version line, which fit the shortest
    // frame (1460 units).
    const float y0 = -205.0f, dy = 140.0f;
    ui::Button& account = row("SignInButton", nullptr, "AccountIcon", "AccountIcon", y0);
    ui::Label* accountCaption = part<ui::Label>(account.gameObject(), "Caption");
    ui::Button& sound = row("SoundButton", "Sound", "SoundIcon", "SoundIconOn", y0 - dy);
    ui::Button& music = row("MusicButton", "Music", "MusicIcon", "MusicIconOn", y0 - 2 * dy);
    ui::Button& boards =
        row("LeaderboardButton", "Leaderboards", "LeaderboardIcon", "leaderboardIcon_android", y0 - 3 * dy);
    ui::Button& achievements =
        row("AchievementButton", "Achievements", "AchievementIcon", "achievementIcon_android", y0 - 4 * dy);
    ui::Button& rate = row("RateButton", "RateGame", "RateIcon", "filledStar", y0 - 5 * dy);
    GameObject& loading = ui::createElement(e, "LoadingIcons", f).gameObject();
    // Stretched over the frame so that the spinners inside can use the same offsets as the rows.
    rt(loading).stretch();
    // The extra 30 centres a 64 high spinner in a 124 high row, as (124 - 64) / 2 = 30. At x = 330
    // it spans 298 to 362, inside the strip right of the caption, which runs from 280 to 390.
    spinner(e, "LeaderboardSpinner", loading.transform(), 64.0f, ui::Anchor::Top, 330.0f, y0 - 3 * dy - 30.0f);
    spinner(e, "AchievementSpinner", loading.transform(), 64.0f, ui::Anchor::Top, 330.0f, y0 - 4 * dy - 30.0f);

    // The maker's links, a strip of round buttons under the rows: its games, its web site, its two social
    // pages.
    struct Link {
        const char* name;
        const char* sprite;
        // A member function pointer, so a link's handler sits in the table beside its name and
        // icon, and one loop can wire them all.
        void (SettingsMenuLogic::*press)();
    };
    const Link links[] = {{"MoreGamesButton", "MoreGamesIcon", &SettingsMenuLogic::OnZandleworksPressed},
                          {"WebsiteButton", "WebsiteIcon", &SettingsMenuLogic::OnWebsitePressed},
                          {"FacebookButton", "CommunityIcon", &SettingsMenuLogic::OnFacebookPressed},
                          {"TwitterButton", "ChatIcon", &SettingsMenuLogic::OnTwitterPressed}};
    std::vector<std::pair<ui::Button*, void (SettingsMenuLogic::*)()>> linkButtons;
    for (std::size_t i = 0; i < std::size(links); ++i) {
        ui::Button& b = iconButton(e, links[i].name, f, links[i].sprite, 110.0f);
        // The centres are -270, -90, 90 and 270, symmetric about the middle for exactly four
        // links. A fifth would need a new start and step.
        place(rt(b), ui::Anchor::Top, -270.0f + 180.0f * static_cast<float>(i), y0 - 6 * dy - 2.0f, 110.0f, 110.0f);
        linkButtons.push_back({&b, links[i].press});
    }

    ui::Label& version = text(e, "VersionText", f, "", 42.0f, kSoft);
    place(rt(version), ui::Anchor::Bottom, 0.0f, 215.0f, 780.0f, 60.0f);
    ui::Button& close = textButton(e, "CloseButton", f, "Back", 64.0f, true);
    place(rt(close), ui::Anchor::Bottom, 0.0f, 50.0f, 520.0f, 150.0f);

    auto& settingsLogic = settingsRoot.addComponent<SettingsMenuLogic>();
    settingsLogic.panelDialog = &frame.gameObject();
    settingsLogic.VersionText = &version;
    // Found by the icon name passed to row() above, so the two strings have to agree.
    settingsLogic.leaderboardImage = part<ui::Image>(boards.gameObject(), "LeaderboardIcon");
    settingsLogic.achievementImage = part<ui::Image>(achievements.gameObject(), "AchievementIcon");
    settingsLogic.leaderboardButton = &boards;
    settingsLogic.achievementButton = &achievements;
    settingsLogic.loadingIcons = &loading;
    settingsLogic.signInCaption = accountCaption;
    onClick<SettingsMenuLogic>(account, settingsRoot, [](SettingsMenuLogic& s) { s.OnSignInPressed(); });
    onClick<SettingsMenuLogic>(close, settingsRoot, [](SettingsMenuLogic& s) { s.OnExitPressed(); });
    onClick<SettingsMenuLogic>(rate, settingsRoot, [](SettingsMenuLogic& s) { s.OnRatePressed(); });
    // The handler is captured by value, so the listener does not depend on the local table or
    // vector after this function returns. Capturing a structured binding this way requires C++20.
    for (auto [button, press] : linkButtons)
        onClick<SettingsMenuLogic>(*button, settingsRoot, [press](SettingsMenuLogic& s) { (s.*press)(); });
    onClick<SettingsMenuLogic>(settings, settingsRoot,
                               [](SettingsMenuLogic& s) { s.OnSettingsButtonPressed(); });
    // The panel's switches are the menu's; the menu object is found when they are used.
    Engine* engine = &e;
    // Captures a copy of the engine pointer, since the listener outlives this call. The search
    // includes inactive objects, so the switch still works while the main menu is hidden; without
    // the menu or its logic the click does nothing.
    sound.addListener([engine] {
        if (GameObject* m = engine->findIncludingInactive("MainMenu"))
            if (auto* menu = m->getComponent<MainMenuLogic>()) menu->SoundButtonClicked();
    });
    music.addListener([engine] {
        if (GameObject* m = engine->findIncludingInactive("MainMenu"))
            if (auto* menu = m->getComponent<MainMenuLogic>()) menu->MusicButtonClicked();
    });
    // Runs the same handler as the main menu's own leaderboard button, so both entries behave
    // alike; the achievements row below does likewise.
    boards.addListener([engine] {
        if (GameObject* m = engine->findIncludingInactive("MainMenu"))
            if (auto* menu = m->getComponent<MainMenuLogic>()) menu->LeaderboardButtonClicked();
    });
    achievements.addListener([engine] {
        if (GameObject* m = engine->findIncludingInactive("MainMenu"))
            if (auto* menu = m->getComponent<MainMenuLogic>()) menu->AchievementButtonClicked();
    });
}
