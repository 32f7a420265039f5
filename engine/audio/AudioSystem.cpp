/*
 * Keeps the bookkeeping of voices without producing sound. Voices live in a map by id, and calls
 * on an id that is not there do nothing. A voice is playing, paused or neither: play sets the
 * state afresh, pause and resume move between the first two, and stop clears both.
 */
#include "engine/audio/AudioSystem.h"

namespace engine {

AudioClip SilentAudioSystem::createClip(const std::string& name, float lengthSeconds, const ClipRenderer&) {
    // Counting up before use makes the first id 1, so 0 stays free for the empty clip. The
    // renderer is not called.
    return {++lastClip_, name, lengthSeconds};
}

AudioSystem::VoiceId SilentAudioSystem::createVoice() {
    voices_[++lastVoice_] = {};
    return lastVoice_;
}

const SilentAudioSystem::Voice* SilentAudioSystem::voice(VoiceId id) const {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
}

void SilentAudioSystem::play(VoiceId id, const AudioClip& clip, float gain, float pitch, bool loop) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    // Fields in order: clip, gain, pitch, loop, playing, paused. Only a looping, non-empty clip
    // counts as playing; whatever the voice held before is replaced.
    it->second = {clip, gain, pitch, loop, loop && clip, false};
}

void SilentAudioSystem::pause(VoiceId id) {
    auto it = voices_.find(id);
    // A voice that is not playing is not marked paused, so a later resume cannot start it.
    if (it == voices_.end() || !it->second.playing) return;
    it->second.playing = false;
    it->second.paused = true;
}

void SilentAudioSystem::resume(VoiceId id) {
    auto it = voices_.find(id);
    if (it == voices_.end() || !it->second.paused) return;
    it->second.playing = true;
    it->second.paused = false;
}

void SilentAudioSystem::stop(VoiceId id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    it->second.playing = false;
    // Clearing paused makes a resume after stop do nothing.
    it->second.paused = false;
}

bool SilentAudioSystem::isPlaying(VoiceId id) const {
    const Voice* v = voice(id);
    return v != nullptr && v->playing;
}

void SilentAudioSystem::setGain(VoiceId id, float gain) {
    auto it = voices_.find(id);
    if (it != voices_.end()) it->second.gain = gain;
}

void SilentAudioSystem::setPitch(VoiceId id, float pitch) {
    auto it = voices_.find(id);
    if (it != voices_.end()) it->second.pitch = pitch;
}

}  // namespace engine
