/*
 * Picks a font face for a piece of text and opens it at the size that fits a line height.
 * chooseFace tries the wanted family, then a Latin and a CJK default, then whatever fontconfig
 * offers for the characters still missing, and returns a face id; font() turns that id into an
 * open SDL_ttf font. A face id is an index into three parallel vectors (faces, character sets,
 * height ratios) that only grow, so ids stay valid for the library's lifetime. Family lookups,
 * height ratios and open fonts are cached.
 */
#include "platform/sdl/FontLibrary.h"

#include <algorithm>
#include <cmath>

#include <fontconfig/fontconfig.h>

#include "engine/log/Log.h"
#include "engine/ui/TextMeasurer.h"

namespace platform::sdl {

namespace {

constexpr std::string_view kTag = "FONT";
constexpr const char* kLatin = "DejaVu Sans";
constexpr const char* kChinese = "Noto Sans CJK SC";
constexpr const char* kJapanese = "Noto Sans CJK JP";
constexpr const char* kKorean = "Noto Sans CJK KR";
// Counts pairs of face and point size, so one face open at three sizes takes three places.
constexpr std::size_t kMaxOpenFonts = 96;

bool inRange(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }
bool isKana(char32_t c) { return inRange(c, 0x3040, 0x30FF) || inRange(c, 0x31F0, 0x31FF); }
bool isHangul(char32_t c) {
    return inRange(c, 0x1100, 0x11FF) || inRange(c, 0x3130, 0x318F) || inRange(c, 0xAC00, 0xD7AF);
}
// Also takes in CJK punctuation and fullwidth forms, so a string whose only such character is an
// ideographic full stop (U+3002) still tries a CJK font first.
bool isHan(char32_t c) {
    return inRange(c, 0x4E00, 0x9FFF) || inRange(c, 0x3400, 0x4DBF) || inRange(c, 0xF900, 0xFAFF) ||
           inRange(c, 0x3000, 0x303F) || inRange(c, 0xFF00, 0xFFEF);
}
// Characters a font need not have to draw a string well.
bool ignorable(char32_t c) { return c < 0x20 || c == 0x7F || inRange(c, 0x200B, 0x200F) || c == 0xFEFF; }

}  // namespace

FontLibrary::FontLibrary() {
    // TTF_Init counts its callers, so several libraries (tests, the bench) may live side by side.
    if (TTF_Init() == 0)
        ttfStarted_ = true;
    else
        engine::log::error(kTag, "SDL_ttf failed to start: {}", TTF_GetError());
    config_ = FcInitLoadConfigAndFonts();
    if (!config_) engine::log::error(kTag, "fontconfig could not load its configuration; text is not drawn");
    // Fontconfig answers with the closest font it has, so -1 here means no usable font at all, not
    // just that this family is missing. The answer stays cached for chooseFace.
    if (config_ && resolve(kLatin, false) < 0)
        engine::log::error(kTag, "no font found through fontconfig; text is not drawn");
    if (!shapesWithHarfBuzz()) engine::log::info(kTag, "SDL_ttf has no HarfBuzz: text is laid out without shaping");
}

FontLibrary::~FontLibrary() {
    // Fonts must be closed before TTF_Quit. The two guards below skip the shutdown of whatever did
    // not start.
    for (auto& [key, open] : open_) TTF_CloseFont(open.font);
    for (FcCharSet* cs : charsets_) FcCharSetDestroy(cs);
    if (config_) FcConfigDestroy(config_);
    if (ttfStarted_) TTF_Quit();
}

std::vector<char32_t> FontLibrary::decodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    // One slot per byte: exact for ASCII and more than enough for longer sequences.
    out.reserve(s.size());
    // The measurer's decoding, so that a broken sequence is the same replacement character in both.
    for (std::size_t i = 0; i < s.size();)
        out.push_back(engine::ui::decodeUtf8At(s, i));
    return out;
}

