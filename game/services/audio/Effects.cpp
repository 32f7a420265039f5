// The sound effects. Each is short and starts at once (a few milliseconds of attack) so that it lands
// with what the player sees; each event has its own character: a dark boom for a black obstacle, a bright
// rising blip for a jump, a falling wail for a death, a glittering arpeggio for the star.

#include "game/services/audio/GameSounds.h"

using engine::synth::Envelope;
using engine::synth::Layer;
using engine::synth::Sound;
using engine::synth::Wave;

namespace {

// Fields not set here keep the Layer defaults. The shaping helpers below take a Layer by value and
// return the changed copy, so calls nest, and since they write different fields the order of
// nesting does not matter.
Layer tone(Wave wave, float hz, Envelope env, float gain = 1.0f) {
    Layer l;
    l.wave = wave;
    l.frequency = hz;
    l.envelope = env;
    l.gain = gain;
    return l;
}

// The target is a factor of the layer's own frequency, not a pitch in hertz: 330 Hz with 2.2 heads
// for 726 Hz, and a factor below 1 falls.
Layer glide(Layer l, float to, float seconds) {
    l.sweepTo = to;
    l.sweepTime = seconds;
    return l;
}

// Both cutoffs are written on each call, so a second call replaces the first pair instead of
// adding to it, and leaving out the highpass sets it to 0.
Layer filtered(Layer l, float lowpass, float highpass = 0.0f) {
    l.lowpass = lowpass;
    l.highpass = highpass;
    return l;
}

// Sets the start in seconds; it does not add to a delay the layer already has.
Layer later(Layer l, float delay) {
    l.delay = delay;
    return l;
}

Layer wobble(Layer l, float rate, float semitones) {
    l.vibratoRate = rate;
    l.vibratoDepth = semitones;
    return l;
}

// The seed is a required argument, and the noise layers below each pass a different one; keep a
// new one distinct too.
Layer noise(float hz, Envelope env, float gain, std::uint32_t seed) {
    Layer l = tone(Wave::Noise, hz, env, gain);
    l.seed = seed;
    return l;
}

// The name is the key that effect() compares, so it must be unique: of two equal names the later
// design would never be found.
Sound named(const char* name) {
    Sound s;
    s.name = name;
    return s;
}

// Notes of an arpeggio, one layer each, `step` seconds apart.
void arpeggio(Sound& s, Wave wave, std::initializer_list<float> hz, float step, Envelope env, float gain) {
    // The delay restarts at zero on each call while the layers are appended, so a second call on
    // the same sound plays along with the first. With a step of 0.05 four notes start at 0, 0.05,
    // 0.10 and 0.15 s.
    float delay = 0.0f;
    for (float f : hz) {
        s.layers.push_back(later(tone(wave, f, env, gain), delay));
        delay += step;
    }
}

// A sound is copied into the list by push_back, so it has to be complete by then; later changes to
// the local would be lost.
std::vector<Sound> designs() {
    std::vector<Sound> all;

    Sound black = named("BlackExplosion");
    black.layers = {
        filtered(noise(9000.0f, {0.002f, 0.12f, 0.3f, 0.08f, 0.25f}, 1.0f, 11), 2200.0f),
        glide(tone(Wave::Sine, 110.0f, {0.002f, 0.1f, 0.6f, 0.1f, 0.25f}, 0.9f), 0.35f, 0.35f),
    };
    all.push_back(black);

    Sound jump = named("Jump");
    Layer blip = filtered(glide(tone(Wave::Square, 330.0f, {0.002f, 0.03f, 0.7f, 0.04f, 0.05f}), 2.2f, 0.09f), 5000.0f);
    // No helper sets the duty, so the layer gets a variable of its own and is finished before it
    // is copied into the jump.
    blip.duty = 0.25f;
    jump.layers = {blip, glide(tone(Wave::Sine, 660.0f, {0.002f, 0.03f, 0.7f, 0.04f, 0.05f}, 0.5f), 2.0f, 0.09f)};
    all.push_back(jump);

    Sound landed = named("Landed");
    landed.layers = {
        glide(tone(Wave::Sine, 160.0f, {0.001f, 0.05f, 0.5f, 0.03f, 0.15f}), 0.3f, 0.2f),
        filtered(noise(4000.0f, {0.001f, 0.03f, 0.2f, 0.0f, 0.06f}, 0.6f, 23), 900.0f),
    };
    all.push_back(landed);

    Sound died = named("Died");
    // The square starts an octave under the saw and shares its glide and vibrato, so the two stay
    // an octave apart while falling two octaves: 523 Hz ends near 131 Hz.
    died.layers = {
        filtered(wobble(glide(tone(Wave::Saw, 523.0f, {0.005f, 0.1f, 0.8f, 0.45f, 0.2f}), 0.25f, 0.7f), 9.0f, 0.6f),
                 2500.0f),
        wobble(glide(tone(Wave::Square, 261.5f, {0.005f, 0.1f, 0.8f, 0.45f, 0.2f}, 0.4f), 0.25f, 0.7f), 9.0f, 0.6f),
    };
    all.push_back(died);

    Sound star = named("Star");
    arpeggio(star, Wave::Triangle, {1046.5f, 1318.5f, 1568.0f, 2093.0f}, 0.05f, {0.002f, 0.06f, 0.35f, 0.02f, 0.12f},
             1.0f);
    // The same four notes an octave higher, with the same step, so each quiet sine starts together
    // with its triangle.
    arpeggio(star, Wave::Sine, {2093.0f, 2637.0f, 3136.0f, 4186.0f}, 0.05f, {0.002f, 0.04f, 0.2f, 0.02f, 0.1f}, 0.3f);
    all.push_back(star);

    Sound mushroom = named("Mushroom");
    arpeggio(mushroom, Wave::Square, {392.0f, 523.3f, 659.3f, 784.0f, 1046.5f}, 0.06f,
             {0.002f, 0.03f, 0.6f, 0.02f, 0.04f}, 1.0f);
    // arpeggio() has no filter argument, so the cutoff is set on the finished layers. This has to
    // follow the arpeggio call, since before it there are no layers to change.
    for (Layer& l : mushroom.layers) l.lowpass = 3500.0f;
    all.push_back(mushroom);

    Sound boom = named("ExplosionPowerup");
    boom.layers = {
        filtered(noise(12000.0f, {0.001f, 0.2f, 0.2f, 0.1f, 0.3f}, 1.0f, 37), 6000.0f, 300.0f),
        glide(tone(Wave::Sine, 200.0f, {0.002f, 0.1f, 0.7f, 0.15f, 0.3f}, 0.9f), 0.25f, 0.5f),
        filtered(glide(tone(Wave::Saw, 880.0f, {0.001f, 0.05f, 0.3f, 0.05f, 0.1f}, 0.3f), 0.5f, 0.2f), 3000.0f),
    };
    all.push_back(boom);

    Sound magnet = named("Magnet");
    magnet.layers = {
        wobble(glide(tone(Wave::Sine, 220.0f, {0.01f, 0.1f, 0.8f, 0.3f, 0.15f}), 2.0f, 0.5f), 14.0f, 1.5f),
        wobble(glide(tone(Wave::Triangle, 440.0f, {0.01f, 0.1f, 0.8f, 0.3f, 0.15f}, 0.4f), 2.0f, 0.5f), 14.0f, 1.5f),
    };
    all.push_back(magnet);

    Sound mega = named("MegaJump");
    // Half the saw's frequency with the same sixfold rise: 90 to 540 Hz under 180 to 1080 Hz.
    Layer sub = glide(tone(Wave::Square, 90.0f, {0.003f, 0.05f, 0.8f, 0.25f, 0.1f}, 0.5f), 6.0f, 0.35f);
    sub.duty = 0.3f;
    mega.layers = {filtered(glide(tone(Wave::Saw, 180.0f, {0.003f, 0.05f, 0.8f, 0.25f, 0.1f}), 6.0f, 0.35f), 4000.0f),
                   sub};
    all.push_back(mega);

    Sound zap = named("Thunderbolt");
    zap.layers = {
        filtered(glide(tone(Wave::Square, 1800.0f, {0.001f, 0.05f, 0.6f, 0.15f, 0.1f}), 0.1f, 0.25f), 6000.0f),
        filtered(noise(6000.0f, {0.001f, 0.08f, 0.3f, 0.1f, 0.1f}, 0.7f, 41), 0.0f, 1500.0f),
        tone(Wave::Sine, 60.0f, {0.002f, 0.1f, 0.5f, 0.1f, 0.1f}, 0.5f),
    };
    all.push_back(zap);

    Sound hole = named("BlackHole");
    // The sine sinks from 300 Hz to 45 Hz, a factor of 0.15, over 0.9 s.
    hole.layers = {
        wobble(glide(tone(Wave::Sine, 300.0f, {0.02f, 0.2f, 0.8f, 0.5f, 0.3f}), 0.15f, 0.9f), 5.0f, 2.0f),
        filtered(noise(2000.0f, {0.02f, 0.2f, 0.8f, 0.5f, 0.3f}, 0.5f, 53), 400.0f),
    };
    all.push_back(hole);

    Sound revive = named("Revive");
    arpeggio(revive, Wave::Triangle, {523.3f, 659.3f, 784.0f, 1046.5f}, 0.08f, {0.003f, 0.05f, 0.7f, 0.1f, 0.3f},
             1.0f);
    arpeggio(revive, Wave::Sine, {261.6f, 329.6f, 392.0f, 523.3f}, 0.08f, {0.003f, 0.05f, 0.7f, 0.1f, 0.3f}, 0.4f);
    all.push_back(revive);

    Sound chime = named("Multiplier");
    // Each of the two notes has a quieter partial at 2.76 times its pitch. The ratio is not a
    // whole number, which makes the tone ring like struck metal. The second note, about a fifth
    // higher, starts 0.08 s later together with its partial.
    chime.layers = {
        tone(Wave::Sine, 1318.5f, {0.001f, 0.5f, 0.0f, 0.0f, 0.01f}),
        tone(Wave::Sine, 1318.5f * 2.76f, {0.001f, 0.2f, 0.0f, 0.0f, 0.01f}, 0.3f),
        later(tone(Wave::Sine, 1975.5f, {0.001f, 0.5f, 0.0f, 0.0f, 0.01f}), 0.08f),
        later(tone(Wave::Sine, 1975.5f * 2.76f, {0.001f, 0.2f, 0.0f, 0.0f, 0.01f}, 0.3f), 0.08f),
    };
    all.push_back(chime);

    Sound blast = named("SmallBlast");
    blast.layers = {
        filtered(noise(8000.0f, {0.001f, 0.05f, 0.2f, 0.02f, 0.06f}, 1.0f, 67), 3000.0f),
        glide(tone(Wave::Sine, 300.0f, {0.001f, 0.04f, 0.5f, 0.03f, 0.06f}, 0.8f), 0.3f, 0.12f),
    };
    all.push_back(blast);
    return all;
}

}  // namespace

namespace GameSounds {

const std::vector<Sound>& effects() {
    // Built on the first call and kept until the program ends, so references handed out by
    // effect() stay valid.
    static const std::vector<Sound> all = designs();
    return all;
}

const Sound& effect(std::string_view name) {
    for (const Sound& s : effects())
        if (s.name == name) return s;
    // Static because the function returns a reference; an ordinary local would be gone before the
    // caller could read it.
    static const Sound none;
    return none;
}

}  // namespace GameSounds
