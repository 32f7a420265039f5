/*
 * Drives one voice of the engine's audio system, made lazily by the first play() or valid
 * playOneShot(). Until then system_ is null: volume and pitch are just stored, and pause, resume
 * and stop do nothing.
 */
#include "engine/components/AudioSource.h"

#include "engine/core/Engine.h"

namespace engine {

AudioSystem::VoiceId AudioSource::voice() {
    if (system_ == nullptr) {
        system_ = &engine().audio();
        voice_ = system_->createVoice();
    }
    return voice_;
}

void AudioSource::setVolume(float v) {
    volume_ = v < 0.0f ? 0.0f : v;
    if (system_ != nullptr) system_->setGain(voice_, volume_);
}

void AudioSource::setPitch(float p) {
    pitch_ = p;
    if (system_ != nullptr) system_->setPitch(voice_, pitch_);
}

void AudioSource::play() {
    AudioSystem::VoiceId v = voice();
    system_->play(v, clip, volume_, pitch_, loop);
}

void AudioSource::pause() {
    if (system_ != nullptr) system_->pause(voice_);
}

void AudioSource::unPause() {
    if (system_ != nullptr) system_->resume(voice_);
}

void AudioSource::stop() {
    if (system_ != nullptr) system_->stop(voice_);
}

bool AudioSource::isPlaying() const { return system_ != nullptr && system_->isPlaying(voice_); }

void AudioSource::playOneShot(const AudioClip& oneShot, float volumeScale) {
    if (!oneShot) return;
    // Called for its side effect of setting system_; the one-shot itself is not given voice_.
    if (system_ == nullptr) voice();
    system_->playOneShot(oneShot, volume_ * volumeScale, pitch_);
}

void AudioSource::onDestroy() {
    if (system_ != nullptr) system_->destroyVoice(voice_);
    // Null again means no voice, so later setters only store their values.
    system_ = nullptr;
}

}  // namespace engine