// Registers the face a fontconfig match describes and returns its id, or -1 when the match has no
// file or no character set. The match still belongs to the caller, who destroys it afterwards, so
// everything kept is copied or referenced here.
int FontLibrary::addFace(void* patternPtr, bool bold) {
    auto* pattern = static_cast<FcPattern*>(patternPtr);
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file) return -1;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    FcPatternGetString(pattern, FC_FAMILY, 0, &family);
    std::string path = reinterpret_cast<const char*>(file);
    // The same file and index give the same id. A family without a bold face can so answer both
    // weights with one id, and the stored bold flag stays that of the first request.
    for (std::size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i].file == path && faces_[i].index == index) return static_cast<int>(i);
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &charset) != FcResultMatch || !charset) return -1;
    faces_.push_back({path, index, family ? reinterpret_cast<const char*>(family) : "", bold});
    // Takes a reference of our own, released in the destructor. The three push_backs must stay
    // together, as one id indexes all three vectors.
    charsets_.push_back(FcCharSetCopy(charset));
    // Zero means not measured yet; heightPerPoint fills it in on first use.
    heightPerPoint_.push_back(0.0f);
    return static_cast<int>(faces_.size() - 1);
}

int FontLibrary::resolve(const std::string& family, bool bold) {
    auto key = std::make_pair(family, bold);
    if (auto it = byFamily_.find(key); it != byFamily_.end()) return it->second;
    int id = -1;
    if (config_) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // The best match may belong to another family when the wanted one is not installed, which
        // is why chooseFace checks coverage and does not trust the name.
        if (FcPattern* match = FcFontMatch(config_, pattern, &result)) {
            id = addFace(match, bold);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    // A failure is remembered too, so an unknown family is searched for once.
    byFamily_[key] = id;
    return id;
}

// Asks fontconfig for a sans-serif face that has the given characters. The match is the closest
// one and may lack some of them, so the caller has to count. Unlike resolve, the answer is not
// cached.
int FontLibrary::fallbackFor(const std::vector<char32_t>& missing, bool bold) {
    if (!config_ || missing.empty()) return -1;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* charset = FcCharSetCreate();
    for (char32_t c : missing) FcCharSetAddChar(charset, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    int id = -1;
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config_, pattern, &result)) {
        id = addFace(match, bold);
        FcPatternDestroy(match);
    }
    // The pattern keeps its own reference to the set, so both are released here.
    FcCharSetDestroy(charset);
    FcPatternDestroy(pattern);
    return id;
}

// The id -1 covers nothing, so callers can pass a failed lookup without a test.
bool FontLibrary::covers(int faceId, char32_t c) const {
    return faceId >= 0 && static_cast<std::size_t>(faceId) < charsets_.size() &&
           FcCharSetHasChar(charsets_[static_cast<std::size_t>(faceId)], c);
}

bool FontLibrary::shapesWithHarfBuzz() {
    int major = 0, minor = 0, patch = 0;
    TTF_GetHarfBuzzVersion(&major, &minor, &patch);
    // SDL_ttf reports 0.0.0 when it was built without HarfBuzz.
    return major > 0 || minor > 0;
}

