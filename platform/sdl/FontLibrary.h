#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <SDL_ttf.h>

struct _FcConfig;
struct _FcCharSet;

namespace platform::sdl {

// The fonts text is drawn with: faces found through fontconfig (a Latin/Cyrillic face and the CJK faces,
// plus whatever fontconfig offers for scripts neither covers), opened with SDL2_ttf at the sizes asked for.
class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    struct Face {
        std::string file;
        int index = 0;  // face within a collection file
        std::string family;
        bool bold = false;
    };

    // False when not even a fallback face was found (text is then not drawn).
    bool available() const { return !faces_.empty(); }

    // The face to draw a UTF-8 string with: the named family if it has every glyph, else the first
    // preferred face (by script) that has them all, else the face that has the most of them. -1 when no
    // face exists. (Han characters look different in Chinese, Japanese and Korean faces, which the
    // script alone cannot tell: the family names the language's face.)
    int chooseFace(std::string_view utf8, bool bold, std::string_view family = {});
    // Whether SDL_ttf shapes text with HarfBuzz (ligatures, kerning, complex scripts).
    static bool shapesWithHarfBuzz();
    const Face& face(int id) const { return faces_[static_cast<std::size_t>(id)]; }
    bool covers(int faceId, char32_t codepoint) const;

    // The face opened so that a line of text is `lineHeightPx` tall. Owned by the library; stays valid
    // until the library is destroyed or more than a few dozen sizes were opened since (transient: do not keep).
    TTF_Font* font(int faceId, int lineHeightPx);

    static std::vector<char32_t> decodeUtf8(std::string_view utf8);

private:
    int resolve(const std::string& family, bool bold);
    int fallbackFor(const std::vector<char32_t>& missing, bool bold);
    int addFace(void* pattern, bool bold);
    float heightPerPoint(int faceId);

    _FcConfig* config_ = nullptr;
    std::vector<Face> faces_;
    std::vector<_FcCharSet*> charsets_;
    std::vector<float> heightPerPoint_;
    std::map<std::pair<std::string, bool>, int> byFamily_;
    struct OpenFont {
        TTF_Font* font = nullptr;
        unsigned long long lastUse = 0;
    };
    std::map<std::pair<int, int>, OpenFont> open_;
    unsigned long long uses_ = 0;
    bool ttfStarted_ = false;
};

}  // namespace platform::sdl
