#include "game/ui/RateGameManager.h"

#include <chrono>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/Player.h"
#include "game/services/CloudVariables.h"
#include "game/services/Sharing.h"

using namespace GameEventType;

namespace {
constexpr const char* kTag = "RateGame";
}

float RateGameManager::DateTimeStamp() {
    double seconds = clock ? clock()
                           : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return static_cast<float>(seconds / 3600.0);
}

void RateGameManager::start() {
    // The 24-hour wait is counted from the first start (or the last time the dialog was shown). Restarting
    // it at every load of the scene, as older versions did for players without "ask_review", made it never
    // run out: every run is a load, so a player who chose "Later" was never asked again.
    if (!engine().prefs().hasKey("ask_review") && !engine().prefs().hasKey("time_stamp")) {
        engine().prefs().setFloat("time_stamp", DateTimeStamp());
        engine().prefs().save();
    }
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, weakLife());
    if (rateGameDialog != nullptr) rateGameDialog->setActive(false);
}

bool RateGameManager::shouldAskForReview() const {
    // The run count is the all-time statistic kept in the cloud copy.
    if (CloudVariables::TotalRunCount.get() < 5) return false;
    engine::GameObject* o = engine().find("Player");
    Player* player = o != nullptr ? o->getComponent<Player>() : nullptr;
    if (player == nullptr || player->getScore() < player->getHighestScore()) return false;
    if (CloudVariables::PlaytimeSecondsTotal.get() / 60 <= 2) return false;
    if (CloudVariables::AskForReview.get()) return true;
    if (!CloudVariables::AskForReviewLater.get()) return false;
    const float since = DateTimeStamp() - engine().prefs().getFloat("time_stamp", 0.0f);
    return since >= HOURS_BETWEEN_ASKS;
}

void RateGameManager::OnPlayerDied(const PlayerDiedEvent& e) {
    if (e.possibleRevival || !shouldAskForReview()) return;
    triggerEvent(ReviewDialogWillBeAttempted{});
    startCoroutine(showLater());
}

engine::Routine RateGameManager::showLater() {
    co_await engine::seconds(DELAY_AFTER_DEATH);
    show_rate_dialog();
}

void RateGameManager::show_rate_dialog() {
    engine::Prefs& prefs = engine().prefs();
    const bool firstTime = prefs.getInt("seenRateDialog", 0) == 0;
    prefs.setInt("seenRateDialog", 1);
    CloudVariables::AskForReview.set(false);
    CloudVariables::AskForReviewLater.set(true);
    CloudVariables::Save();
    prefs.setFloat("time_stamp", DateTimeStamp());
    prefs.save();
    engine::log::info(kTag, "Launching Rate Game Dialog");
    engine::log::info(kTag, "Launching standard dialog");
    ExtensionMethods::EnableWithAnimation(rateGameDialog, true, 1.0f);
    triggerEvent(ReviewDialogTriggeredAttempt{firstTime, true});
}

void RateGameManager::choose(const char* choice, bool askLater) {
    triggerEvent(RateGameChoiceMade{choice});
    ExtensionMethods::DisableWithAnimation(rateGameDialog);
    CloudVariables::AskForReview.set(false);
    CloudVariables::AskForReviewLater.set(askLater);
    CloudVariables::Save();
}

void RateGameManager::OnRateNowPressed() {
    choose("Rate Now", false);
    SharingServices::openStorePage();
}

void RateGameManager::OnNoThanksPressed() { choose("No Thanks", false); }

void RateGameManager::OnMaybeLaterPressed() { choose("Later", true); }
