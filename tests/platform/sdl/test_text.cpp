/*
 * Checks text from the choice of a font face to the pixels, along with the cache that keeps
 * rendered strings. Most checks draw a label on a canvas and then count the bright pixels or take
 * their bounding box. That keeps them independent of exact glyph shapes, so limits are set as
 * ranges. The cache test works on counters instead, and the decoder is tested on its own.
 */
#include "platform/sdl/TextCache.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "Canvas.h"
#include "platform/sdl/FontLibrary.h"

namespace platform::sdl {
namespace {

using engine::Color;
using testing::Canvas;

struct Script {
    const char* name;
    const char* text;
    const char* family;  // the face expected to draw it
};

class ScriptTest : public ::testing::TestWithParam<Script> {};

TEST_P(ScriptTest, ChoosesAFaceWithEveryGlyphAndDrawsIt) {
    const Script& s = GetParam();
    Canvas canvas(320, 120);
    FontLibrary& fonts = canvas.renderer->fonts();
    int face = fonts.chooseFace(s.text, false);
    // A negative index means that no face was found, so the test must stop before using it.
    ASSERT_GE(face, 0);
    EXPECT_NE(fonts.face(face).family.find(s.family), std::string::npos) << fonts.face(face).family;
    // No tofu: the opened font itself (not only fontconfig's charset) has every glyph.
    TTF_Font* font = fonts.font(face, 40);
    ASSERT_NE(font, nullptr);
    for (char32_t c : FontLibrary::decodeUtf8(s.text)) {
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, c)) << std::hex << static_cast<std::uint32_t>(c);
    }

