#pragma once

// A small synthesiser for the game's sounds and music: oscillators with pitch glides, vibrato, one-pole
// filters and attack-decay-sustain-release envelopes, mixed and then held under a ceiling by a look-ahead
// peak limiter. Everything it plays is described as data (Sound, Song); nothing is recorded.
//
// Clicks are kept out by construction: every layer starts and ends at zero through its envelope, the
// limiter's gain moves smoothly (it falls over the look-ahead window before a peak), and a song is mixed
// round a circle so that notes running past its end sound at its start: the loop has no seam.

#include <cstdint>
#include <string>
#include <vector>

namespace engine::synth {

enum class Wave : std::uint8_t { Sine, Triangle, Square, Saw, Noise };

// Levels over time, in seconds: a linear attack to 1, a curved decay to `sustain`, `hold` seconds there,
// then a curved release to 0.
struct Envelope {
    float attack = 0.002f;
    float decay = 0.05f;
    float sustain = 0.6f;
    float hold = 0.05f;
    float release = 0.08f;

    float length() const { return attack + decay + hold + release; }
    float at(float t) const {
        if (t < 0.0f) return 0.0f;
        if (t < attack) return t / attack;
        t -= attack;
        if (t < decay) return sustain + (1.0f - sustain) * curved(1.0f - t / decay);
        t -= decay;
        if (t < hold) return sustain;
        t -= hold;
        if (t < release) return sustain * curved(1.0f - t / release);
        return 0.0f;
    }
    // Steeper near the start of a fall: 1 -> 0 as u goes 1 -> 0.
    static float curved(float u) { return u * u; }
};

// One oscillator of a sound.
struct Layer {
    Wave wave = Wave::Sine;
    float frequency = 440.0f;   // Hz at the start (noise: how often a new random value is drawn)
    float sweepTo = 1.0f;       // frequency ratio reached after sweepTime (an exponential glide)
    float sweepTime = 0.0f;     // seconds; 0 = steady
    float vibratoRate = 0.0f;   // Hz
    float vibratoDepth = 0.0f;  // semitones
    float duty = 0.5f;          // share of the period a square wave is high
    float gain = 1.0f;
    float delay = 0.0f;         // seconds of silence before the layer starts
    float lowpass = 0.0f;       // cut-off in Hz (one pole); 0 = open
    float highpass = 0.0f;      // cut-off in Hz (one pole); 0 = open
    std::uint32_t seed = 1;     // noise
    Envelope envelope;

    float end() const { return delay + envelope.length(); }
};

// A sound effect: layers mixed, driven into the limiter, scaled so that its loudest sample is `peak`.
struct Sound {
    std::string name;
    std::vector<Layer> layers;
    float peak = 0.5f;
    float drive = 1.4f;  // how far past the ceiling the mix's peak is pushed (1: it just touches)

    float length() const;
};

// Adds one layer, scaled by `gain`, into `out` from sample `offset`; with `wrap` it runs on round the
// buffer's end to its start.
void renderLayer(const Layer& layer, int sampleRate, float gain, std::vector<float>& out, std::size_t offset,
                 bool wrap);

std::vector<float> render(const Sound& sound, int sampleRate);

// Holds every sample at or under `ceiling`: the gain falls over `lookahead` seconds before a peak and
// recovers with a `release` time constant. `circular`: the samples are one turn of a loop.
void limit(std::vector<float>& samples, int sampleRate, float ceiling, float lookahead, float release,
           bool circular);

// Music ------------------------------------------------------------------------------------------------

float midiToHz(float key);

struct Note {
    float beat;    // from the pattern's start
    float beats;   // how long it is held
    int key;       // MIDI note number (69 = A 440 Hz)
    float velocity = 1.0f;
};

struct Pattern {
    std::vector<Note> notes;
};

// How one part sounds. Layer frequencies are ratios to the note's pitch (1 = the note itself), or Hz as
// written when `fixedPitch` (drums). A note's length sets each layer's hold time.
struct Instrument {
    std::string name;
    std::vector<Layer> layers;
    bool fixedPitch = false;
};

// One part of the song: patterns one after another, each `patternBeats` long (-1: rests), each moved by
// the matching number of semitones in `transpose` (missing: 0).
struct Track {
    int instrument = 0;
    float gain = 1.0f;
    int patternBeats = 16;
    std::vector<int> patterns;
    std::vector<int> transpose;
};

struct Song {
    std::string name;
    float bpm = 120.0f;
    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
    std::vector<Track> tracks;
    float peak = 0.4f;
    float drive = 1.25f;

    float lengthBeats() const;
    float length() const { return lengthBeats() * 60.0f / bpm; }
};

// One turn of the song's loop: exactly length() seconds; a note held past the end sounds at the start.
std::vector<float> render(const Song& song, int sampleRate);

}  // namespace engine::synth
