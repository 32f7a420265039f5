/*
 * Plays the engine's sounds through OpenAL, either on the system's default device or into memory
 * through a loopback device. A factory opens device and context and hands both to the object,
 * which releases them at the end. Rendered clips become buffers and voices become sources; callers
 * hold only integer ids, which two maps translate. An unknown voice id is ignored. OpenAL calls
 * act on the current context, so the code makes its own context current before it touches sources
 * or buffers.
 */
#include "platform/audio/OpenAlAudio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

#include "engine/log/Log.h"

namespace platform::audio {

namespace {

constexpr const char* kTag = "Audio";

// Has the variadic signature the library expects of its handler and drops the message.
void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card the system's sound library and OpenAL both print a screenful while OpenAL probes
// for a device. That is not an error for a game, which plays on silently: quiet both unless asked.
void quietenProbing() {
    // The environment variable and the error handler belong to the whole process, so later
    // openings have nothing left to do.
    static bool done = false;
    if (done) return;
    done = true;
    if (std::getenv("HOPLARK_AUDIO_VERBOSE") != nullptr) return;
    // The last 0 means do not overwrite: a log level already set in the environment stays in
    // force.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // OpenAL loads the sound library itself; the error handler is global to that library, so set it in the
    // same copy before OpenAL gets to it.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        // The library handle is never closed, so the copy holding the handler stays loaded. If the
        // symbol is absent the library keeps its own handler.
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(silentAlsaError);
    }
}

// OpenAL rejects a negative pitch, so requests are held in range: 0 plays at 0.01 and 20 at 16.
float clampPitch(float p) { return std::clamp(p, 0.01f, 16.0f); }

}  // namespace

// Takes ownership of an open device and a working context; the factories call it only once both
// exist.
OpenAlAudio::OpenAlAudio(ALCdevice* device, ALCcontext* context, bool loopback, int rate)
    : device_(device), context_(context), loopback_(loopback), rate_(rate) {
    makeCurrent();
    // Extensions are queried on the current context, so this has to follow makeCurrent().
    floatSamples_ = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
    if (const ALCchar* n = alcGetString(device_, ALC_DEVICE_SPECIFIER)) name_ = n;
    // An extension function has to be looked up at run time. The pointer stays null for an
    // ordinary device, and render() then does nothing.
    if (loopback_) renderSamples_ = alcGetProcAddress(device_, "alcRenderSamplesSOFT");
    alListenerf(AL_GAIN, 1.0f);
}

std::unique_ptr<OpenAlAudio> OpenAlAudio::openDevice(std::string* why) {
    quietenProbing();
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        if (why != nullptr) *why = "no sound device";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    // The context may exist and still fail to become current. It is destroyed before the device is
    // closed, because a device with a live context cannot be closed.
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (why != nullptr) *why = "the sound device would not start";
        if (context != nullptr) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    ALCint rate = 44100;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
    // Clips are rendered at this rate, so a reported value outside 8000 to 192000 is replaced by
    // 44100.
    if (rate < 8000 || rate > 192000) rate = 44100;
    return std::unique_ptr<OpenAlAudio>(new OpenAlAudio(device, context, false, rate));
}

std::unique_ptr<OpenAlAudio> OpenAlAudio::openLoopback(int sampleRate, std::string* why) {
    quietenProbing();
    // A null device asks about the library itself, before any device is open.
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
        if (why != nullptr) *why = "this OpenAL has no loopback device";
        return nullptr;
    }
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    ALCdevice* device = open != nullptr ? open(nullptr) : nullptr;
    if (device == nullptr) {
        if (why != nullptr) *why = "the loopback device would not open";
        return nullptr;
    }
    // Key and value pairs ended by a 0. Mono float means one float per frame, which sets the size
    // of the buffer render() needs.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, sampleRate, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (why != nullptr) *why = "the loopback device refused mono float output";
        if (context != nullptr) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    return std::unique_ptr<OpenAlAudio>(new OpenAlAudio(device, context, true, sampleRate));
}

// Sources go before buffers, since OpenAL refuses to delete a buffer still attached to a source.
// The context is released as current before it is destroyed, and the device closes last.
OpenAlAudio::~OpenAlAudio() {
    makeCurrent();
    for (auto& [id, s] : voices_) alDeleteSources(1, &s);
    if (!oneShots_.empty()) alDeleteSources(static_cast<ALsizei>(oneShots_.size()), oneShots_.data());
    for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

// The current context is shared by the process, so another instance may have set its own since the
// last call.
void OpenAlAudio::makeCurrent() const {
    if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
}

// The caller provides room for `frames` floats; a count of zero or less leaves `out` untouched.
void OpenAlAudio::render(float* out, int frames) {
    if (!loopback_ || renderSamples_ == nullptr || frames <= 0) return;
    reinterpret_cast<LPALCRENDERSAMPLESSOFT>(renderSamples_)(device_, out, frames);
}

// The length argument is unused: the clip's length follows from the samples, so 22050 samples at
// 44100 Hz give 0.5 seconds. A missing renderer or an empty result gives an empty clip.
engine::AudioClip OpenAlAudio::createClip(const std::string& name, float, const engine::ClipRenderer& render) {
    std::vector<float> samples = render ? render(rate_) : std::vector<float>{};
    if (samples.empty()) return {};
    makeCurrent();
    // Clears any older error, so that the check after the upload reports this clip alone.
    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    const auto count = static_cast<ALsizei>(samples.size());
    if (floatSamples_) {
        alBufferData(b, AL_FORMAT_MONO_FLOAT32, samples.data(), count * static_cast<ALsizei>(sizeof(float)), rate_);
    } else {
        std::vector<ALshort> pcm(samples.size());
        // Clamping comes first because 1.5 * 32767 would not fit in 16 bits; 0.5 becomes 16383.
        for (std::size_t i = 0; i < samples.size(); ++i)
            pcm[i] = static_cast<ALshort>(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
        alBufferData(b, AL_FORMAT_MONO16, pcm.data(), count * static_cast<ALsizei>(sizeof(ALshort)), rate_);
    }
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b);
        engine::log::warn(kTag, "Could not load the sound \"{}\"; it stays silent", name);
        return {};
    }
    // Ids count up from 1 and are not reused. The buffer lives until the destructor.
    buffers_[++lastClip_] = b;
    return {lastClip_, name, static_cast<float>(samples.size()) / static_cast<float>(rate_)};
}