    engine::TextDraw t;
    t.text = s.text;
    t.position = {160, 60};
    t.height = 40;
    t.color = Color::white();
    canvas.frame.addText(t, 0, engine::Space::Screen);
    canvas.draw();
    int lit = 0;
    // White text on a background with red 0x10 makes red above 0x80 a pixel that is at least about
    // half covered.
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) lit += canvas.at(x, y).r > 0x80;
    EXPECT_GT(lit, 150);
    EXPECT_EQ(canvas.renderer->stats().textDraws, 1u);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptTest,
                         ::testing::Values(Script{"Latin", "Hoplark 1234", "DejaVu Sans"},
                                           Script{"Cyrillic", "Рекорд: 42", "DejaVu Sans"},
                                           Script{"Chinese", "最高分数", "Noto Sans CJK SC"},
                                           Script{"Japanese", "ハイスコア", "Noto Sans CJK JP"},
                                           Script{"Korean", "최고 점수", "Noto Sans CJK KR"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Bounding box of the lit pixels.
struct Box {
    // Starts inside out, so the first lit pixel sets all four sides. With no lit pixels right and
    // bottom stay at -1.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
// All four sides are inclusive pixel positions.
Box litBox(const Canvas& canvas) {
    Box b;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            if (canvas.at(x, y).r > 0x80)
                b.left = std::min(b.left, x), b.right = std::max(b.right, x), b.top = std::min(b.top, y),
                b.bottom = std::max(b.bottom, y);
    return b;
}

TEST(TextTest, AlignmentAndRotationPlaceTheText) {
    // Each call gets a canvas of its own, so the box holds one label alone. The anchor is the
    // centre of the canvas, (150, 150), and the checks allow for a pixel of blur around it.
    auto drawn = [](engine::TextAlign align, float rotation) {
        Canvas canvas(300, 300);
        engine::TextDraw t;
        t.text = "Score 99";
        t.position = {150, 150};
        t.height = 30;
        t.align = align;
        t.rotation = rotation;
        canvas.frame.addText(t, 0, engine::Space::Screen);
        canvas.draw();
        return litBox(canvas);
    };
    Box left = drawn(engine::TextAlign::Left, 0);
    EXPECT_GE(left.left, 149);
    EXPECT_GT(left.right, 200);
    Box right = drawn(engine::TextAlign::Right, 0);
    EXPECT_LE(right.right, 151);
    EXPECT_LT(right.left, 100);
    Box centre = drawn(engine::TextAlign::Center, 0);
    EXPECT_NEAR((centre.left + centre.right) / 2, 150, 3);
    EXPECT_NEAR((centre.top + centre.bottom) / 2, 150, 4);
    // Counter-clockwise by 90 degrees: the line reads upwards from the anchor.
    Box turned = drawn(engine::TextAlign::Left, 90);
    // A line of eight characters is much longer than it is high, so a box over three times as tall
    // as wide shows that the text really turned.
    EXPECT_GT(turned.bottom - turned.top, 3 * (turned.right - turned.left));
    EXPECT_LE(turned.bottom, 151 + 16);
    EXPECT_LT(turned.top, 100);
}

TEST(TextTest, WorldTextScalesWithTheCamera) {
    Canvas canvas(200, 400);  // 40 pixels per world unit
    engine::TextDraw t;
    t.text = "HOP";
    t.height = 1.0f;
    canvas.frame.addText(t, 0);
    canvas.draw();
    Box box = litBox(canvas);
    // Capitals fill most of the line height (40 pixels) and sit around the anchor at the centre.
    EXPECT_GT(box.bottom - box.top, 20);
    EXPECT_LT(box.bottom - box.top, 42);
    EXPECT_NEAR((box.top + box.bottom) / 2, 200, 6);
}

TEST(TextTest, CacheReusesTexturesAndStaysBounded) {
    Canvas canvas;
    engine::TextDraw t;
    t.text = "Best 12";
    t.position = {100, 100};
    t.height = 20;
    canvas.frame.addText(t, 0, engine::Space::Screen);
    canvas.draw();
    canvas.draw();
    canvas.frame.texts[0].color = Color::white().withAlpha(0.5f);  // fading does not make new textures
    canvas.draw();
    // The first draw creates the texture and the next two find it, hence one creation and two
    // hits. The alpha is not part of what identifies an entry, but the colour is: red makes a
    // second texture.
    TextCache& cache = canvas.renderer->textCache();
    EXPECT_EQ(cache.counters().texturesCreated, 1u);
    EXPECT_EQ(cache.counters().hits, 2u);
    canvas.frame.texts[0].color = Color::hex(0xFF0000);
    canvas.draw();
    EXPECT_EQ(cache.counters().texturesCreated, 2u);

    // With room for two entries, "three" pushes out "one", and the returning "one" pushes out
    // "two". That makes four creations and two evictions, with two entries left.
    TextCache small(canvas.sdl(), canvas.renderer->fonts(), 2);
    SDL_Color white{255, 255, 255, 255};
    for (const char* s : {"one", "two", "three", "one"}) EXPECT_NE(small.get(s, 16, false, white).texture, nullptr);
    EXPECT_EQ(small.size(), 2u);
    EXPECT_EQ(small.counters().texturesCreated, 4u);  // "one" was evicted by "three"
    EXPECT_EQ(small.counters().evictions, 2u);
    // An empty string has nothing to render, so callers must expect a null texture here.
    EXPECT_EQ(small.get("", 16, false, white).texture, nullptr);
}

TEST(TextTest, DecodesUtf8AndReplacesBrokenSequences) {
    EXPECT_EQ(FontLibrary::decodeUtf8("Aя最🙂"), (std::vector<char32_t>{U'A', U'я', U'最', U'🙂'}));
    // A lead byte cut off by the end of the text becomes one replacement character.
    EXPECT_EQ(FontLibrary::decodeUtf8("a\xC3"), (std::vector<char32_t>{U'a', 0xFFFD}));
    // Each byte of the unfinished sequence is replaced separately, and the "b" after it survives.
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \x9C escape.
    EXPECT_EQ(FontLibrary::decodeUtf8("\xE6\x9C" "b"), (std::vector<char32_t>{0xFFFD, 0xFFFD, U'b'}));
}

}  // namespace
}  // namespace platform::sdl
