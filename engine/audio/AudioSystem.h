#pragma once

// The audio output as the engine and the game see it: clips loaded once, voices that play one clip at a
// time with their own gain and pitch, and fire-and-forget one-shots that overlap. An implementation mixes
// on its own thread; every call here comes from the game thread and returns at once.
//
// A system without an output (no sound device, the simulator, tests) never asks for a clip's samples, so a
// silent game pays nothing for sounds it cannot play.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

// A sound loaded into an audio system. A small handle: copy it freely; id 0 is "no clip".
struct AudioClip {
    int id = 0;
    std::string name;
    float length = 0.0f;  // seconds at pitch 1
    explicit operator bool() const { return id != 0; }
};

// Makes a clip's samples (mono, in [-1, 1]) at the rate given.
using ClipRenderer = std::function<std::vector<float>(int sampleRate)>;

class AudioSystem {
public:
    using VoiceId = int;
    virtual ~AudioSystem() = default;

    // Whether anything is heard (false: a silent stand-in).
    virtual bool audible() const = 0;
    // The rate clips are made at.
    virtual int sampleRate() const = 0;

    // Loads a clip of about `lengthSeconds`; `render` runs only on an audible system. A clip that cannot
    // be loaded comes back empty (id 0) and plays as silence.
    virtual AudioClip createClip(const std::string& name, float lengthSeconds, const ClipRenderer& render) = 0;

    // Voices: one clip at a time, from its start.
    virtual VoiceId createVoice() = 0;
    virtual void destroyVoice(VoiceId voice) = 0;
    virtual void play(VoiceId voice, const AudioClip& clip, float gain, float pitch, bool loop) = 0;
    virtual void pause(VoiceId voice) = 0;
    virtual void resume(VoiceId voice) = 0;  // from where it was paused
    virtual void stop(VoiceId voice) = 0;    // the next play starts at the clip's beginning
    virtual bool isPlaying(VoiceId voice) const = 0;
    virtual void setGain(VoiceId voice, float gain) = 0;
    virtual void setPitch(VoiceId voice, float pitch) = 0;

    // Plays a clip once on a voice of its own, over whatever else plays.
    virtual void playOneShot(const AudioClip& clip, float gain, float pitch) = 0;
};

// The silent stand-in: keeps clip names and voice states (so the game's logic runs the same), plays
// nothing. A clip plays for no time, so a voice that is not looping stops at once.
class SilentAudioSystem : public AudioSystem {
public:
    bool audible() const override { return false; }
    int sampleRate() const override { return 44100; }
    AudioClip createClip(const std::string& name, float lengthSeconds, const ClipRenderer& render) override;
    VoiceId createVoice() override;
    void destroyVoice(VoiceId voice) override { voices_.erase(voice); }
    void play(VoiceId voice, const AudioClip& clip, float gain, float pitch, bool loop) override;
    void pause(VoiceId voice) override;
    void resume(VoiceId voice) override;
    void stop(VoiceId voice) override;
    bool isPlaying(VoiceId voice) const override;
    void setGain(VoiceId voice, float gain) override;
    void setPitch(VoiceId voice, float pitch) override;
    void playOneShot(const AudioClip&, float, float) override {}

protected:
    struct Voice {
        AudioClip clip;
        float gain = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        bool playing = false;
        bool paused = false;
    };
    const Voice* voice(VoiceId id) const;
    std::map<VoiceId, Voice> voices_;

private:
    int lastClip_ = 0;
    VoiceId lastVoice_ = 0;
};

}  // namespace engine
