#pragma once

namespace engine {
class Engine;
class GameObject;
class SpriteCatalogue;
namespace ui {
class Canvas;
}
}  // namespace engine

// The game scene's looks beyond the play itself: the background colours and light, the character's face and
// limbs, the menu's decorations, the loop fireworks, the vignette and the record marker.

// The light, the vignette, the limbs and the menu's shapes, added to the sprite catalogue.
void registerEffectSprites(engine::SpriteCatalogue& catalogue);
// The background light and the colour manager on "Main", with the palettes.
void buildBackground(engine::Engine& e, engine::GameObject& main);
// Animates the player's face and limbs and its power-up parts (after the player and its parts exist).
void buildCharacterAnimations(engine::Engine& e);
// The dark edges of the screen, first on the canvas so that every screen draws over them.
void buildVignette(engine::Engine& e, engine::ui::Canvas& canvas);
// The record circle with its label and burst, and the praise word on the canvas.
void buildRecordMarker(engine::Engine& e, engine::ui::Canvas& canvas);
// The menu's thrown balls and drifting shapes under the menu's decoration root, the light specks, the
// fireworks (after the main menu is built).
void buildDecorations(engine::Engine& e);
