#pragma once

// What the screen shows during a run: the score, the multiplier banner, floating points, combo captions,
// the phase banner and the daily stars. Each reacts only to game events and to the player's score; none
// changes game state.

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

namespace engine::ui {
class CanvasGroup;
class Image;
class Label;
class RectTransform;
} // namespace engine::ui

class Player;

// Tall screens (width / height below 0.5) place several banners lower.
bool isTallScreen();

class GUIScore : public engine::Component {
  public:
    engine::ui::Label* text = nullptr;
    engine::ui::RectTransform* rectTrans = nullptr;
    engine::GameObject* playerObj = nullptr;
    Player* player = nullptr;
    static constexpr float MAX_ALPHA = 0.5f;
    float alpha = 0.0f;
    bool fadeOut = false;
    float timeBeforeFadeIn = -1.0f;
    engine::Color color = engine::Color::white().withAlpha(0.0f);

    void awake() override;
    void start() override;
    void update() override;

    void OnGameStarted(const GameEventType::GameStartedEvent&);
    void OnScoreIncreased(const GameEventType::ScoreIncreasedEvent&);
    void OnCompletedLoop(const GameEventType::CompletedLoopEvent&);
    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);
    void OnEarnedExtraLife(const GameEventType::EarnedExtraLife&);

    float restHeight() const { return isTallScreen() ? -140.0f : -90.0f; }

  private:
    void applyColor();
};

// Lives on the banner's holder, so that it keeps running while the banner itself is hidden.
class GUITextManager : public engine::Component {
  public:
    engine::GameObject* banner = nullptr;
    engine::ui::Label* NewMultiplierText = nullptr;
    engine::ui::Label* MultiplierText = nullptr;
    float yPos = 0.0f;
    float xScale = 1.0f;
    float yScale = 0.0f;
    float timeLeft = 1.75f;
    float alpha = 0.0f;
    engine::Color color = engine::Color::white();

    void start() override;
    void update() override;
    void OnCompletedLoop(const GameEventType::CompletedLoopEvent&);

  private:
    void apply();
};

// On the template of the floating points label (a world-space text handed out by the points pool).
class PointsText : public engine::Component {
  public:
    engine::TextMesh* text = nullptr;
    float alpha = 1.0f;
    bool isLarger = false;
    bool paused = false;
    float dt = 0.0f;
    static constexpr float NORMAL_SCALE = 4.75f;
    static constexpr float SCALE_SPEED = 0.05f;
    static inline engine::WeakRef<engine::GameObject> worldCanvas;

    void initWithPoints(int points, engine::Vec3 pos, bool extraPoints);
    void awake() override;
    void update() override;
};

class JumpComboText : public engine::Component {
  public:
    engine::TextMesh* text = nullptr;
    float scale = 0.0f;
    float dt = 0.0f;
    static constexpr float SCALE_SPEED = 0.05f;
    float NORMAL_SCALE = 2.5f;
    bool paused = false;

    void awake() override;
    void update() override;
    void OnAddedCombo(const GameEventType::AddedComboEvent&);
};

class PhaseTextLogic : public engine::Component {
  public:
    engine::ui::Label* text = nullptr;
    bool newLevelReached = false;
    float alpha = 0.0f;
    float scale = 0.0f;
    float yScale = 0.0f;

    void start() override;
    void update() override;
    void OnNewLevelReached(const GameEventType::NewLevelReached&);

  private:
    void apply();
};

class guistars : public engine::Component {
  public:
    engine::ui::Image* star1 = nullptr;
    engine::ui::Image* star2 = nullptr;
    engine::ui::Image* star3 = nullptr;
    engine::ui::Label* score = nullptr;
    GUIScore* scoreLogic = nullptr; // the score label's opacity is its alpha field
    Player* player = nullptr;
    int lastScore = 0;
    engine::ui::CanvasGroup* canvasGroup = nullptr;

    void awake() override;
    void update() override;
    void UpdateStars(int currentScore);
    void OnGameStarted(const GameEventType::GameStartedEvent&);
    void OnScoreIncreased(const GameEventType::ScoreIncreasedEvent&);

  private:
    void fill(engine::ui::Image* star);
};
