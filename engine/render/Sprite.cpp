/*
 * Keeps sprites in a vector whose index is the id; finding one by name scans linearly.
 */
#include "engine/render/Sprite.h"

namespace engine {

SpriteId SpriteCatalogue::add(Sprite sprite) {
    SpriteId existing = find(sprite.name);
    if (existing != kNoSprite) {
        // A known name is overwritten in place, so ids already handed out keep their meaning.
        sprites_[static_cast<std::size_t>(existing)] = std::move(sprite);
        return existing;
    }
    sprites_.push_back(std::move(sprite));
    return static_cast<SpriteId>(sprites_.size() - 1);
}

SpriteId SpriteCatalogue::find(const std::string& name) const {
    for (std::size_t i = 0; i < sprites_.size(); ++i)
        if (sprites_[i].name == name) return static_cast<SpriteId>(i);
    return kNoSprite;
}

}  // namespace engine
