#pragma once

#include <memory>
#include <vector>

namespace engine {
class SpriteCatalogue;
}
class CharacterSkin;

// Draws each skin's pictures from its look and adds them to the catalogue under the skin's sprite names (the
// body, both eyes, the outline, the mouth, and the gallery picture of the whole character). Idempotent.
void registerSkinSprites(engine::SpriteCatalogue& catalogue, const std::vector<std::shared_ptr<CharacterSkin>>& skins);
