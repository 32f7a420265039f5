#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

// The rate-the-game prompt: after a final death that meets its rules it opens its own three-button dialog,
// and keeps the answer in the cloud copy (ask next time, ask after 24 hours, never) and the time it last
// asked in the preferences. "Rate now" opens the game's store page.
class RateGameManager : public engine::Component {
public:
    engine::GameObject* rateGameDialog = nullptr;

    static constexpr float HOURS_BETWEEN_ASKS = 24.0f;
    static constexpr float DELAY_AFTER_DEATH = 1.5f;

    // Seconds since 1970-01-01 UTC; the system clock unless a test sets another.
    static inline std::function<double()> clock;
    // Hours since 1970-01-01 00:00 UTC.
    static float DateTimeStamp();

    bool shouldAskForReview() const;
    void show_rate_dialog();
    void OnRateNowPressed();
    void OnNoThanksPressed();
    void OnMaybeLaterPressed();

    void start() override;

private:
    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);
    void choose(const char* choice, bool askLater);
    engine::Routine showLater();
};
