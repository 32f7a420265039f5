#pragma once

#include <vector>

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"
#include "game/core/GameEvents.h"
#include "game/daily/DailyPalette.h"

namespace engine::ui {
class Image;
}
class Player;

// Owns the look of the whole background: the camera's clear colour and the soft light behind the ring.
// Behind the menu it shows a fixed colour; a run starts on the first pair of its palette (the daily
// tournament on the day's pair), each new classic phase cross-fades to the next pair in a third of a second,
// and a completed loop flashes the light white and wide. The player's outline is kept tinted to match.
class BackgroundColorManager : public engine::Component, public DailyPalette {
public:
    static constexpr float NORM_LIGHT_ALPHA = 0.75f;

    // Palettes and objects (set by the scene) ----------------------------------------------------------------
    std::vector<engine::Color> BackgroundColors;
    std::vector<engine::Color> LightGradientColors;  // paired with BackgroundColors by index
    std::vector<engine::Color> TournamentBackgroundColors;
    std::vector<engine::Color> TournamentLightGradientColors;
    engine::Color MainMenuColor = engine::Color::black();
    engine::SpriteRenderer* light = nullptr;
    engine::GameObject* backgroundLightGradientObject = nullptr;
    engine::ui::Image* GameOverPanelBG = nullptr;  // found on the game-over screen when not set
    bool TestColorPair = false;
    int TestIndex = 0;

    // State ----------------------------------------------------------------------------------------------------
    int colorIndex = 0;
    int pRNGColorIndex = -1;  // the daily tournament's pair; -1 = none given
    engine::Color oldBGColor, newBGColor, currentBGColor;
    float t = 1.0f;           // cross-fade progress; 1 = at rest
    float lightAlpha = 0.0f;  // whiteness of the light during a loop flash
    engine::Camera* myCamera = nullptr;
    Player* player = nullptr;

    // The daily generator's first draw of a run, from 0 to paletteSize() - 1. It may come before or after this
    // manager's start: after it, the day's pair is put on at once.
    void setColorIndex(int index) override;
    int paletteSize() const override { return static_cast<int>(BackgroundColors.size()); }
    // Blends the current light colour toward white (0: the palette's light, 1: white), alpha included.
    void setLightWhiteness(float lightness);
    engine::Color getCurrentBGColor() const;
    engine::Color getCurrentLightColor() const;

    void start() override;
    void update() override;
    void OnNewLevelReached(const GameEventType::NewLevelReached&);
    void OnCompletedLoop(const GameEventType::CompletedLoopEvent&);

private:
    void applyDailyPair();
    void setClearColor(engine::Color c);
    void tintOutline(engine::Color c);
    bool started_ = false;
};

// Makes a sprite take the camera's clear colour exactly (shapes that should read as holes in the picture).
class backgroundColorMatcher : public engine::Component {
public:
    engine::SpriteRenderer* sprite = nullptr;

    void start() override;
    void update() override;

private:
    engine::Camera* camera_ = nullptr;
};
