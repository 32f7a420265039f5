#include "common/Base64.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;
namespace base64 = hoplark::base64;

TEST(Base64, EncodesWithPaddingAndDecodesBack) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"f", "Zg=="},  // one byte left over: two digits and two pads
        {"fo", "Zm8="}, // two left over: three digits and one pad
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff"s, "+/8="}, // the last two digits of the alphabet
        {"\0\0\0"s, "AAAA"},
        {"\xff\xff\xff"s, "////"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64::encode(c.bytes), c.text);
        EXPECT_EQ(base64::decode(c.text), c.bytes);
    }
}

TEST(Base64, EveryByteValueSurvivesARoundTripAtEveryLength) {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(255 - b);
    for (std::size_t length : {253u, 254u, 255u, 256u}) {
        const std::string part = bytes.substr(0, length);
        const std::string text = base64::encode(part);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(base64::decode(text), part) << length << " bytes";
    }
}

TEST(Base64, MalformedTextDecodesToNothing) {
    for (const std::string& bad : {
             "Zg="s,      // not a multiple of four
             "Zm9vY"s,    // likewise
             "Z==="s,     // padding in the second place
             "===="s,     // padding only
             "Zg==Zm8="s, // padding before the last group
             "Zg=a"s,     // data after padding
             "Zm9\n"s,    // white space
             "Zm 9"s,     // likewise
             "Zm-_"s,     // the URL-safe alphabet
             "Zm9\x80"s,  // a byte outside ASCII
             "Zm9\0"s,    // a NUL
         }) {
        EXPECT_FALSE(base64::decode(bad).has_value()) << '"' << bad << '"';
    }
}

} // namespace
