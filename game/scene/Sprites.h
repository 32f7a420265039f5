#pragma once

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

// The game's look: every sprite drawn as procedural shapes, and the palette.
namespace Palette {
constexpr engine::Color background = engine::Color::hex(0x23233f);
constexpr engine::Color white = engine::Color::hex(0xf7f7fb);
constexpr engine::Color black = engine::Color::hex(0x111118);
constexpr engine::Color ink = engine::Color::hex(0x1b1b2a);
constexpr engine::Color ring = engine::Color::hex(0xf7f7fb);
constexpr engine::Color innerDisc = engine::Color::hex(0x2e2e52);
constexpr engine::Color warning = engine::Color::hex(0xff3b4e);
constexpr engine::Color gold = engine::Color::hex(0xffd23f);
constexpr engine::Color accent = engine::Color::hex(0x5ee0c8);
}  // namespace Palette

// Registers every sprite of the game in the catalogue (idempotent).
void registerGameSprites(engine::SpriteCatalogue& catalogue);
