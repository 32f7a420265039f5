/*
 * Turns game events into sound. Clips are rendered once in awake, before onEnable hands the music
 * clip to its looping source. From then on most handlers end in playEffect, which drops the sound
 * while the sound switch is off, and the combo jump goes through its own source so that its pitch
 * stays separate. Two timers, advanced in update, limit how often jumps and black explosions are
 * heard. The switches, the instance pointer and the music source are static, so methods that could
 * run on a short-lived copy compare against instanceRef first.
 */
#include "game/services/AudioManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneSurvivor.h"
#include "engine/log/Log.h"
#include "game/core/ExtensionMethods.h"
#include "game/services/audio/GameSounds.h"

using namespace GameEventType;

namespace {

// The callback keeps a reference to the design, not a copy, so the design must live as long as the
// clip may still be rendered. A temporary passed here would dangle.
engine::AudioClip makeClip(engine::AudioSystem& audio, const engine::synth::Sound& sound) {
    return audio.createClip(sound.name, sound.length(),
                            [&sound](int rate) { return engine::synth::render(sound, rate); });
}

}  // namespace

// Clipping comes first, so distances outside 1 to 40 get the end values: 0.5 counts as 1 and gives
// 0.8, 100 counts as 40 and gives 0.05.
float AudioManager::blackExplosionVolume(float explosionDistanceFromPlayer) {
    const float d = ExtensionMethods::clip(explosionDistanceFromPlayer, 1.0f, 40.0f);
    return ExtensionMethods::convertToRange(d, 1.0f, 40.0f, 0.8f, 0.05f);
}

// The distance is capped at 50 so that the pitch stops rising at 1.15 however far out the player
// is.
float AudioManager::jumpPitch(engine::Vec3 pos) {
    const float m = std::min(pos.length(), 50.0f);
    return ExtensionMethods::convertToRange(m, 5.0f, 50.0f, 0.975f, 1.15f);
}

// Only forgets the pointers and destroys nothing. A null bgMusic is what makes the next onEnable
// build a music source.
void AudioManager::resetStatics() {
    instanceRef = nullptr;
    bgMusic = nullptr;
    soundEnabled = musicEnabled = true;
}

void AudioManager::awake() {
    // A copy stops here with its own clips still empty. The handlers are added for the survivor,
    // not for the copy, so they keep working once the copy is gone.
    if (AudioManager* survivor = engine::keepFirstAcrossLoads(instanceRef, *this)) {
        survivor->subscribeHandlers();  // this scene's bus
        return;
    }
    loadClips();
    subscribeHandlers();
}

void AudioManager::loadClips() {
    engine::AudioSystem& audio = engine().audio();
    blackExplosion = makeClip(audio, GameSounds::effect("BlackExplosion"));
    jumpSound = makeClip(audio, GameSounds::effect("Jump"));
    landedSound = makeClip(audio, GameSounds::effect("Landed"));
    diedSound = makeClip(audio, GameSounds::effect("Died"));
    starSound = makeClip(audio, GameSounds::effect("Star"));
    mushroomSound = makeClip(audio, GameSounds::effect("Mushroom"));
    explosionPowerupSound = makeClip(audio, GameSounds::effect("ExplosionPowerup"));
    gravityEffect = makeClip(audio, GameSounds::effect("Magnet"));
    megaJump = makeClip(audio, GameSounds::effect("MegaJump"));
    thunderbolt = makeClip(audio, GameSounds::effect("Thunderbolt"));
    blackHole = makeClip(audio, GameSounds::effect("BlackHole"));
    reviveSound = makeClip(audio, GameSounds::effect("Revive"));
    multiplier = makeClip(audio, GameSounds::effect("Multiplier"));
    smallBlast = makeClip(audio, GameSounds::effect("SmallBlast"));
    // Held by reference in the callback below, like the designs in makeClip.
    const engine::synth::Song& song = GameSounds::music();
    musicClip = audio.createClip(song.name, song.length(),
                                 [&song](int rate) { return engine::synth::render(song, rate); });
}

// The lambdas capture a bare this, so each subscription also carries the component's weak life
// token. Runs once per scene, since each scene brings its own bus.
void AudioManager::subscribeHandlers() {
    auto life = weakLife();
    engine::EventBus& b = bus();
    b.subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, life);
    b.subscribe<ScoreIncreasedEvent>([this](const auto& e) { OnScoreIncreased(e); }, life);
    b.subscribe<AddedComboEvent>([this](const auto& e) { OnAddedCombo(e); }, life);
    b.subscribe<CompletedLoopEvent>([this](const auto& e) { OnCompletedLoop(e); }, life);
    b.subscribe<PowerupCollectedEvent>([this](const auto& e) { OnPowerupCollected(e); }, life);
    b.subscribe<SmallBlastEvent>([this](const auto& e) { OnSmallBlast(e); }, life);
    b.subscribe<EarnedExtraLife>([this](const auto& e) { OnEarnedExtraLife(e); }, life);
    b.subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, life);
    b.subscribe<AudioButtonClicked>([this](const auto& e) { OnAudioButtonClicked(e); }, life);
}

void AudioManager::loadSwitches() {
    soundEnabled = PrefsExt::GetBool(engine().prefs(), "sound", true);
    musicEnabled = PrefsExt::GetBool(engine().prefs(), "music", true);
}

