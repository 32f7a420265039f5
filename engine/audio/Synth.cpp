/*
 * Makes sounds and songs as sample buffers by adding up layers of oscillator, filter and envelope.
 * renderLayer is the common core: a Sound mixes its layers directly, while a Song first renders
 * each distinct pattern into a buffer and then adds the buffers along a looping timeline. Both
 * then scale the mix so its peak equals the drive, run it through limit at a ceiling of 1, and
 * scale it to the final peak. Pattern threads share the song and the sine table, and only read
 * them.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <map>
#include <tuple>

namespace engine::synth {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// One period of a sine, read with linear interpolation: far cheaper than std::sin per sample.
struct SineTable {
    static constexpr int kSize = 4096;
    // One entry more than a period, so that the last step can interpolate: a phase just under 1
    // gives i = 4095 and reads v[4096].
    std::array<float, kSize + 1> v{};
    SineTable() {
        for (int i = 0; i <= kSize; ++i) v[i] = static_cast<float>(std::sin(2.0 * M_PI * i / kSize));
    }
    float operator()(float phase) const {  // phase in [0, 1)
        float x = phase * kSize;
        int i = static_cast<int>(x);
        float f = x - static_cast<float>(i);
        return v[i] + (v[i + 1] - v[i]) * f;
    }
};

// Initialising a local static is thread-safe, which matters because pattern threads can arrive
// here together on first use.
const SineTable& sineTable() {
    static const SineTable table;
    return table;
}


// The share of the remaining distance a one-pole filter covers per sample. A 1000 Hz cutoff at
// 44100 Hz gives about 0.133; higher cutoffs come closer to 1 and follow the input faster.
float onePole(float cutoff, int rate) { return 1.0f - std::exp(-kTwoPi * cutoff / static_cast<float>(rate)); }

// Rounds up so that a partial sample still gets a place: 0.004 s at 44100 Hz is 176.4, so 177.
// Negative times count as zero.
std::size_t samplesFor(float seconds, int rate) {
    return static_cast<std::size_t>(std::ceil(std::max(0.0f, seconds) * static_cast<float>(rate)));
}

// An envelope read sample by sample: the same levels as Envelope::at, without its search and divisions.
class EnvelopeRun {
public:
    EnvelopeRun(const Envelope& e, int rate) : sustain_(e.sustain) {
        const float r = static_cast<float>(rate);
        const float lengths[4] = {e.attack, e.decay, e.hold, e.release};
        for (int k = 0; k < 4; ++k) {
            float samples = std::max(0.0f, lengths[k]) * r;
            // An empty segment gets step 0 rather than a division by zero; skipEmpty moves past it
            // before it is read.
            step_[k] = samples > 0.0f ? 1.0f / samples : 0.0f;
            left_[k] = samples;
        }
        skipEmpty();
    }
    // Returns the level for the current sample and then advances, so it must be called exactly
    // once per sample. After the release it returns 0.
    float next() {
        if (segment_ > 3) return 0.0f;
        const float u = position_ * step_[segment_];  // 0 -> 1 through the segment
        float level;
        switch (segment_) {
        case 0: level = u; break;
        case 1: level = sustain_ + (1.0f - sustain_) * Envelope::curved(1.0f - u); break;
        case 2: level = sustain_; break;
        default: level = sustain_ * Envelope::curved(1.0f - u); break;
        }
        position_ += 1.0f;
        // The overshoot carries into the next segment, so fractional lengths do not add up to
        // drift. An attack of 2.5 samples is read at 0, 1 and 2, and the decay then starts at 0.5.
        if (position_ >= left_[segment_]) {
            position_ -= left_[segment_];
            ++segment_;
            skipEmpty();
        }
        return level;
    }

private:
    void skipEmpty() {
        // Loops because several segments in a row can be empty, or shorter than the position
        // carried over.
        while (segment_ <= 3 && left_[segment_] <= position_) {
            position_ -= left_[segment_];
            if (position_ < 0.0f) position_ = 0.0f;
            ++segment_;
        }
    }
    float sustain_;
    float step_[4];
    float left_[4];
    int segment_ = 0;
    float position_ = 0.0f;
};

}  // namespace

float Sound::length() const {
    float end = 0.0f;
    for (const Layer& l : layers) end = std::max(end, l.end());
    return end;
}

// Adds the layer to what is already in `out`, so calls can be stacked to mix. Samples past the end
// are dropped, or with `wrap` continue from the start of the buffer.
void renderLayer(const Layer& layer, int rate, float gain, std::vector<float>& out, std::size_t offset, bool wrap) {
    if (out.empty()) return;
    const SineTable& sine = sineTable();
    const float dt = 1.0f / static_cast<float>(rate);
    const std::size_t start = offset + samplesFor(layer.delay, rate);
    const std::size_t count = samplesFor(layer.envelope.length(), rate);
    const std::size_t sweepSamples = samplesFor(layer.sweepTime, rate);
    // The sweep is a constant factor per sample, so the pitch moves evenly in musical terms.
    // Doubling over 100 samples takes a factor of 2^(1/100), about 1.00696; afterwards the
    // frequency stays where it ended.
    const float sweepStep =
        sweepSamples > 0 ? std::pow(layer.sweepTo, 1.0f / static_cast<float>(sweepSamples)) : 1.0f;
    const float vibrato = layer.vibratoDepth * 0.0577623f;  // semitones -> relative frequency (ln 2 / 12)
    // With no lowpass the coefficient 1 makes the filter copy its input; with no highpass, 0 skips
    // that stage.
    const float lpA = layer.lowpass > 0.0f ? onePole(layer.lowpass, rate) : 1.0f;
    const float hpA = layer.highpass > 0.0f ? onePole(layer.highpass, rate) : 0.0f;
    float frequency = layer.frequency;
    float phase = 0.0f, lfo = 0.0f, lp = 0.0f, hpLow = 0.0f, held = 0.0f;
    // This xorshift generator would stay at zero for ever if started there, so seed 0 becomes 1.
    std::uint32_t noise = layer.seed != 0 ? layer.seed : 1u;
    auto nextNoise = [&noise] {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return static_cast<float>(noise) * (2.0f / 4294967295.0f) - 1.0f;
    };
    // Noise holds one random value for each period of the oscillator, so the frequency sets how
    // coarse it is. The first value is needed before any period has ended.
    held = nextNoise();
    EnvelopeRun env(layer.envelope, rate);
    const std::size_t n = out.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = start + i;
        if (at >= n) {
            if (!wrap) break;
            at %= n;
        }
        float f = frequency;
        if (vibrato != 0.0f) {
            f *= 1.0f + vibrato * sine(lfo);
            lfo += layer.vibratoRate * dt;
            if (lfo >= 1.0f) lfo -= 1.0f;
        }
        float x = 0.0f;
        switch (layer.wave) {
        case Wave::Sine: x = sine(phase); break;
        // Runs from 1 at phase 0 down to -1 at 0.5 and back up.
        case Wave::Triangle: x = 4.0f * std::fabs(phase - 0.5f) - 1.0f; break;
        case Wave::Square: x = phase < layer.duty ? 1.0f : -1.0f; break;
        case Wave::Saw: x = 2.0f * phase - 1.0f; break;
        case Wave::Noise: x = held; break;
        }
        phase += f * dt;
        if (phase >= 1.0f) {
            phase -= 1.0f;
            if (phase >= 1.0f) phase -= std::floor(phase);  // above the sample rate: rare
            if (layer.wave == Wave::Noise) held = nextNoise();
        }
        lp += lpA * (x - lp);
        x = lp;
        if (hpA > 0.0f) {
            // The highpass tracks the low part of the signal and subtracts it.
            hpLow += hpA * (x - hpLow);
            x -= hpLow;
        }
        out[at] += gain * layer.gain * env.next() * x;
        if (i < sweepSamples) frequency *= sweepStep;
    }
}

// Lowers the gain ahead of peaks above `ceiling` and lets it recover over about `release` seconds,
// in place. The first pass finds the gain each sample needs, the second smooths and applies it.
// Samples are changed only in the second pass, so the first sees the original signal throughout.
void limit(std::vector<float>& samples, int rate, float ceiling, float lookahead, float release, bool circular) {
    const std::size_t n = samples.size();
    if (n == 0) return;
    const std::size_t window = std::max<std::size_t>(1, samplesFor(lookahead, rate));
    // A loop is processed with its own end before it and its start after it, so the gain runs on round
    // the seam as it would through the repeated signal.
    const std::size_t before = circular ? std::min(n, window + samplesFor(release * 6.0f, rate)) : 0;
    const std::size_t after = circular ? std::min(n, window) : 0;
    const std::size_t total = before + n + after;
    // Maps the extended index to the buffer. With n = 10, before = 4 and after = 2, index 0 reads
    // sample 6, index 4 reads sample 0, and index 14 reads sample 0 again.
    auto sample = [&](std::size_t i) {
        if (i < before) return samples[n - before + i];
        i -= before;
        return i < n ? samples[i] : samples[i - n];
    };
    // The gain the window ahead of each sample needs. Few samples pass the ceiling, so each of those
    // lowers the window before it, rather than every sample searching the window after it.
    std::vector<float> ahead;
    for (std::size_t i = 0; i < total; ++i) {
        const float a = std::fabs(sample(i));
        if (a <= ceiling) continue;
        if (ahead.empty()) ahead.assign(total, 1.0f);
        const float need = ceiling / a;
        // A peak of 2 against a ceiling of 1 needs gain 0.5; with a window of 3, a peak at index
        // 10 lowers entries 8, 9 and 10. Taking the minimum keeps the strictest need where peaks
        // overlap.
        for (std::size_t k = i + 1 > window ? i + 1 - window : 0; k <= i; ++k) ahead[k] = std::min(ahead[k], need);
    }
    if (ahead.empty()) return;  // nothing passes the ceiling
    // Slow recovery, then a moving average over the window: each average only spans values that looked
    // ahead past the sample it applies to, so it never lets a peak through.
    const float back = onePole(1.0f / (kTwoPi * std::max(release, 1e-4f)), rate);
    float held = 1.0f;
    double sum = 0.0;
    for (std::size_t i = 0; i < total; ++i) {
        if (held < 1.0f || ahead[i] < 1.0f) {
            // Drops at once to a lower need but rises only gradually; the averaging below turns
            // the sudden drop into a ramp.
            held = std::min(ahead[i], held + (1.0f - held) * back);
            // The recovery approaches 1 without arriving, so it is snapped there to let the
            // shortcut above apply again.
            if (held > 0.99995f) held = 1.0f;
            // Stored back because the running sum must later subtract the same value it added.
            ahead[i] = held;
        }
        sum += ahead[i];
        if (i >= window) sum -= ahead[i - window];
        // The borrowed ends only warm up the gain and the sum; just the real samples are written.
        if (i < before || i >= before + n) continue;
        // The first samples have fewer than `window` values behind them, so the average divides by
        // the number present.
        const std::size_t span = std::min(i + 1, window);
        if (sum >= static_cast<double>(span)) continue;  // gain 1
        float& x = samples[i - before];
        const float a = std::fabs(x);
        float gain = static_cast<float>(sum / static_cast<double>(span));
        // Guards the ceiling against rounding in the running sum.
        if (a > ceiling) gain = std::min(gain, ceiling / a);
        x *= gain;
    }
}

std::vector<float> render(const Sound& sound, int rate) {
    // A little room after the last layer for the filters to settle to zero.
    std::vector<float> out(samplesFor(sound.length() + 0.004f, rate) + 1, 0.0f);
    for (const Layer& l : sound.layers) renderLayer(l, rate, 1.0f, out, 0, false);
    float peak = 0.0f;
    for (float x : out) peak = std::max(peak, std::fabs(x));
    // A silent mix has no peak to divide by, so it is returned as it is.
    if (peak <= 0.0f) return out;
    // Drive sets how hard the limiter works: with a mix peak of 0.5 and a drive of 2 the samples
    // are multiplied by 4, and the limiter brings the peak of 2 back to 1.
    for (float& x : out) x *= sound.drive / peak;
    limit(out, rate, 1.0f, 0.0015f, 0.05f, false);
    // The last few milliseconds fade out, whatever a filter still holds.
    const std::size_t fade = std::min(out.size(), samplesFor(0.004f, rate));
    // Counts back from the end: the last sample is multiplied by 0, and earlier ones by steadily
    // more.
    for (std::size_t i = 0; i < fade; ++i)
        out[out.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    for (float& x : out) x *= sound.peak;
    return out;
}

// Music ------------------------------------------------------------------------------------------------

float midiToHz(float key) { return 440.0f * std::pow(2.0f, (key - 69.0f) / 12.0f); }

// The longest track sets the length; a song without patterns has zero beats and renders to
// nothing.
float Song::lengthBeats() const {
    float beats = 0.0f;
    for (const Track& t : tracks)
        beats = std::max(beats, static_cast<float>(t.patterns.size()) * static_cast<float>(t.patternBeats));
    return beats;
}

std::vector<float> render(const Song& song, int rate) {
    // At 120 beats a minute and 44100 Hz, a beat is 22050 samples.
    const double samplesPerBeat = static_cast<double>(rate) * 60.0 / song.bpm;
    std::vector<float> out(static_cast<std::size_t>(std::llround(song.lengthBeats() * samplesPerBeat)), 0.0f);
    // Also keeps the modulo by out.size() further down from dividing by zero.
    if (out.empty()) return out;
    // The same pattern on the same instrument in the same key is made once and laid down wherever it
    // recurs: a song repeats itself far more than it changes.
    auto makePattern = [&song, rate, samplesPerBeat](const Instrument* instrument, const Pattern* part,
                                                     int transpose) {
        const Instrument& inst = *instrument;
        const Pattern& pattern = *part;
        // The first pass finds where the last release ends, so notes can ring past the pattern's
        // own beats without being cut.
        float end = 0.0f;
        for (const Note& note : pattern.notes) {
            float seconds = static_cast<float>(note.beats * 60.0 / song.bpm);
            for (const Layer& l : inst.layers) {
                // A note's length covers attack, decay and hold, with the release after it: 0.5 s
                // with 0.01 s attack and 0.1 s decay holds for 0.39 s. A note shorter than attack
                // plus decay still plays both in full.
                float hold = std::max(0.0f, seconds - l.envelope.attack - l.envelope.decay);
                end = std::max(end, static_cast<float>(note.beat * 60.0 / song.bpm) + l.delay + l.envelope.attack +
                                        l.envelope.decay + hold + l.envelope.release);
            }
        }
        std::vector<float> buffer(samplesFor(end, rate) + 1, 0.0f);
        for (const Note& note : pattern.notes) {
            const float seconds = static_cast<float>(note.beats * 60.0 / song.bpm);
            const auto offset = static_cast<std::size_t>(std::llround(note.beat * samplesPerBeat));
            // Copied by value, because the changes below are per note and other threads may be
            // reading the same instrument.
            for (Layer l : inst.layers) {
                l.envelope.hold = std::max(0.0f, seconds - l.envelope.attack - l.envelope.decay);
                // Unless the pitch is fixed, the layer's frequency acts as a ratio to the note: 2
                // sounds an octave above it.
                if (!inst.fixedPitch) l.frequency *= midiToHz(static_cast<float>(note.key + transpose));
                // Shifting the seed by the note's position gives noise layers a different sequence
                // at each new offset, yet the same result on every render.
                l.seed += static_cast<std::uint32_t>(offset);
                renderLayer(l, rate, note.velocity, buffer, offset, false);
            }
        }
        return buffer;
    };
    // Every distinct part is made on a thread of its own (start-up time), then laid down in song order.
    struct Entry {
        std::size_t start;
        float gain;
        std::tuple<int, int, int> key;
    };
    std::vector<Entry> entries;
    std::map<std::tuple<int, int, int>, std::future<std::vector<float>>> jobs;
    for (const Track& track : song.tracks) {
        if (track.instrument < 0 || static_cast<std::size_t>(track.instrument) >= song.instruments.size()) continue;
        for (std::size_t entry = 0; entry < track.patterns.size(); ++entry) {
            const int p = track.patterns[entry];
            if (p < 0 || static_cast<std::size_t>(p) >= song.patterns.size()) continue;
            // Entries beyond the end of the transpose list play untransposed.
            const int transpose = entry < track.transpose.size() ? track.transpose[entry] : 0;
            auto key = std::make_tuple(track.instrument, p, transpose);
            if (jobs.find(key) == jobs.end()) {
                const Instrument* inst = &song.instruments[static_cast<std::size_t>(track.instrument)];
                const Pattern* pattern = &song.patterns[static_cast<std::size_t>(p)];
                // The pointers into the song stay valid because the results of all jobs are
                // collected before this function returns.
                jobs.emplace(key, std::async(std::launch::async, makePattern, inst, pattern, transpose));
            }
            // Computed from the entry number each time, so rounding does not build up along the
            // track.
            const auto start = static_cast<std::size_t>(
                std::llround(static_cast<double>(entry) * track.patternBeats * samplesPerBeat));
            // The gain stays out of the key, so tracks that differ only in gain share one rendered
            // part.
            entries.push_back({start, track.gain, key});
        }
    }
    std::map<std::tuple<int, int, int>, std::vector<float>> made;
    // A future gives its result only once, so the buffers are kept in a map that several entries
    // can read.
    for (auto& [key, job] : jobs) made.emplace(key, job.get());
    for (const Entry& e : entries) {
        // Laid down in runs that stop at the loop's end, where the rest goes on from its start.
        const std::vector<float>& part = made[e.key];
        std::size_t done = 0, at = e.start % out.size();
        // With a loop of 100 samples, a part of 30 starting at 90 puts 10 at the end and 20 at the
        // start. A part longer than the loop goes round more than once.
        while (done < part.size()) {
            const std::size_t run = std::min(part.size() - done, out.size() - at);
            for (std::size_t i = 0; i < run; ++i) out[at + i] += e.gain * part[done + i];
            done += run;
            at = 0;
        }
    }
    float peak = 0.0f;
    for (float x : out) peak = std::max(peak, std::fabs(x));
    if (peak <= 0.0f) return out;
    for (float& x : out) x *= song.drive / peak;
    // Circular, since the tails were wrapped: the gain must match across the seam when the song
    // repeats.
    limit(out, rate, 1.0f, 0.003f, 0.12f, true);
    for (float& x : out) x *= song.peak;
    return out;
}

}  // namespace engine::synth
