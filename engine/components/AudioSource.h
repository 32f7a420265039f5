#pragma once

// An object's player of sounds on the engine's audio system: one clip at a time on its own voice (music,
// a looping hum), and one-shots that overlap at the source's volume and pitch.

#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    AudioClip clip;
    bool loop = false;

    float volume() const { return volume_; }
    void setVolume(float v);
    float pitch() const { return pitch_; }
    void setPitch(float p);

    // Plays `clip` from its start (anything this source played before stops).
    void play();
    void pause();
    // Continues a paused clip where it stopped.
    void unPause();
    // Stops; the next play() starts at the beginning.
    void stop();
    bool isPlaying() const;
    // Plays another clip once, over this source's own clip, at volume × volumeScale and the current pitch.
    void playOneShot(const AudioClip& oneShot, float volumeScale = 1.0f);

    void onDestroy() override;

private:
    AudioSystem::VoiceId voice();
    AudioSystem* system_ = nullptr;
    AudioSystem::VoiceId voice_ = 0;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
};

}  // namespace engine
