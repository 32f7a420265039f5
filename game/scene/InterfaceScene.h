#pragma once

namespace engine {
class Engine;
class GameObject;
class SpriteCatalogue;
class Transform;
namespace ui {
class Canvas;
}
} // namespace engine
class TutorialManager;

// The screens of the game scene, each built in its own function under the scene's canvas. The designs are
// made for a 1080 x 1920 reference canvas; every element is anchored so that it stays inside the smallest
// canvas the scaling makes (1080 x 1920), and the screen-class adjustments of the components only use the
// room that taller or wider screens add.
//
// Each screen has its own source in game/scene/screens/ (MainMenuScreen.cpp, InGameDisplayScreen.cpp,
// PauseSettingsScreen.cpp, GameOverScreen.cpp; the icons in InterfaceSprites.cpp), built from the shared
// pieces of screens/ScreenKit.h. A new screen gets a new source there, its builder declared here, and a call
// in MyScene.cpp's scene setup.

// The icons of the interface (pause, home, restart, gear, share, spinner), added to the sprite catalogue.
void registerInterfaceSprites(engine::SpriteCatalogue& catalogue);

// The in-game display: score, multiplier and phase banners, daily stars, the pause button, and the world
// space holders of the floating points and combo captions.
void buildInGameDisplay(engine::Engine& e, engine::ui::Canvas& canvas);
// The pause dialog and the settings panel.
void buildPauseAndSettings(engine::Engine& e, engine::ui::Canvas& canvas);
// The game-over screen.
void buildGameOverScreen(engine::Engine& e, engine::ui::Canvas& canvas);
// The main menu's objects under a "MainMenu" root, which gets its MainMenuLogic from addMainMenuLogic() once
// everything else of the scene exists (its start may begin the run at once).
engine::GameObject& buildMainMenu(engine::Engine& e, engine::ui::Canvas& canvas);
void addMainMenuLogic(engine::Engine& e, engine::GameObject& menuRoot);

// The tutorial's pointing finger, speech bubbles and retry dialog, wired to the tutorial on "Main"; and their
// pictures (the finger, the bubbles' tail).
void buildTutorial(engine::Engine& e, engine::ui::Canvas& canvas, TutorialManager& tutorial);
void registerTutorialSprites(engine::SpriteCatalogue& catalogue);
// Sharing and the rate prompt: the screenshot overlay, the offered screenshot, the share notice and the rate
// dialog, with their managers added to `main`; the game-over screen's share button starts a share.
void buildSharingAndRating(engine::Engine& e, engine::ui::Canvas& canvas, engine::GameObject& main);

// The second-chance dialog: the heart, the free-life text, the take and decline buttons.
void buildOptInMenu(engine::Engine& e, engine::ui::Canvas& canvas);
// The skin chooser and the main menu's button that opens it (under "MainMenu", so build it after the menu),
// and the Outfitter that dresses the player (after the player).
void buildCharacterSkinChooser(engine::Engine& e, engine::ui::Canvas& canvas);

// The screens of the game services, over every other screen of the scene (build them after the settings
// panel and the skin chooser): the achievements screen, the all-time leaderboards screen, and the sign-in
// dialog with the not-signed-in notice (whose parts the SocialManager on "Main" gets).
void buildAchievementsScreen(engine::Engine& e, engine::ui::Canvas& canvas);
void buildLeaderboardsScreen(engine::Engine& e, engine::ui::Canvas& canvas);
void buildSignInScreens(engine::Engine& e, engine::ui::Canvas& canvas);

// The consent popup's template: its own canvas over every scene, with its translations and fonts.
engine::GameObject* buildGdprConsentPopup(engine::Engine& e);

// The world-space label handed out by the points pool.
engine::GameObject& pointsTemplate(engine::Engine& e, engine::Transform* parent);