unsigned OpenAlAudio::newSource() {
    makeCurrent();
    ALuint s = 0;
    alGenSources(1, &s);
    // Sounds play as they are: at the listener, never fading with distance, and louder than the
    // clip when asked (volume 2).
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    // The default maximum gain is 1, which would cut louder requests; here 2 plays as 2 and 5 is
    // held at 4.
    alSourcef(s, AL_MAX_GAIN, 4.0f);
    return s;
}

unsigned OpenAlAudio::source(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0 : it->second;
}

// The 0 for an unknown clip is also OpenAL's name for no buffer, so play() can pass it on to
// detach the old one.
unsigned OpenAlAudio::buffer(const engine::AudioClip& clip) const {
    auto it = buffers_.find(clip.id);
    return it == buffers_.end() ? 0 : it->second;
}

engine::AudioSystem::VoiceId OpenAlAudio::createVoice() {
    voices_[++lastVoice_] = newSource();
    return lastVoice_;
}

void OpenAlAudio::destroyVoice(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    makeCurrent();
    alSourceStop(it->second);
    alDeleteSources(1, &it->second);
    voices_.erase(it);
}

void OpenAlAudio::play(VoiceId voice, const engine::AudioClip& clip, float gain, float pitch, bool loop) {
    ALuint s = source(voice), b = buffer(clip);
    if (s == 0) return;
    makeCurrent();
    // OpenAL does not allow the buffer of a playing or paused source to be changed, so the source
    // is stopped first.
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
    // By now the old clip is stopped and detached, so playing an empty clip silences the voice.
    if (b == 0) return;
    alSourcef(s, AL_GAIN, gain);
    alSourcef(s, AL_PITCH, clampPitch(pitch));
    alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(s);
}

void OpenAlAudio::pause(VoiceId voice) {
    if (ALuint s = source(voice)) {
        makeCurrent();
        alSourcePause(s);
    }
}

void OpenAlAudio::resume(VoiceId voice) {
    ALuint s = source(voice);
    if (s == 0) return;
    makeCurrent();
    ALint state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    // Only a paused source continues from its position; alSourcePlay would restart one that is
    // already playing and start one that was stopped.
    if (state == AL_PAUSED) alSourcePlay(s);
}

void OpenAlAudio::stop(VoiceId voice) {
    if (ALuint s = source(voice)) {
        makeCurrent();
        alSourceStop(s);
        alSourceRewind(s);
    }
}

// A paused voice counts as not playing.
bool OpenAlAudio::isPlaying(VoiceId voice) const {
    ALuint s = source(voice);
    if (s == 0) return false;
    makeCurrent();
    ALint state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void OpenAlAudio::setGain(VoiceId voice, float gain) {
    if (ALuint s = source(voice)) {
        makeCurrent();
        alSourcef(s, AL_GAIN, gain);
    }
}

void OpenAlAudio::setPitch(VoiceId voice, float pitch) {
    if (ALuint s = source(voice)) {
        makeCurrent();
        alSourcef(s, AL_PITCH, clampPitch(pitch));
    }
}

// Nobody holds a handle to a one-shot, so its source is simply reused once it is no longer
// playing. An unknown clip returns early and takes no source.
void OpenAlAudio::playOneShot(const engine::AudioClip& clip, float gain, float pitch) {
    ALuint b = buffer(clip);
    if (b == 0) return;
    makeCurrent();
    ALuint chosen = 0;
    for (ALuint s : oneShots_) {
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            chosen = s;
            break;
        }
    }
    // The pool grows only when every source in it is busy, up to kOneShotVoices.
    if (chosen == 0 && oneShots_.size() < kOneShotVoices) {
        chosen = newSource();
        oneShots_.push_back(chosen);
    }
    if (chosen == 0) {  // all busy: the oldest gives way
        chosen = oneShots_[nextOneShot_];
        nextOneShot_ = (nextOneShot_ + 1) % oneShots_.size();
    }
    alSourceStop(chosen);
    alSourcei(chosen, AL_BUFFER, static_cast<ALint>(b));
    alSourcef(chosen, AL_GAIN, gain);
    alSourcef(chosen, AL_PITCH, clampPitch(pitch));
    alSourcei(chosen, AL_LOOPING, AL_FALSE);
    alSourcePlay(chosen);
}

}  // namespace platform::audio
