#pragma once

// The game's sounds as data: one design per effect and the looping background song, all played by the
// synthesiser (engine/audio/Synth.h). Nothing here is a recording.

#include <string_view>
#include <vector>

#include "engine/audio/Synth.h"

namespace GameSounds {

// Every effect, each under the name of the clip it becomes.
const std::vector<engine::synth::Sound>& effects();
// The effect of that name; an empty sound for an unknown one.
const engine::synth::Sound& effect(std::string_view name);
// The background music: a loop of a little over a minute.
const engine::synth::Song& music();

}  // namespace GameSounds
