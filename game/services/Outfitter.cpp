/*
 * Dresses the player's sprite renderers from a skin by looking up each sprite name in the engine's
 * catalogue. The chosen skin sits in a static shared pointer, which start() reads, falling back to
 * defaultSkin when none has been worn.
 */
#include "game/services/Outfitter.h"

#include "engine/core/Engine.h"
#include "game/services/CharacterSkin.h"

void Outfitter::start() {
    if (_currentSkin == nullptr) _currentSkin = defaultSkin;
    ChangeOutfit(_currentSkin);
}

void Outfitter::ChangeOutfit(const std::shared_ptr<CharacterSkin>& skin) {
    if (skin == nullptr) return;
    const engine::SpriteCatalogue& sprites = engine().sprites();
    auto dress = [&](engine::SpriteRenderer* renderer, const std::string& sprite) {
        if (renderer == nullptr) return;
        engine::SpriteId id = sprites.find(sprite);
        // A name the catalogue lacks keeps the renderer's present picture, so a skin may dress
        // some parts only.
        if (id != engine::kNoSprite) renderer->sprite = id;
    };
    dress(bodySpriteRenderer, skin->BodySprite());
    dress(leftEyeSpriteRenderer, skin->LeftEyeSprite());
    dress(rightEyeSpriteRenderer, skin->RightEyeSprite());
    dress(outlineSpriteRenderer, skin->OutlineSprite());
    dress(faceSpriteRenderer, skin->FaceSprite());
    // When called from start(), skin refers to _currentSkin itself; the self-assignment is
    // harmless.
    _currentSkin = skin;
}
