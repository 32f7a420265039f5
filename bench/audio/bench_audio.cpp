// Audio at start-up and during play.
//
// Start-up: making every clip and the song with the synthesiser, which the game does once before its
// first frame (budget: 200 ms for all of it).
// Play: game frames of a classic run played by the bot, on the silent stand-in (the baseline) and on an
// OpenAL device whose mixer runs on its own thread (OpenAL's "null" output unless BENCH_AUDIO_DEVICE is
// set, so that it runs on machines without sound); max_frame_ms is the slowest frame seen. And what the
// mixer spends per 1/60 s with the music and eight effects playing (on its thread, not the game's).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "engine/audio/Synth.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/core/GameEvents.h"
#include "game/scene/MyScene.h"
#include "game/services/AudioManager.h"
#include "game/services/audio/GameSounds.h"
#include "game/tools/BotPlayer.h"
#include "platform/audio/OpenAlAudio.h"

namespace {

constexpr int kRate = 44100;

void BM_SynthesiseEffects(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& s : GameSounds::effects()) benchmark::DoNotOptimize(engine::synth::render(s, kRate));
}
BENCHMARK(BM_SynthesiseEffects)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SynthesiseMusic(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(engine::synth::render(GameSounds::music(), kRate));
}
BENCHMARK(BM_SynthesiseMusic)->Unit(benchmark::kMillisecond)->UseRealTime();

// Everything the game makes at start: the figure to hold under 200 ms.
void BM_SynthesiseAll(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& s : GameSounds::effects()) benchmark::DoNotOptimize(engine::synth::render(s, kRate));
        benchmark::DoNotOptimize(engine::synth::render(GameSounds::music(), kRate));
    }
}
BENCHMARK(BM_SynthesiseAll)->Unit(benchmark::kMillisecond)->UseRealTime();

std::unique_ptr<platform::audio::OpenAlAudio> openOutput() {
    if (std::getenv("BENCH_AUDIO_DEVICE") == nullptr) setenv("ALSOFT_DRIVERS", "null", 1);
    return platform::audio::OpenAlAudio::openDevice();
}

// Frames of a bot-played classic run; arg 0: silent stand-in, 1: OpenAL.
void BM_RunFrame(benchmark::State& state) {
    engine::log::setConsoleEnabled(false);
    std::unique_ptr<platform::audio::OpenAlAudio> output;
    if (state.range(0) == 1) {
        output = openOutput();
        if (!output) {
            state.SkipWithError("no OpenAL device");
            return;
        }
    }
    auto e = std::make_unique<engine::Engine>();
    if (output) e->setAudio(output.get());
    GameOptions options;
    options.startClassicRun = true;
    options.classicSeed = 1;
    options.tutorialDone = true;  // ordinary runs, as the bot plays them
    bootGame(*e, options);
    BotPlayer bot;
    engine::InputSnapshot input;
    double slowest = 0.0;
    long frames = 0;
    long long soundEvents = 0;
    long over = 0;  // frames longer than 1/60 s
    auto countSoundEvents = [&] {
        for (const auto& [type, n] : e->eventCounts())
            if (type.find("AddedComboEvent") != std::string::npos || type.find("ScoreIncreasedEvent") != std::string::npos ||
                type.find("CompletedLoopEvent") != std::string::npos || type.find("PowerupCollectedEvent") != std::string::npos ||
                type.find("PlayerDiedEvent") != std::string::npos)
                soundEvents += n;
    };
    for (auto _ : state) {
        input.touches.clear();
        if (bot.decide(*e)) input.touches.push_back({0, {270.0f, 480.0f}});
        auto t0 = std::chrono::steady_clock::now();
        e->step(1.0f / 60, input);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        slowest = std::max(slowest, ms);
        over += ms > 1000.0 / 60.0;
        ++frames;
        if (e->sceneLoadCount() > 3) {  // a few runs over; start from a fresh engine
            state.PauseTiming();
            countSoundEvents();
            e.reset();
            e = std::make_unique<engine::Engine>();
            if (output) e->setAudio(output.get());
            bootGame(*e, options);
            state.ResumeTiming();
        }
    }
    countSoundEvents();
    state.counters["max_frame_ms"] = slowest;
    state.counters["frames_over_16.7ms"] = static_cast<double>(over);
    state.counters["sound_events"] = static_cast<double>(soundEvents);
    e.reset();
    engine::log::setConsoleEnabled(true);
}
BENCHMARK(BM_RunFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// The mixer's work for one frame of sound: music and eight overlapping effects.
void BM_MixOneFrame(benchmark::State& state) {
    auto loopback = platform::audio::OpenAlAudio::openLoopback(kRate);
    if (!loopback) {
        state.SkipWithError("no loopback device");
        return;
    }
    std::vector<float> music = engine::synth::render(GameSounds::music(), kRate);
    engine::AudioClip song = loopback->createClip("Music", 64.0f, [&](int) { return music; });
    engine::AudioClip hit =
        loopback->createClip("BlackHole", 1.0f, [](int r) { return engine::synth::render(GameSounds::effect("BlackHole"), r); });
    auto voice = loopback->createVoice();
    loopback->play(voice, song, 1.0f, 1.0f, true);
    std::vector<float> out(kRate / 60);
    long frame = 0;
    for (auto _ : state) {
        if (frame++ % 8 == 0)
            for (int k = 0; k < 8; ++k) loopback->playOneShot(hit, 0.5f, 0.95f + 0.02f * static_cast<float>(k));
        loopback->render(out.data(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
