#pragma once

// The second-chance dialog: a heart, the free-life text and two pulsing buttons. It grows in while it fades
// in; taking the life fades it out and then asks "AdManager" for the reward, declining fades it out and ends
// the run. Its animation runs on real time, whatever the game's time scale.
//
// The component sits on an object that stays active; `dialog` is what is shown and hidden.

#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

namespace engine::ui {
class Button;
class CanvasGroup;
class Image;
class Label;
}  // namespace engine::ui
class AnimatedScaleButton;

class OptInMenu : public engine::Component {
public:
    engine::GameObject* dialog = nullptr;
    engine::ui::Button* playVideoButton = nullptr;
    engine::ui::Button* noThanksButton = nullptr;
    engine::ui::Image* playVideoIcon = nullptr;
    engine::ui::Label* optInText = nullptr;
    engine::ui::CanvasGroup* canvasGroup = nullptr;
    bool readyToPlayVideo = false;
    bool removeScreen = false;

    static constexpr float HEART_SIZE = 160.0f;

    // The take button: asks for the command (RunCommands), which takes effect at the next tick (takeNow).
    void VideoPlayButtonPressed();
    // The decline button, likewise (declineNow).
    void KillMeButtonPressed();
    void takeNow();
    void declineNow();
    bool isShown() const;

    void awake() override;
    void update() override;

private:
    void OnPlayerDied(const GameEventType::PlayerDiedEvent& e);
    void OnEarnedExtraLife(const GameEventType::EarnedExtraLife& e);
    void OnBackButtonPressed(const GameEventType::BackButtonPressed& e);
    void setPulsing(bool on);
    void setInteractive(bool on);
    void hide();
    static AnimatedScaleButton* pulseOf(engine::ui::Button* b);
};
