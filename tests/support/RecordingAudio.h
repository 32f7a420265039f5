#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"

// The silent audio system with a memory: every one-shot played and every start of a voice, by clip name.
class RecordingAudio : public engine::SilentAudioSystem {
public:
    struct Shot {
        std::string clip;
        float gain;
        float pitch;
    };
    std::vector<Shot> shots;
    std::vector<std::string> starts;  // play() calls (each starts its clip from the beginning)
    std::vector<std::string> resumes;

    void playOneShot(const engine::AudioClip& clip, float gain, float pitch) override {
        shots.push_back({clip.name, gain, pitch});
    }
    void play(VoiceId voice, const engine::AudioClip& clip, float gain, float pitch, bool loop) override {
        starts.push_back(clip.name);
        SilentAudioSystem::play(voice, clip, gain, pitch, loop);
    }
    void resume(VoiceId voice) override {
        if (const Voice* v = this->voice(voice)) resumes.push_back(v->clip.name);
        SilentAudioSystem::resume(voice);
    }
    // Whether a voice plays the clip of that name now.
    bool playing(const std::string& clip) const {
        for (const auto& [id, v] : voices_)
            if (v.playing && v.clip.name == clip) return true;
        return false;
    }
    std::vector<std::string> clipsShot() const {
        std::vector<std::string> out;
        for (const Shot& s : shots) out.push_back(s.clip);
        return out;
    }
};
