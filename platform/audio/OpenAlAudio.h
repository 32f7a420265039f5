#pragma once

// The desktop's audio output: OpenAL Soft, which mixes on its own thread and gives every voice its own
// gain and pitch. Clips are uploaded once as buffers; voices are sources; one-shots take a source from a
// small pool (the one that started longest ago when all are busy).
//
// With no sound device (servers, CI, a machine without a card) openDevice() says why and returns nothing,
// quietly: the game then plays on the engine's silent stand-in. openLoopback() mixes into memory on
// request instead of to a device, at a chosen rate, so a test can listen to exactly what a run plays.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace platform::audio {

class OpenAlAudio : public engine::AudioSystem {
public:
    // The system's default output; nullptr (and the reason in *why) when there is none.
    static std::unique_ptr<OpenAlAudio> openDevice(std::string* why = nullptr);
    // A device that mixes only when render() asks: mono, 32-bit float, no output limiter.
    static std::unique_ptr<OpenAlAudio> openLoopback(int sampleRate, std::string* why = nullptr);
    ~OpenAlAudio() override;
    OpenAlAudio(const OpenAlAudio&) = delete;
    OpenAlAudio& operator=(const OpenAlAudio&) = delete;

    // The device's name as OpenAL reports it.
    const std::string& deviceName() const { return name_; }
    // Loopback devices: mixes the next `frames` samples into `out`.
    void render(float* out, int frames);

    bool audible() const override { return true; }
    int sampleRate() const override { return rate_; }
    engine::AudioClip createClip(const std::string& name, float lengthSeconds,
                                 const engine::ClipRenderer& render) override;
    VoiceId createVoice() override;
    void destroyVoice(VoiceId voice) override;
    void play(VoiceId voice, const engine::AudioClip& clip, float gain, float pitch, bool loop) override;
    void pause(VoiceId voice) override;
    void resume(VoiceId voice) override;
    void stop(VoiceId voice) override;
    bool isPlaying(VoiceId voice) const override;
    void setGain(VoiceId voice, float gain) override;
    void setPitch(VoiceId voice, float pitch) override;
    void playOneShot(const engine::AudioClip& clip, float gain, float pitch) override;

    static constexpr int kOneShotVoices = 24;

private:
    OpenAlAudio(ALCdevice_struct* device, ALCcontext_struct* context, bool loopback, int rate);
    unsigned source(VoiceId voice) const;
    unsigned buffer(const engine::AudioClip& clip) const;
    unsigned newSource();
    void makeCurrent() const;

    ALCdevice_struct* device_;
    ALCcontext_struct* context_;
    bool loopback_;
    int rate_;
    bool floatSamples_ = false;
    std::string name_;
    std::map<int, unsigned> buffers_;       // clip id -> buffer
    std::map<VoiceId, unsigned> voices_;    // voice -> source
    std::vector<unsigned> oneShots_;
    std::size_t nextOneShot_ = 0;
    int lastClip_ = 0;
    VoiceId lastVoice_ = 0;
    void* renderSamples_ = nullptr;  // alcRenderSamplesSOFT
};

}  // namespace platform::audio