void AudioManager::onEnable() {
    if (instanceRef != this) return;  // a copy about to go
    // Being enabled again must not add a second pair of sources. The jump has its own because
    // setPitch acts on the whole source and would otherwise bend the other effects too.
    if (source == nullptr) {
        source = &gameObject().addComponent<engine::AudioSource>();
        jumpSource = &gameObject().addComponent<engine::AudioSource>();
    }
    // Has to come before the music block, which decides by musicEnabled whether to start playing.
    loadSwitches();
    if (bgMusic == nullptr) {
        bgMusic = &gameObject().addComponent<engine::AudioSource>();
        bgMusic->clip = musicClip;
        bgMusic->loop = true;
        // The source is made even with music off, so that OnAudioButtonClicked or OnGameStarted
        // can start it later.
        if (musicEnabled) bgMusic->play();
    }
}

void AudioManager::start() {
    if (instanceRef == this) loadSwitches();
}

// Unscaled time keeps the gaps between sounds the same in real seconds when the game's time scale
// changes. Both counters start at 0, so neither sound can play in the first moments after
// creation.
void AudioManager::update() {
    const float dt = time().unscaledDeltaTime;
    lastPlayedJumpSound += dt;
    lastBlackExplosion += dt;
}

void AudioManager::onDestroy() {
    // A copy being removed must leave the survivor's static pointers alone. The music source sits
    // on the survivor's own object, so its pointer is dropped together with the instance.
    if (instanceRef != this) return;
    instanceRef = nullptr;
    bgMusic = nullptr;
}

void AudioManager::playEffect(const engine::AudioClip& clip, float volume) {
    // The source is null until the first onEnable.
    if (!soundEnabled || source == nullptr) return;
    source->playOneShot(clip, volume);
}

void AudioManager::playSound(const engine::AudioClip& clip) { playEffect(clip); }

void AudioManager::pauseMusic() {
    if (!musicEnabled || bgMusic == nullptr || !bgMusic->isPlaying()) return;
    bgMusic->pause();
    engine::log::info("AudioManager - pauseMusic", "The background music is paused ");
}

void AudioManager::resumeMusic() {
    if (!musicEnabled || bgMusic == nullptr || bgMusic->isPlaying()) return;
    bgMusic->unPause();
    engine::log::info("AudioManager - resumeMusic", "The background music is resumed ");
}

const engine::AudioClip& AudioManager::clipFor(Pickup::EffectType type) const {
    // The result is a reference, so the no-clip case needs an object that outlives the call.
    // Callers test the clip itself for emptiness.
    static const engine::AudioClip none;
    switch (type) {
    case Pickup::EffectType::Magnet: return gravityEffect;
    case Pickup::EffectType::Mushroom: return mushroomSound;
    case Pickup::EffectType::MegaJump: return megaJump;
    case Pickup::EffectType::Thunderbolt: return thunderbolt;
    case Pickup::EffectType::Star: return starSound;
    case Pickup::EffectType::Explosion: return explosionPowerupSound;
    case Pickup::EffectType::BlackHole: return blackHole;
    default: return none;
    }
}

// Event handlers ---------------------------------------------------------------------------------------------

void AudioManager::OnGameStarted(const GameStartedEvent&) {
    // The sound switch does not matter here: the music has its own.
    if (musicEnabled && bgMusic != nullptr && !bgMusic->isPlaying()) bgMusic->play();
}

void AudioManager::OnScoreIncreased(const ScoreIncreasedEvent& e) {
    // The timer is reset only when a sound plays, so skipped explosions do not prolong the
    // silence. With explosions at 0, 0.1 and 0.25 seconds, the first and third are heard.
    if (!e.blackExplosion || !soundEnabled || lastBlackExplosion <= 0.2f) return;
    playEffect(blackExplosion, blackExplosionVolume(e.explosionDistanceFromPlayer));
    lastBlackExplosion = 0.0f;
}

void AudioManager::OnAddedCombo(const AddedComboEvent& e) {
    // Works like the explosion limit, with 0.15 seconds. This path bypasses playEffect and so
    // checks the sound switch itself.
    if (!soundEnabled || jumpSource == nullptr || lastPlayedJumpSound <= 0.15f) return;
    jumpSource->setPitch(jumpPitch(e.pos));
    jumpSource->playOneShot(jumpSound, 1.0f);
    lastPlayedJumpSound = 0.0f;
}

void AudioManager::OnCompletedLoop(const CompletedLoopEvent&) { playEffect(multiplier, 2.0f); }

void AudioManager::OnPowerupCollected(const PowerupCollectedEvent& e) {
    const engine::AudioClip& clip = clipFor(e.type);
    if (clip) playEffect(clip);
}

void AudioManager::OnSmallBlast(const SmallBlastEvent&) { playEffect(smallBlast); }

void AudioManager::OnEarnedExtraLife(const EarnedExtraLife&) { playEffect(reviveSound); }

void AudioManager::OnPlayerDied(const PlayerDiedEvent& e) {
    // A declined second chance: the first death event already played these.
    if (e.choseSkull) return;
    playEffect(landedSound);
    playEffect(diedSound);
}

void AudioManager::OnAudioButtonClicked(const AudioButtonClicked& e) {
    // Compares the old switch with the new one, so it must run before the assignments below. If
    // only the sound switch changed, neither branch runs and the music plays on undisturbed.
    if (bgMusic != nullptr) {
        if (!musicEnabled && e.musicEnabled) bgMusic->play();
        else if (musicEnabled && !e.musicEnabled) bgMusic->stop();
    }
    soundEnabled = e.soundEnabled;
    musicEnabled = e.musicEnabled;
    PrefsExt::SetBool(engine().prefs(), "sound", soundEnabled);
    PrefsExt::SetBool(engine().prefs(), "music", musicEnabled);
}
