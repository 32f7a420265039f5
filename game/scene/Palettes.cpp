#include "game/scene/Palettes.h"

namespace Palettes {
namespace {

// Deep, saturated backgrounds, so that white and black obstacles both stand out, each with a brighter light
// of its own hue.
constexpr Pair kClassic[] = {
    {0x2b2d5c, 0x7b84ff},  // indigo
    {0x17505e, 0x4fd8c8},  // teal
    {0x55296b, 0xd07bff},  // violet
    {0x7a2b3d, 0xff8a8a},  // crimson
    {0x275a38, 0x86f09a},  // green
    {0x6e4a1c, 0xffc766},  // amber
    {0x1d3c7a, 0x66b2ff},  // blue
    {0x6a2357, 0xff7ad6},  // magenta
};

// The tournament's own darker set, so a daily run never looks like a classic one. As many pairs as the
// classic set: the day's draw ranges over the classic set's length.
constexpr Pair kTournament[] = {
    {0x12323d, 0x3fc4b8},  // deep sea
    {0x3a1d4d, 0xa884ff},  // plum
    {0x4a2818, 0xff9f5a},  // ember
    {0x173d2a, 0x6fe6a4},  // pine
    {0x3f1e38, 0xff7ab6},  // wine
    {0x1f2650, 0x8fa6ff},  // night
    {0x0f2c48, 0x4fa8ff},  // ocean
    {0x2c3814, 0xc8e86a},  // moss
};

}  // namespace

std::span<const Pair> classic() { return kClassic; }
std::span<const Pair> tournament() { return kTournament; }
engine::Color menu() { return engine::Color::hex(0x23233f); }

}  // namespace Palettes
