#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include <SDL.h>

#include "platform/sdl/FontLibrary.h"

namespace platform::sdl {

// Rendered strings as textures, keyed by (text, line height in pixels, weight, colour) and bounded by a
// least-recently-used policy. Opacity is not part of the key: it is applied as the texture's alpha
// modulation, so fading text does not create a texture per frame.
class TextCache {
public:
    TextCache(SDL_Renderer* renderer, FontLibrary& fonts, std::size_t capacity = 256);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    struct Entry {
        SDL_Texture* texture = nullptr;  // null when the string cannot be drawn (empty, no font)
        int width = 0;
        int height = 0;
        int face = -1;
    };

    // The texture of a string, drawn with the preferred font family where it has every glyph.
    // Transient: valid until the next get() (which may evict it).
    const Entry& get(std::string_view utf8, int lineHeightPx, bool bold, SDL_Color rgb, std::string_view font = {});

    struct Counters {
        std::uint64_t texturesCreated = 0;
        std::uint64_t hits = 0;
        std::uint64_t evictions = 0;
    };
    const Counters& counters() const { return counters_; }
    std::size_t size() const { return entries_.size(); }
    std::size_t capacity() const { return capacity_; }
    void clear();

private:
    struct Slot {
        std::string key;
        Entry entry;
    };
    Entry render(std::string_view utf8, int lineHeightPx, bool bold, SDL_Color rgb, std::string_view font);

    SDL_Renderer* renderer_;
    FontLibrary& fonts_;
    std::size_t capacity_;
    std::list<Slot> lru_;  // most recently used first
    std::unordered_map<std::string, std::list<Slot>::iterator> entries_;
    Counters counters_;
    std::string key_;  // scratch: lookups build their key here instead of allocating one each time
};

}  // namespace platform::sdl
