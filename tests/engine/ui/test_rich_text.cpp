/*
 * Turns markup into styled spans, lays those spans out as lines of runs, and checks the text,
 * style and size that come out. Parsing is checked first on its own, then its spans are fed to
 * layoutText for wrapping and shrinking. Layout uses a measurer with fixed advances, so expected
 * widths can be worked out by hand. The last test sends hostile-looking names through
 * escapeRichText and back through the parser, which must show them letter for letter.
 */
#include "engine/ui/RichText.h"
#include "engine/ui/TextMeasurer.h"

#include <gtest/gtest.h>

using namespace engine::ui;

namespace {

// A line holds one run per stretch of style, so the runs are joined: a bold "10" followed by a
// plain "m" compares as "10m".
std::vector<std::string> lineTexts(const TextLayout& l) {
    std::vector<std::string> out;
    for (const TextLine& line : l.lines) {
        std::string s;
        for (const TextRun& r : line.runs)
            s += r.text;
        out.push_back(s);
    }
    return out;
}

} // namespace

TEST(RichText, ParsesTheTagSubsetAndKeepsEverythingElseLiteral) {
    struct Case {
        const char* markup;
        std::vector<std::string> texts;
        std::vector<bool> bold;
        std::vector<float> sizes;
    };
    // Styles nest, so "bold" keeps the 20 of the size tag around it. A tag with a bad value, or a
    // closing tag with nothing open, stays in the text. In the last row the first closing tag ends
    // only the inner bold; "deep" is still bold and joins "two" in one span.
    const Case cases[] = {
        {"<b>Best</b> 250", {"Best", " 250"}, {true, false}, {10, 10}},
        {"x <size=20>big <b>bold</b></size>", {"x ", "big ", "bold"}, {false, false, true}, {10, 20, 20}},
        {"a < b and c > d", {"a < b and c > d"}, {false}, {10}},
        {"</b>unopened</size>", {"</b>unopened</size>"}, {false}, {10}},
        {"<size=-3>bad</size><color=#12>x</color>",
         {"<size=-3>bad</size><color=#12>x</color>"},
         {false},
         {10}},
        {"<b><b>two</b>deep</b>", {"twodeep"}, {true}, {10}},
    };
    for (const Case& c : cases) {
        auto spans = parseRichText(c.markup, 10.0f, false);
        // Must stop the test on a mismatch, since the loop indexes the expected lists by span.
        ASSERT_EQ(spans.size(), c.texts.size()) << c.markup;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].text, c.texts[i]) << c.markup;
            EXPECT_EQ(spans[i].bold, c.bold[i]) << c.markup;
            EXPECT_FLOAT_EQ(spans[i].size, c.sizes[i]) << c.markup;
        }
    }
    auto coloured = parseRichText("<color=#ff8000>x</color>y", 10.0f, false);
    ASSERT_EQ(coloured.size(), 2u);
    EXPECT_TRUE(coloured[0].hasColor);
    EXPECT_EQ(coloured[0].color, engine::Color::hex(0xff8000));
    EXPECT_FALSE(coloured[1].hasColor);
    EXPECT_EQ(stripRichText("<b>10</b> <color=#ffffffcc>m</color>"), "10 m");
}

TEST(RichText, WrapsAtSpacesAndBetweenCjkCharactersButNeverBeforeClosingPunctuation) {
    FixedAdvanceMeasurer m; // 0.5 per narrow character, 1 per wide one, at line height 10: 5 and 10
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    };
    // Eleven narrow characters at 5 make 55, so the first row fits its box exactly and the limit
    // is inclusive; the space at the break is dropped. The split word gets 30 / 5 = 6 characters
    // on its first line.
    const Case cases[] = {
        {"hello world foo", 55.0f, {"hello world", "foo"}},
        {"hello world foo", 1000.0f, {"hello world foo"}},
        {"one\ntwo three", 1000.0f, {"one", "two three"}},
        {"abcdefghij", 30.0f, {"abcdef", "ghij"}}, // a word wider than the box is split
        {"今日は良い天気です。", 40.0f, {"今日は良", "い天気で", "す。"}}, // "。" stays with its word
        {"<b>10</b>m away", 20.0f, {"10m", "away"}},                       // one word across styles
    };
    for (const Case& c : cases) {
        TextLayoutOptions o;
        o.maxWidth = c.width;
        TextLayout l = layoutText(parseRichText(c.text, 10.0f, false), o, m);
        EXPECT_EQ(lineTexts(l), c.lines) << c.text;
        for (const TextLine& line : l.lines)
            EXPECT_LE(line.width, c.width + 0.01f) << c.text;
    }
}

TEST(RichText, ShrinksToTheLargestScaleThatFits) {
    FixedAdvanceMeasurer m;
    TextLayoutOptions o;
    o.maxWidth = 100.0f;
    o.maxHeight = 20.0f;
    // With wrapping off, scaling is the only way left to fit the width.
    o.wrap = false;
    o.shrinkToFit = true;
    o.minScale = 0.2f;
    // 40 characters at 0.5 per unit of height: 20 units wide per unit of height; 100 wide needs height 5.
    TextLayout l = layoutText(parseRichText(std::string(40, 'x'), 10.0f, false), o, m);
    EXPECT_TRUE(l.fits);
    EXPECT_NEAR(l.scale, 0.5f, 0.011f);
    EXPECT_LE(l.width, 100.0f);

    // At 0.8 the text is still 200 * 0.8 = 160 wide in a box of 100.
    o.minScale = 0.8f; // cannot shrink far enough: reports it, at the smallest size allowed
    l = layoutText(parseRichText(std::string(40, 'x'), 10.0f, false), o, m);
    EXPECT_FALSE(l.fits);
    EXPECT_FLOAT_EQ(l.scale, 0.8f);
}

TEST(RichText, EscapedTextShowsAsGivenInsideMarkupAndChangesNothingAroundIt) {
    const std::string names[] = {
        "<color=#ff0000>red</color>", "<size=200>huge", "<b>", "</b></size></color>", "plain",
        "</noparse><b>out", "<noparse>in", "</noparse", "</noparse</noparse>>", "", "a<b>b</noparse>c</b>",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Between a bold and a coloured part, as a row would hold it.
        const std::string markup = "<b>1.</b> " + escapeRichText(name) + " <color=#00ff00>9</color>";
        const auto spans = parseRichText(markup, 10.0f, false);
        std::string shown;
        for (const TextSpan& s : spans) shown += s.text;
        // Joined before comparing, because escaping may spread one name over several spans.
        EXPECT_EQ(shown, "1. " + name + " 9");
        for (const TextSpan& s : spans) {
            EXPECT_FLOAT_EQ(s.size, 10.0f);
            // The closing 9 is meant to be coloured, so it leaves after the size check. No name
            // may contain a 9, or its span would skip the checks below.
            if (s.text.find('9') != std::string::npos) continue;
            EXPECT_FALSE(s.hasColor);
            if (s.text != "1.") {
                EXPECT_FALSE(s.bold) << s.text;
            }
        }
    }
    // Stripping drops the noparse pair itself but leaves the tags inside it as text.
    EXPECT_EQ(stripRichText("<noparse><b>x</b></noparse>"), "<b>x</b>");
}
