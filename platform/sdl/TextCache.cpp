/*
 * Turns strings into SDL textures and keeps the recently used ones, so text shown again need not
 * be rendered again. A lookup packs its arguments into a byte key; a hit moves its slot to the
 * front of a list, while a miss first frees slots from the back if the cache is full and then
 * renders a new one. The list holds the textures and the map holds iterators into the list, so
 * both must change together.
 */
#include "platform/sdl/TextCache.h"

#include <algorithm>

#include <SDL_ttf.h>

#include "engine/log/Log.h"

namespace platform::sdl {

namespace {

constexpr std::string_view kTag = "TEXT";

// Line height, weight, colour and the font name's length in a fixed-size prefix, then the font name and
// the text: a prefix can never be confused with text because its length is fixed.
void makeKey(std::string& key, std::string_view utf8, int lineHeightPx, bool bold, SDL_Color rgb, std::string_view font) {
    // The tenth byte holds the font name's length and so marks where the text starts: font "ab"
    // with text "c" and font "a" with text "bc" join to the same letters but differ in that byte.
    key.assign(10, '\0');
    auto h = static_cast<std::uint32_t>(lineHeightPx);
    for (int i = 0; i < 4; ++i) key[static_cast<std::size_t>(i)] = static_cast<char>((h >> (8 * i)) & 0xFF);
    key[4] = static_cast<char>(bold ? 1 : 0);
    key[5] = static_cast<char>(rgb.r);
    key[6] = static_cast<char>(rgb.g);
    key[7] = static_cast<char>(rgb.b);
    key[8] = '|';
    key[9] = static_cast<char>(std::min<std::size_t>(font.size(), 255));
    key.append(font.substr(0, 255));
    key.append(utf8);
}

}  // namespace

// A capacity of 0 is raised to 1; with 0 the eviction loop in get() would call back() on an empty
// list.
TextCache::TextCache(SDL_Renderer* renderer, FontLibrary& fonts, std::size_t capacity)
    : renderer_(renderer), fonts_(fonts), capacity_(std::max<std::size_t>(capacity, 1)) {}

TextCache::~TextCache() { clear(); }

void TextCache::clear() {
    for (Slot& slot : lru_)
        if (slot.entry.texture) SDL_DestroyTexture(slot.entry.texture);
    lru_.clear();
    entries_.clear();
}

const TextCache::Entry& TextCache::get(std::string_view utf8, int lineHeightPx, bool bold, SDL_Color rgb,
                                       std::string_view font) {
    makeKey(key_, utf8, lineHeightPx, bold, rgb, font);
    if (auto it = entries_.find(key_); it != entries_.end()) {
        ++counters_.hits;
        // Splicing relinks the node without moving it, so the iterator stored in the map stays
        // valid.
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->entry;
    }
    while (entries_.size() >= capacity_) {
        Slot& oldest = lru_.back();
        if (oldest.entry.texture) SDL_DestroyTexture(oldest.entry.texture);
        // The map entry has to go first, because its key is read from the slot that pop_back()
        // destroys.
        entries_.erase(oldest.key);
        lru_.pop_back();
        ++counters_.evictions;
    }
    // Strings that cannot be drawn are remembered too, so a missing font is reported once, not per frame.
    lru_.push_front({key_, render(utf8, lineHeightPx, bold, rgb, font)});
    entries_.emplace(key_, lru_.begin());
    return lru_.front().entry;
}

TextCache::Entry TextCache::render(std::string_view utf8, int lineHeightPx, bool bold, SDL_Color rgb,
                                   std::string_view family) {
    Entry entry;
    if (utf8.empty() || lineHeightPx <= 0) return entry;
    entry.face = fonts_.chooseFace(utf8, bold, family);
    TTF_Font* font = fonts_.font(entry.face, lineHeightPx);
    if (!font) return entry;
    std::string text(utf8);  // SDL_ttf wants a terminated string
    SDL_Color colour{rgb.r, rgb.g, rgb.b, 255};
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), colour);
    if (!surface) {
        engine::log::warn(kTag, "cannot render \"{}\": {}", text, TTF_GetError());
        return entry;
    }
    entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    // The size is copied while the surface still exists. It stays set even if the texture failed,
    // so test the texture and not the width.
    entry.width = surface->w;
    entry.height = surface->h;
    SDL_FreeSurface(surface);
    if (!entry.texture) {
        engine::log::warn(kTag, "cannot make a texture for \"{}\": {}", text, SDL_GetError());
        return entry;
    }
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    ++counters_.texturesCreated;
    return entry;
}

}  // namespace platform::sdl
