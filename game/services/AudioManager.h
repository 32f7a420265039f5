#pragma once

// Plays the looping background music and the sound effects that follow game events, and keeps the
// player's sound and music switches (stored in the preferences "sound" and "music"; absent = on).
//
// One instance lives for the whole app run on the object "AudioObject". Each reloaded scene builds a
// copy, which hands the new scene's event bus to the surviving instance (it subscribes again) and then
// removes itself. The clips are made once, when the instance is created, from the game's sound designs.

#include "engine/audio/AudioSystem.h"
#include "engine/components/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/core/GameEvents.h"

class AudioManager : public engine::Component {
public:
    // Clips ------------------------------------------------------------------------------------------------
    engine::AudioClip blackExplosion;
    engine::AudioClip jumpSound;
    engine::AudioClip landedSound, diedSound;
    engine::AudioClip starSound, mushroomSound, explosionPowerupSound, gravityEffect, megaJump, thunderbolt,
        blackHole;
    engine::AudioClip reviveSound;
    engine::AudioClip multiplier;
    engine::AudioClip smallBlast;  // also the skin chooser's refusal
    engine::AudioClip musicClip;

    // Sources ----------------------------------------------------------------------------------------------
    engine::AudioSource* source = nullptr;      // every effect but the jump, one-shot
    engine::AudioSource* jumpSource = nullptr;  // the jump, at a pitch that varies
    static inline engine::AudioSource* bgMusic = nullptr;  // made once per app run
    static inline AudioManager* instanceRef = nullptr;

    // Switches (true until loaded) -------------------------------------------------------------------------
    static inline bool soundEnabled = true;
    static inline bool musicEnabled = true;

    // Seconds of real time since the jump and the black-explosion sounds last played.
    float lastPlayedJumpSound = 0.0f;
    float lastBlackExplosion = 0.0f;

    // A black explosion's volume: 0.8 next to the player down to 0.05 at 40 units or more.
    static float blackExplosionVolume(float explosionDistanceFromPlayer);
    // A combo jump's pitch from the player's position: 0.975 at 5 units from the centre, 1.15 at 50 or more.
    static float jumpPitch(engine::Vec3 pos);
    // The clip a pickup of this kind plays (empty for none).
    const engine::AudioClip& clipFor(Pickup::EffectType type) const;

    // Plays a clip once at volume 1 if sound is on.
    void playSound(const engine::AudioClip& clip);
    // Pauses the music (if music is on and it plays) / plays it on from where it was paused.
    void pauseMusic();
    void resumeMusic();

    // A fresh process: no instance, no music source, switches on.
    static void resetStatics();

    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void loadClips();
    void loadSwitches();
    void subscribeHandlers();
    void playEffect(const engine::AudioClip& clip, float volume = 1.0f);

    void OnGameStarted(const GameEventType::GameStartedEvent& e);
    void OnScoreIncreased(const GameEventType::ScoreIncreasedEvent& e);
    void OnAddedCombo(const GameEventType::AddedComboEvent& e);
    void OnCompletedLoop(const GameEventType::CompletedLoopEvent& e);
    void OnPowerupCollected(const GameEventType::PowerupCollectedEvent& e);
    void OnSmallBlast(const GameEventType::SmallBlastEvent& e);
    void OnEarnedExtraLife(const GameEventType::EarnedExtraLife& e);
    void OnPlayerDied(const GameEventType::PlayerDiedEvent& e);
    void OnAudioButtonClicked(const GameEventType::AudioButtonClicked& e);
};
