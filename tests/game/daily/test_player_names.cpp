/*
 * These tests pin how player names are cleaned for display and checked before they are sent.
 * Display repairs a raw name and always yields something to show, while the sending check returns
 * an empty string to accept and a reason to refuse.
 */
#include "game/daily/PlayerNames.h"

#include "engine/ui/RichText.h"

#include <gtest/gtest.h>

TEST(PlayerNames, ControlAndInvisibleCharactersNeverReachARow) {
    struct Case {
        const char* raw;
        const char* shown;
    };
    const Case cases[] = {
        {"Ada", "Ada"},
        {"two\nlines\r\tand\x1b[31mansi", "twolinesand[31mansi"},
        {"\xe2\x80\xae" "desrever", "desrever"},                 // right-to-left override
        {"zero\xe2\x80\x8bwidth\xef\xbb\xbf", "zerowidth"},        // zero-width space, byte order mark
        {"line\xe2\x80\xa8sep", "linesep"},                        // line separator
        {"bad\xff\xfe utf8\xc3", "bad\xef\xbf\xbd\xef\xbf\xbd utf8\xef\xbf\xbd"},
        {"Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac", "Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac"},
        {"<color=red>x</color>", "<color=red>x</color>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(PlayerNames::clean(c.raw), c.shown);
        // The cleaned name must come back as one uncoloured span, so markup typed into a name
        // shows as plain text.
        const auto spans = engine::ui::parseRichText(PlayerNames::forLabel(c.raw), 10.0f, false);
        ASSERT_EQ(spans.size(), std::string(c.shown).empty() ? 0u : 1u);
        EXPECT_EQ(spans[0].text, c.shown);
        EXPECT_FALSE(spans[0].hasColor);
    }
    // A huge name from a hostile server is cut.
    const std::string shown = PlayerNames::clean(std::string(5000, 'W'));
    // The kept characters plus one ellipsis. The ellipsis is three bytes but counts as one,
    // because length counts characters.
    EXPECT_EQ(PlayerNames::length(shown), PlayerNames::kMaxShown + 1);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xe2\x80\xa6");
}

TEST(PlayerNames, TheServersBoundsAreCheckedBeforeSending) {
    EXPECT_FALSE(PlayerNames::whyRefused("ab").empty());
    EXPECT_FALSE(PlayerNames::whyRefused("  ab  ").empty()) << "spaces at the ends do not count";
    EXPECT_TRUE(PlayerNames::whyRefused("abc").empty());
    EXPECT_TRUE(PlayerNames::whyRefused("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e").empty()) << "three characters";
    EXPECT_TRUE(PlayerNames::whyRefused(std::string(25, 'x')).empty());
    EXPECT_FALSE(PlayerNames::whyRefused(std::string(26, 'x')).empty());
    // Four visible letters fit the bounds, so the zero-width space alone causes the refusal. The
    // literal is split because "c" and "d" would otherwise extend the hex escape.
    EXPECT_FALSE(PlayerNames::whyRefused("ab\xe2\x80\x8b" "cd").empty());
    std::string typed = "Zo\xc3\xab";
    // Both bytes of the last letter must go, or half a character would remain.
    PlayerNames::popLastCharacter(typed);
    EXPECT_EQ(typed, "Zo");
}
