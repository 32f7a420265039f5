#pragma once

#include <span>

#include "engine/core/Math.h"

// The background palettes: a background colour and the light behind the ring, as pairs. Classic runs move
// through the classic pairs in order, one per phase; each day's tournament gets one of the tournament pairs.
namespace Palettes {

struct Pair {
    unsigned background;  // 0xRRGGBB
    unsigned light;       // 0xRRGGBB, drawn at the light's normal opacity
};

std::span<const Pair> classic();
std::span<const Pair> tournament();
// Behind the main menu.
engine::Color menu();

}  // namespace Palettes
