/*
 * Runs a share in steps: a tap shows the overlay and requests a capture, the callback hides the
 * overlay and keeps the picture, and a confirmation hands picture and text to the share sheet.
 * capturing_ turns further taps away until the callback arrives, and a confirmation does nothing
 * without picture_. The overlay's components fill themselves in onEnable(), so showing the overlay
 * is what refreshes them. The score in the picture and the one in the text both come from
 * sharedScore().
 */
#include "game/ui/SharingManager.h"

#include <chrono>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichText.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/CloudVariables.h"
#include "game/ui/LocalizationManager.h"

using namespace GameEventType;

namespace {

constexpr const char* kTag = "Sharing";

Player* findPlayer() {
    engine::Engine* e = engine::Engine::current();
    engine::GameObject* o = e != nullptr ? e->find("Player") : nullptr;
    return o != nullptr ? o->getComponent<Player>() : nullptr;
}

// The score a share shows: the day's best in the tournament, the run's score otherwise.
int sharedScore() {
    Player* p = findPlayer();
    if (p == nullptr) return 0;
    return GameManager::playingDaily ? p->getHighestScoreDaily() : p->getScore();
}

void show(engine::GameObject* o, bool on) {
    if (o != nullptr) o->setActive(on);
}

void placeAt(engine::GameObject* o, float y) {
    if (o != nullptr) o->transform().setLocalPosition({0.0f, y, 0.0f});
}

}  // namespace

std::string SharingManager::getShareText() {
    std::string format =
        GameManager::playingDaily ? LocalizationManager::HighScoreShareTournament : LocalizationManager::HighScoreShareClassic;
    const std::string score = std::to_string(sharedScore());
    if (std::size_t at = format.find("{0}"); at != std::string::npos) format.replace(at, 3, score);
    return format + " #Hoplark " + SharingServices::shortLink + "/hoplark";
}

void SharingManager::start() {
    show(screenshotOverlay, false);
    show(screenshotButton, false);
    show(shareNotice, false);
}

void SharingManager::OnShareButtonTapped() {
    if (!SharingServices::sharingAvailable() || capturing_) return;
    triggerEvent(ShareButtonTapped{});
    // Set before the request, so that even a callback run at once would find it set and clear it.
    capturing_ = true;
    show(screenshotButton, false);
    show(screenshotOverlay, true);
    // The picture arrives later, when this component may be gone; the weak reference then yields
    // null and the picture is dropped.
    engine::WeakRef<SharingManager> self = weakAs<SharingManager>();
    SharingServices::capture->captureNextFrame([self](std::shared_ptr<const Screenshot> picture) {
        if (SharingManager* m = self.get()) m->OnScreenshotTaken(std::move(picture));
    });
}

void SharingManager::OnScreenshotTaken(std::shared_ptr<const Screenshot> picture) {
    capturing_ = false;
    show(screenshotOverlay, false);
    // A failed capture also drops the picture of an earlier share, so hasScreenshot() turns false.
    // ScreenshotTaken is sent in either case.
    if (picture == nullptr || picture->empty()) {
        engine::log::warn(kTag, "the screenshot could not be taken");
        picture_.reset();
    } else {
        picture_ = std::move(picture);
        show(screenshotButton, true);
    }
    triggerEvent(ScreenshotTaken{});
}

void SharingManager::OnScreenshotConfirmed() {
    if (picture_ == nullptr || SharingServices::sheet == nullptr) return;
    // Only the button goes away; picture_ is kept, so hasScreenshot() stays true after the share.
    show(screenshotButton, false);
    AnalyticsManager::LogShareEvent();
    ShareOutcome outcome = SharingServices::sheet->share(*picture_, getShareText());
    if (outcome.ok) engine::log::info(kTag, "{}", outcome.message);
    else engine::log::warn(kTag, "{}", outcome.message);
    // The message holds a folder's name and the system's own error text: shown as given, never as markup.
    if (shareNoticeText != nullptr) shareNoticeText->text = engine::ui::escapeRichText(outcome.message);
    show(shareNotice, !outcome.message.empty());
    noticeTime_ = NOTICE_SECONDS;
}

void SharingManager::update() {
    if (noticeTime_ <= 0.0f) return;
    // Unscaled time lets the notice run out even while game time is frozen. Zero or less means
    // that no countdown is running.
    noticeTime_ -= time().unscaledDeltaTime;
    if (noticeTime_ <= 0.0f) show(shareNotice, false);
}

// Overlay ---------------------------------------------------------------------------------------------------

std::string ScreenshotDate::today() {
    // Flooring to whole days is what allows the conversion to year_month_day; the day changes at
    // midnight UTC, not local midnight.
    const auto now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const std::chrono::year_month_day d{now};
    return std::to_string(static_cast<unsigned>(d.month())) + "." + std::to_string(static_cast<unsigned>(d.day())) +
           "." + std::to_string(static_cast<int>(d.year()));
}

void ScreenshotDate::onEnable() {
    if (auto* l = getComponent<engine::ui::Label>()) l->text = today();
}

void ScreenshotScore::onEnable() {
    if (auto* l = getComponent<engine::ui::Label>()) l->text = std::to_string(sharedScore());
}

void ScreenshotStar::onEnable() {
    Player* p = findPlayer();
    // The medal's numeric value serves as the star count, and a missing player counts as 0.
    const int n = p != nullptr ? static_cast<int>(p->medalAchievedThisTournament()) : 0;
    if (aboveStar != nullptr && belowStar != nullptr) {
        placeAt(aboveStar, 100.0f);
        placeAt(belowStar, 100.0f);
    }
    show(oneStar, n == 1);
    show(twoStars, n == 2);
    show(threeStars, n == 3);
    if (n >= 1 && n <= 3) {
        placeAt(n == 1 ? oneStar : n == 2 ? twoStars : threeStars, 100.0f);
    } else {
        // Any count outside 1 to 3 shows no star object and moves these two to heights 0 and 175
        // instead of the shared 100.
        placeAt(aboveStar, 0.0f);
        placeAt(belowStar, 175.0f);
    }
}
