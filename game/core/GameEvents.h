/*
 * Defines the messages by which gameplay, interface and services tell one another what happened
 * without holding pointers to each other. A sender builds a record and hands it to triggerEvent,
 * which asks currentBus for the bus of the engine current at that moment and forwards the record
 * by const reference. Listeners such as GameManager subscribe by record type. A record without
 * fields says everything through its type; the others expose public members filled by their
 * constructor.
 */
#pragma once

// The game's event records. A record is created anew for every announcement, carries only the fields its
// constructor sets, and is delivered by its exact class (see engine/events/EventBus.h).

#include <string>

#include "engine/core/Math.h"
#include "game/pickups/Pickup.h"

namespace engine {
// A forward declaration is enough, since the records only store a pointer to the object.
class GameObject;
}

// An empty base without virtual functions: it marks a class as an event but cannot tell which one
// it is, so handlers take the concrete record.
class GameEvent {};

enum class SwipeDirection { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };

namespace GameEventType {

using Position = engine::Vec3;

// Run (gameplay) ------------------------------------------------------------------------------------------
struct GameStartedEvent : GameEvent {};
// Separate from GameStartedEvent, which is the record that makes GameManager leave its main menu
// state.
struct TappedToStart : GameEvent {};
struct JumpStarted : GameEvent {
    bool bonus;
    bool jumpStartedFromObstacle;
    JumpStarted(bool bonus_, bool fromObstacle) : bonus(bonus_), jumpStartedFromObstacle(fromObstacle) {}
};
// The position sits between the two counts, so the order is combo, place, jumpCombo; swapping the
// two integers would still compile.
struct AddedComboEvent : GameEvent {
    int combo;
    Position pos;
    int jumpCombo;
    AddedComboEvent(int combo_, Position pos_, int jumpCombo_) : combo(combo_), pos(pos_), jumpCombo(jumpCombo_) {}
};
struct CompletedLoopEvent : GameEvent {
    int scoreMultiplier;
    explicit CompletedLoopEvent(int m) : scoreMultiplier(m) {}
};
// The arguments are positional, with neighbouring floats and two neighbouring flags that the
// compiler cannot tell apart; keep the order angle, distance, points, extra, black, distance from
// player, place.
struct ScoreIncreasedEvent : GameEvent {
    float obstacleAngle;
    float obstacleDist;
    int pointsScored;
    bool extraPoints;
    bool blackExplosion;
    float explosionDistanceFromPlayer;
    Position posWherePointsScored;
    ScoreIncreasedEvent(float angle, float dist, int points, bool extra, bool black, float fromPlayer, Position at)
        : obstacleAngle(angle), obstacleDist(dist), pointsScored(points), extraPoints(extra), blackExplosion(black),
          explosionDistanceFromPlayer(fromPlayer), posWherePointsScored(at) {}
};
struct NewHighScoreReachedEvent : GameEvent {};
struct BeatFarthestDistance : GameEvent {};
struct NewLevelReached : GameEvent {
    int levelNumber;
    explicit NewLevelReached(int level) : levelNumber(level) {}
};
struct HitObstacleEvent : GameEvent {
    bool hitSuperBlack;
    explicit HitObstacleEvent(bool superBlack) : hitSuperBlack(superBlack) {}
};
// Carries a plain pointer and does not own the obstacle, so a handler that keeps it beyond the
// call must make sure the object still exists.
struct ObstacleExploded : GameEvent {
    engine::GameObject* obstacle;
    explicit ObstacleExploded(engine::GameObject* o) : obstacle(o) {}
};
struct SpawnSpikesAlert : GameEvent {
    float timeUntilSpawn;
    explicit SpawnSpikesAlert(float t) : timeUntilSpawn(t) {}
};
// The effect type is nested in Pickup, which is why this header needs the full Pickup definition
// and not just a forward declaration.
struct PowerupCollectedEvent : GameEvent {
    Pickup::EffectType type;
    bool jumpOnPickup;
    PowerupCollectedEvent(Pickup::EffectType type_, bool jump) : type(type_), jumpOnPickup(jump) {}
};
struct InvincibilityChanged : GameEvent {
    bool isInvincible;
    explicit InvincibilityChanged(bool v) : isInvincible(v) {}
};
struct CollectedCoin : GameEvent {};
struct SmallBlastEvent : GameEvent {};
// GameManager switches the spawners off on this record whatever the two flags say.
struct PlayerDiedEvent : GameEvent {
    bool possibleRevival;
    bool choseSkull;
    PlayerDiedEvent(bool revival, bool skull) : possibleRevival(revival), choseSkull(skull) {}
};
// The counterpart of PlayerDiedEvent: GameManager switches the spawners back on.
struct EarnedExtraLife : GameEvent {};

// Interface and services ----------------------------------------------------------------------------------
struct BackButtonPressed : GameEvent {};
// GameManager sends this when the application is paused, and sends nothing when it resumes.
struct AppLostFocus : GameEvent {};
struct QuitGame : GameEvent {};
struct SettingsMenuClosed : GameEvent {};
struct AudioButtonClicked : GameEvent {
    bool soundEnabled;
    bool musicEnabled;
    AudioButtonClicked(bool sound, bool music) : soundEnabled(sound), musicEnabled(music) {}
};
struct LangaugeChanged : GameEvent {};
struct GameOverMenuBeginDispaly : GameEvent {};
struct NewSeedReceivedFromServer : GameEvent {};
struct RetrievedPlayerRank : GameEvent {
    bool isCurrentVersion;
    explicit RetrievedPlayerRank(bool current) : isCurrentVersion(current) {}
};
struct RefreshedLeaderboard : GameEvent {
    bool wasSuccessful;
    explicit RefreshedLeaderboard(bool ok) : wasSuccessful(ok) {}
};
struct ScreenshotTaken : GameEvent {};
struct ShareButtonTapped : GameEvent {};
struct ReviewDialogWillBeAttempted : GameEvent {};
struct ReviewDialogTriggeredAttempt : GameEvent {
    bool wasFirstTime;
    bool viewGuaranteed;
    ReviewDialogTriggeredAttempt(bool first, bool guaranteed) : wasFirstTime(first), viewGuaranteed(guaranteed) {}
};
// The text is taken by value and moved in, so the record owns its string and does not depend on
// the sender's.
struct RateGameChoiceMade : GameEvent {
    std::string choice;
    explicit RateGameChoiceMade(std::string c) : choice(std::move(c)) {}
};
struct LeaderboardsOrAchievementsTapped : GameEvent {
    std::string button;
    explicit LeaderboardsOrAchievementsTapped(std::string b) : button(std::move(b)) {}
};
struct PlayerTriggeredSignInAttempt : GameEvent {
    bool signInFinishedProcessing;
    explicit PlayerTriggeredSignInAttempt(bool done) : signInFinishedProcessing(done) {}
};
struct MoreGamesTapped : GameEvent {};
struct OptedOut : GameEvent {};
struct TouchSwipe : GameEvent {
    SwipeDirection direction;
    explicit TouchSwipe(SwipeDirection d) : direction(d) {}
};

}  // namespace GameEventType

// The bus of the current scene (the global accessor): the engine that is stepping now owns it.
engine::EventBus& currentBus();

// Creates nothing: triggers the record on the current scene's bus.
template <typename E>
void triggerEvent(const E& record);

#include "engine/core/Engine.h"

// Defined after the Engine.h include because calling trigger needs the complete bus type. E comes
// from the argument's static type, so a record passed through a GameEvent reference would be
// announced as a plain GameEvent.
template <typename E>
void triggerEvent(const E& record) {
    currentBus().trigger(record);
}