// Returns one face for the whole string, never a mix. Text that is empty or holds only ignorable
// characters is covered by any face, so it gets the first one that resolves. The result is -1 when
// nothing does, and font() answers that with nullptr.
int FontLibrary::chooseFace(std::string_view utf8, bool bold, std::string_view family) {
    std::vector<char32_t> chars;
    bool kana = false, hangul = false, han = false;
    for (char32_t c : decodeUtf8(utf8)) {
        if (ignorable(c)) continue;
        kana |= isKana(c);
        hangul |= isHangul(c);
        han |= isHan(c);
        chars.push_back(c);
    }
    // Han characters are shared by the three languages but drawn differently; kana or hangul tell which.
    const char* cjk = kana ? kJapanese : hangul ? kKorean : kChinese;
    const char* preferred[2] = {kLatin, cjk};
    // Text with any CJK character tries the CJK font first. Two Han characters alone pick the
    // Chinese font; one kana added to them picks the Japanese one.
    if (kana || hangul || han) std::swap(preferred[0], preferred[1]);

    auto coverage = [&](int id) {
        return std::count_if(chars.begin(), chars.end(), [&](char32_t c) { return covers(id, c); });
    };
    if (!family.empty()) {
        int id = resolve(std::string(family), bold);
        if (id >= 0 && coverage(id) == static_cast<std::ptrdiff_t>(chars.size())) return id;
    }
    int best = -1;
    // Starts below zero so that a face covering none of the characters is still preferred to no
    // face.
    std::ptrdiff_t bestCount = -1;
    for (const char* family : preferred) {
        int id = resolve(family, bold);
        if (id < 0) continue;
        std::ptrdiff_t n = coverage(id);
        if (n == static_cast<std::ptrdiff_t>(chars.size())) return id;
        if (n > bestCount) best = id, bestCount = n;
    }
    std::vector<char32_t> missing;
    for (char32_t c : chars)
        if (!covers(best, c)) missing.push_back(c);
    int fallback = fallbackFor(missing, bold);
    // The fallback was chosen for the missing characters only, so it is counted over the whole
    // string. If the best face has 7 of 10, the fallback needs at least 8 to replace it.
    if (fallback >= 0 && coverage(fallback) > bestCount) best = fallback;
    return best;
}

// Pixels of line height per point of font size, measured once per face. The id must be valid: it
// is used as an index without a check, and font() tests it beforehand.
float FontLibrary::heightPerPoint(int faceId) {
    float& ratio = heightPerPoint_[static_cast<std::size_t>(faceId)];
    if (ratio > 0.0f) return ratio;
    constexpr int kProbePoints = 100;
    const Face& f = face(faceId);
    // Set before the probe, so a face that cannot be opened keeps 1.0 and is not probed again.
    ratio = 1.0f;
    if (TTF_Font* probe = TTF_OpenFontIndex(f.file.c_str(), kProbePoints, f.index)) {
        // A height of 117 pixels at 100 points gives 1.17. The floor of 0.1 keeps the ratio usable
        // as a divisor and distinct from the "not measured" zero.
        ratio = std::max(0.1f, static_cast<float>(TTF_FontHeight(probe)) / kProbePoints);
        TTF_CloseFont(probe);
    }
    return ratio;
}

// The returned font stays owned by the library, and a later call may close it to make room, so
// callers should ask again and not keep the pointer.
TTF_Font* FontLibrary::font(int faceId, int lineHeightPx) {
    if (!ttfStarted_ || faceId < 0 || static_cast<std::size_t>(faceId) >= faces_.size()) return nullptr;
    // For a 35 pixel line and a ratio of 1.17, 35 / 1.17 = 29.9 rounds to 30 points. Very small or
    // negative heights end at 1 point.
    int points = std::max(1, static_cast<int>(std::lround(static_cast<float>(lineHeightPx) / heightPerPoint(faceId))));
    auto key = std::make_pair(faceId, points);
    // A running counter serves as the clock for lastUse; the smallest value marks the font to
    // close first.
    ++uses_;
    if (auto it = open_.find(key); it != open_.end()) {
        it->second.lastUse = uses_;
        return it->second.font;
    }
    if (open_.size() >= kMaxOpenFonts) {
        // The least recently used size goes: the sizes in use stay open, however many come and go.
        auto oldest = std::min_element(open_.begin(), open_.end(),
                                       [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        TTF_CloseFont(oldest->second.font);
        open_.erase(oldest);
    }
    const Face& f = face(faceId);
    TTF_Font* font = TTF_OpenFontIndex(f.file.c_str(), points, f.index);
    if (!font) {
        engine::log::error(kTag, "cannot open {} (face {}): {}", f.file, f.index, TTF_GetError());
        return nullptr;
    }
    // Left to right for every language we ship; HarfBuzz guesses the script of each string.
    if (shapesWithHarfBuzz()) TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
    // Only a font that opened is stored, so a failed one is tried again at the next call.
    open_[key] = {font, uses_};
    return font;
}

}  // namespace platform::sdl
