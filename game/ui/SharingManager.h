#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "game/services/Sharing.h"

namespace engine::ui {
class Label;
}

// Sharing a screenshot of the end of a run, on "Main": a share shows the screenshot overlay (date, score,
// stars), has the platform take a picture of the next frame, then offers the picture as a button; tapping
// it hands the picture and the share text to the share sheet, whose answer (where the file went) is shown
// for a few seconds.
class SharingManager : public engine::Component {
public:
    engine::GameObject* screenshotOverlay = nullptr;  // shown only for the frame that is captured
    engine::GameObject* screenshotButton = nullptr;   // the offered screenshot: tap to share
    engine::GameObject* shareNotice = nullptr;        // shown for a while after a share
    engine::ui::Label* shareNoticeText = nullptr;     // what the share sheet answered

    static constexpr float NOTICE_SECONDS = 4.0f;

    // Share buttons and the game-over screen.
    void OnShareButtonTapped();
    // The player tapped the offered screenshot.
    void OnScreenshotConfirmed();
    // The text that goes with a shared picture.
    static std::string getShareText();

    bool hasScreenshot() const { return picture_ != nullptr; }

    void start() override;
    void update() override;

private:
    void OnScreenshotTaken(std::shared_ptr<const Screenshot> picture);
    std::shared_ptr<const Screenshot> picture_;
    bool capturing_ = false;
    float noticeTime_ = 0.0f;
};

// The overlay's labels and pictures, each refreshed whenever the overlay is shown.
class ScreenshotDate : public engine::Component {
public:
    // month "." day "." year of the current UTC date, unpadded.
    static std::string today();
    void onEnable() override;
};

class ScreenshotScore : public engine::Component {
public:
    void onEnable() override;
};

class ScreenshotStar : public engine::Component {
public:
    engine::GameObject* oneStar = nullptr;
    engine::GameObject* twoStars = nullptr;
    engine::GameObject* threeStars = nullptr;
    engine::GameObject* aboveStar = nullptr;
    engine::GameObject* belowStar = nullptr;
    void onEnable() override;
};
