#pragma once

#include <cstdint>

// Drawing layers, back to front. Within a layer, objects draw in their order (0 .. kSlots-1).
namespace SortingLayers {
constexpr std::int32_t kSlots = 100000;
enum Layer : std::int32_t {
    Background = 0,
    Pattern = 1,
    Lines = 2,
    Ring = 3,
    Obstacle = 4,
    BlackObstacle = 5,
    Pickups = 6,
    Trail = 7,
    Player = 8,
    Face = 9,
    Effects = 10,
    WorldText = 11,
};
constexpr std::int32_t order(Layer layer, std::int32_t slot = 0) { return layer * kSlots + slot; }
}  // namespace SortingLayers
