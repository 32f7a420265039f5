#pragma once

#include "engine/render/Sprite.h"
#include "game/core/GenericSingleton.h"

// The catalogue of the sprites the game reads by slot. The scene fills the slots from the engine's sprite
// catalogue (see game/scene/Sprites.cpp, where every shape is drawn).
class SpriteManager : public GenericSingleton<SpriteManager> {
public:
    using SpriteId = engine::SpriteId;

    SpriteId circleObstacle = engine::kNoSprite;
    SpriteId WhiteCircle = engine::kNoSprite;
    SpriteId RoundSquare = engine::kNoSprite;
    SpriteId RoundSquareAllBlack = engine::kNoSprite;
    SpriteId RoundedTriangle = engine::kNoSprite;
    SpriteId RoundedTriangle_allBlack = engine::kNoSprite;
    SpriteId Tube = engine::kNoSprite;
    SpriteId tubeAllBlack = engine::kNoSprite;
    SpriteId ShortBlast = engine::kNoSprite;
    SpriteId SpikedCenterLarge = engine::kNoSprite;
    SpriteId MegaJump = engine::kNoSprite;
    SpriteId filledStar = engine::kNoSprite;
    // Pickup icons.
    SpriteId Magnet = engine::kNoSprite;
    SpriteId Plus = engine::kNoSprite;
    SpriteId Thunderbolt = engine::kNoSprite;
    SpriteId Star = engine::kNoSprite;
    SpriteId Explode = engine::kNoSprite;
    SpriteId BlackHole = engine::kNoSprite;
    SpriteId SoundIconOn = engine::kNoSprite;
    SpriteId SoundIconOff = engine::kNoSprite;
    SpriteId MusicIconOn = engine::kNoSprite;
    SpriteId MusicIconOff = engine::kNoSprite;
    SpriteId leaderboardIcon_android = engine::kNoSprite;
    SpriteId achievementIcon_android = engine::kNoSprite;
    SpriteId heartIcon = engine::kNoSprite;

    // Fills every slot from the catalogue by the slot's name.
    void assignFrom(const engine::SpriteCatalogue& catalogue);
};
