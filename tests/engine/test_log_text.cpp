// Outside text on its way into a log line: escaped and cut, never able to end the line or steer a terminal.
#include "engine/log/Log.h"

#include <gtest/gtest.h>

namespace {

TEST(OutsideText, ControlCharactersSeparatorsOverridesAndBadBytesBecomeEscapes) {
    const struct {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text", "InvalidDisplayName", "InvalidDisplayName"},
        {"UTF-8 kept", "Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac", "Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac"},
        {"a forged line", "busy\n12:00:00.000 info [PLAYFAB] Login success!",
         "busy\\n12:00:00.000 info [PLAYFAB] Login success!"},
        {"carriage return and tab", "a\rb\tc", "a\\rb\\tc"},
        {"terminal escape", "\x1b[2Jgone", "\\x1b[2Jgone"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"C1 next line", "a\xc2\x85z", "a\\u{85}z"},
        {"line and paragraph separators", "a\xe2\x80\xa8z\xe2\x80\xa9", "a\\u{2028}z\\u{2029}"},
        {"right-to-left override", "\xe2\x80\xae" "evil", "\\u{202e}evil"},
        {"bytes that are not UTF-8", "a\xff\xc3(", "a\\xff\\xc3("},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(engine::log::outsideText(c.in), c.out);
    }
}

TEST(OutsideText, LongTextIsCutAtACharacterWithTheCountLeftOut) {
    const std::string huge(1 << 20, 'x');
    const std::string cut = engine::log::outsideText(huge, 100);
    EXPECT_EQ(cut, std::string(100, 'x') + "... (1048476 more bytes)");

    // A two-byte character straddling the limit is left out whole, never split.
    EXPECT_EQ(engine::log::outsideText("abc\xc3\xab", 4), "abc... (2 more bytes)");
    // An escape is never split either.
    EXPECT_EQ(engine::log::outsideText("ab\n", 3), "ab... (1 more bytes)");
    EXPECT_EQ(engine::log::outsideText("short", 100), "short");
}

} // namespace
