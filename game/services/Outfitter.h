#pragma once

// Puts a skin's pictures on the player character's five parts. The skin last put on is kept for the life of
// the app, so a reloaded scene dresses the player the same way.

#include <memory>

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"

class CharacterSkin;

class Outfitter : public engine::Component {
public:
    std::shared_ptr<CharacterSkin> defaultSkin;
    engine::SpriteRenderer* bodySpriteRenderer = nullptr;
    engine::SpriteRenderer* leftEyeSpriteRenderer = nullptr;
    engine::SpriteRenderer* rightEyeSpriteRenderer = nullptr;
    engine::SpriteRenderer* outlineSpriteRenderer = nullptr;
    engine::SpriteRenderer* faceSpriteRenderer = nullptr;

    static inline std::shared_ptr<CharacterSkin> _currentSkin;

    void start() override;
    // Nothing for no skin.
    void ChangeOutfit(const std::shared_ptr<CharacterSkin>& skin);

    static void resetStatics() { _currentSkin.reset(); }
};
