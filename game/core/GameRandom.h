#pragma once

#include "engine/core/SeededRandom.h"

// The classic mode's random source: one seeded generator for everything the classic run draws (obstacle
// placement, extra points, spike timing), so that a run replays bit for bit from its seed.
class GameRandom : public engine::SeededRandom<GameRandom, 5489u> {};
