// The background song: 120 beats a minute in A minor over Am - F - C - G, eight sections of four bars
// (64 seconds), looping. The intro (pad, hats, arpeggio) follows the last section, so the loop's turn
// sounds like the song starting again, not like a cut.

#include "game/services/audio/GameSounds.h"

using engine::synth::Envelope;
using engine::synth::Instrument;
using engine::synth::Layer;
using engine::synth::Note;
using engine::synth::Pattern;
using engine::synth::Song;
using engine::synth::Track;
using engine::synth::Wave;

namespace {

// The values index the list made by instruments(), whose size is written there as 7; a new entry
// needs that size raised as well.
enum InstrumentId { Kick, Snare, Hat, Bass, Pad, Lead, Arp };
// These index the list made by patterns(), sized 9 there, and are also the entries of the track
// orders in compose().
enum PatternId { Kicks, Snares, SnaresWithFill, Hats, BassLine, Chords, MelodyA, MelodyB, Arpeggio };

// In beats; with four bars a pattern is 16 beats long, the length each track in compose() states.
constexpr int kBar = 4;
constexpr int kBarsPerPattern = 4;
// The chords of the four bars: root for the bass, then the tones the pad and the arpeggio use.
constexpr int kRoots[kBarsPerPattern] = {45, 41, 48, 43};  // A2 F2 C3 G2
// MIDI note numbers, one row per bar in the same order as kRoots, rising within the row. The pad
// takes the first three tones, the arpeggio all four.
constexpr int kChords[kBarsPerPattern][4] = {
    {69, 72, 76, 81},  // A minor
    {65, 69, 72, 77},  // F
    {67, 72, 76, 79},  // C
    {67, 71, 74, 79},  // G
};

// The frequency has two readings. The drums, whose instruments end in true, give hertz; the others
// end in false and give a factor of the played note, so 1 is the note itself and 0.5 an octave
// below.
Layer layer(Wave wave, float frequency, Envelope env, float gain) {
    Layer l;
    l.wave = wave;
    l.frequency = frequency;
    l.envelope = env;
    l.gain = gain;
    return l;
}

std::vector<Instrument> instruments() {
    std::vector<Instrument> all(7);
    Layer kick = layer(Wave::Sine, 150.0f, {0.001f, 0.08f, 0.4f, 0.0f, 0.12f}, 1.0f);
    // Drops from 150 Hz to 45 Hz within 0.12 s, which gives the drum its thump.
    kick.sweepTo = 0.3f;
    kick.sweepTime = 0.12f;
    Layer click = layer(Wave::Noise, 8000.0f, {0.0005f, 0.01f, 0.0f, 0.0f, 0.002f}, 0.3f);
    click.lowpass = 3000.0f;
    all[Kick] = {"kick", {kick, click}, true};

    Layer rattle = layer(Wave::Noise, 9000.0f, {0.001f, 0.08f, 0.2f, 0.0f, 0.1f}, 0.8f);
    rattle.highpass = 800.0f;
    rattle.lowpass = 7000.0f;
    rattle.seed = 5;
    Layer body = layer(Wave::Triangle, 190.0f, {0.001f, 0.05f, 0.3f, 0.0f, 0.05f}, 0.5f);
    body.sweepTo = 0.7f;
    body.sweepTime = 0.05f;
    all[Snare] = {"snare", {rattle, body}, true};

    Layer hat = layer(Wave::Noise, 16000.0f, {0.001f, 0.03f, 0.1f, 0.0f, 0.02f}, 0.35f);
    hat.highpass = 6000.0f;
    hat.seed = 9;
    all[Hat] = {"hat", {hat}, true};

    Layer saw = layer(Wave::Saw, 1.0f, {0.003f, 0.08f, 0.6f, 0.0f, 0.05f}, 1.0f);
    saw.lowpass = 900.0f;
    // For the bass note A2, 110 Hz, this layer sounds at 55 Hz.
    Layer subOctave = layer(Wave::Square, 0.5f, {0.003f, 0.08f, 0.6f, 0.0f, 0.05f}, 0.4f);
    subOctave.lowpass = 400.0f;
    all[Bass] = {"bass", {saw, subOctave}, false};

    Layer padA = layer(Wave::Saw, 1.0f, {0.25f, 0.3f, 0.7f, 0.0f, 0.5f}, 0.25f);
    padA.lowpass = 1800.0f;
    padA.vibratoRate = 0.3f;
    padA.vibratoDepth = 0.05f;
    // Copied after the filter and vibrato are set, so both layers share them. For A3 at 220 Hz the
    // second lies at about 221.3 Hz, which beats a little more than once a second.
    Layer padB = padA;
    padB.frequency = 1.006f;  // slightly apart: the two beat slowly against each other
    all[Pad] = {"pad", {padA, padB}, false};

    Layer lead = layer(Wave::Square, 1.0f, {0.005f, 0.1f, 0.6f, 0.0f, 0.12f}, 0.5f);
    lead.duty = 0.3f;
    lead.lowpass = 3500.0f;
    lead.vibratoRate = 5.5f;
    lead.vibratoDepth = 0.15f;
    // The triangle an octave above is built in place and gets none of the square's vibrato or
    // filter.
    all[Lead] = {"lead", {lead, layer(Wave::Triangle, 2.0f, {0.005f, 0.1f, 0.6f, 0.0f, 0.12f}, 0.2f)}, false};

    Layer pluck = layer(Wave::Triangle, 1.0f, {0.002f, 0.06f, 0.3f, 0.0f, 0.06f}, 0.35f);
    pluck.lowpass = 5000.0f;
    all[Arp] = {"arpeggio", {pluck}, false};
    return all;
}

// Lets the tunes below be written as plain lists. Their notes give start, length and pitch, and
// leave the fourth value at Note's default.
std::vector<Note> melody(std::initializer_list<Note> notes) { return notes; }

std::vector<Pattern> patterns() {
    std::vector<Pattern> all(9);
    const int beats = kBar * kBarsPerPattern;
    for (int b = 0; b < beats; ++b) {
        all[Kicks].notes.push_back({static_cast<float>(b), 0.25f, 36, 1.0f});
        // Odd beats counted from zero, which are the second and fourth of each bar.
        if (b % 2 == 1) all[Snares].notes.push_back({static_cast<float>(b), 0.25f, 38, 0.9f});
    }
    // Hats fall halfway between the kicks; the last one of each bar, at 3.5, 7.5 and so on, is
    // louder.
    for (int h = 0; h < beats; ++h) all[Hats].notes.push_back({h + 0.5f, 0.125f, 42, h % 4 == 3 ? 0.8f : 0.6f});
    // The copy has to come after the loop has filled Snares and before the fill is added, so that
    // the plain pattern stays without it.
    all[SnaresWithFill] = all[Snares];
    // With the regular hit on beat 15 the fill runs 14.5, 15, 15.25, 15.5, 15.75.
    for (float f : {14.5f, 15.25f, 15.5f, 15.75f}) all[SnaresWithFill].notes.push_back({f, 0.2f, 38, 0.6f});

    // Bass: root, root, octave, root on eighths, with a fifth to lead into the next bar.
    constexpr int kBassSteps[8] = {0, 0, 12, 0, 0, 12, 0, 7};
    // Eighth 7 of the F bar starts at beat 7.5 with pitch 41 + 7 = 48, the root of the C bar that
    // follows. A length of 0.4 in a slot of 0.5 keeps the notes apart.
    for (int bar = 0; bar < kBarsPerPattern; ++bar)
        for (int e = 0; e < 8; ++e)
            all[BassLine].notes.push_back(
                {bar * kBar + e * 0.5f, 0.4f, kRoots[bar] + kBassSteps[e], e % 2 == 0 ? 1.0f : 0.75f});

    // An octave under the table, so A minor becomes 57, 60, 64 and leaves room for the lead. The
    // chords stop 0.2 beats before the next bar.
    for (int bar = 0; bar < kBarsPerPattern; ++bar)
        for (int t = 0; t < 3; ++t)
            all[Chords].notes.push_back({static_cast<float>(bar * kBar), 3.8f, kChords[bar][t] - 12, 0.8f});

    // Up and down the chord on sixteenths.
    constexpr int kArpSteps[8] = {0, 1, 2, 3, 2, 1, 0, 1};
    // The figure of eight steps runs twice a bar, with the accent on each beat. In the C bar step
    // 3 starts at 8.75 and plays 79.
    for (int bar = 0; bar < kBarsPerPattern; ++bar)
        for (int s = 0; s < 16; ++s)
            all[Arpeggio].notes.push_back(
                {bar * kBar + s * 0.25f, 0.2f, kChords[bar][kArpSteps[s % 8]], s % 4 == 0 ? 1.0f : 0.7f});

    // Starts count from the beginning of the pattern, not of the bar. The notes join end to end
    // over all 16 beats, so changing one length means moving what follows.
    all[MelodyA].notes = melody({
        {0.0f, 1.0f, 76}, {1.0f, 0.5f, 74}, {1.5f, 0.5f, 72}, {2.0f, 1.0f, 74}, {3.0f, 1.0f, 72},
        {4.0f, 1.5f, 72}, {5.5f, 0.5f, 69}, {6.0f, 1.0f, 72}, {7.0f, 1.0f, 77},
        {8.0f, 1.0f, 79}, {9.0f, 0.5f, 76}, {9.5f, 0.5f, 72}, {10.0f, 1.5f, 76}, {11.5f, 0.5f, 74},
        {12.0f, 1.0f, 74}, {13.0f, 1.0f, 71}, {14.0f, 2.0f, 67},
    });
    all[MelodyB].notes = melody({
        {0.0f, 0.5f, 81}, {0.5f, 0.5f, 79}, {1.0f, 0.5f, 76}, {1.5f, 0.5f, 79}, {2.0f, 2.0f, 81},
        {4.0f, 0.5f, 77}, {4.5f, 0.5f, 76}, {5.0f, 0.5f, 72}, {5.5f, 0.5f, 76}, {6.0f, 2.0f, 77},
        {8.0f, 0.5f, 79}, {8.5f, 0.5f, 76}, {9.0f, 0.5f, 72}, {9.5f, 0.5f, 76}, {10.0f, 1.0f, 79},
        {11.0f, 1.0f, 84}, {12.0f, 1.0f, 83}, {13.0f, 1.0f, 79}, {14.0f, 1.0f, 74}, {15.0f, 1.0f, 71},
    });
    return all;
}

Song compose() {
    Song song;
    song.name = "Music";
    song.bpm = 120.0f;
    song.instruments = instruments();
    song.patterns = patterns();
    // Pattern values begin at 0, so -1 cannot be mistaken for one. In the tracks below, a column
    // is a section, so the orders must keep equal lengths. The lead alone has a transposition
    // list: it raises the sixth and seventh sections by 12 semitones, an octave, and the last
    // returns to the written pitch.
    constexpr int R = -1;  // rest
    // Eight sections: intro, build, theme, answer, breakdown, theme, answer, theme with the fill.
    song.tracks = {
        {Kick, 0.9f, 16, {R, Kicks, Kicks, Kicks, R, Kicks, Kicks, Kicks}, {}},
        {Snare, 0.6f, 16, {R, R, Snares, Snares, R, Snares, Snares, SnaresWithFill}, {}},
        {Hat, 0.5f, 16, {Hats, Hats, Hats, Hats, Hats, Hats, Hats, Hats}, {}},
        {Bass, 0.55f, 16, {R, BassLine, BassLine, BassLine, R, BassLine, BassLine, BassLine}, {}},
        {Pad, 0.5f, 16, {Chords, Chords, Chords, Chords, Chords, Chords, Chords, Chords}, {}},
        {Arp, 0.45f, 16, {Arpeggio, Arpeggio, R, R, Arpeggio, Arpeggio, Arpeggio, Arpeggio}, {}},
        {Lead, 0.5f, 16, {R, R, MelodyA, MelodyB, R, MelodyA, MelodyB, MelodyA}, {0, 0, 0, 0, 0, 12, 12, 0}},
    };
    return song;
}

}  // namespace

namespace GameSounds {

const Song& music() {
    // Composed once, on the first call; later calls return the same song.
    static const Song song = compose();
    return song;
}

}  // namespace GameSounds
