// The game as a user starts it for a picture: no display, a PNG of the last frame.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <string>

namespace {

TEST(GameWindow, AScreenshotWithoutADisplayShowsTheRingAndThePlayer) {
    const std::string png = "hoplark-window-test.png";
    const std::string data = "hoplark-window-test-data";
    // A player outside the consent rules, as an earlier start found: no popup over the field, nobody asked.
    std::system(("rm -rf " + data + " && mkdir -p " + data).c_str());
    if (std::FILE* f = std::fopen((data + "/prefs.json").c_str(), "w")) {
        std::fputs("{\"ints\": {\"Gdpr.IsGdprApplicable\": 0}}\n", f);
        std::fclose(f);
    }
    std::string cmd = std::string(HOPLARK_GAME_PATH) + " --screenshot " + png + " --quit-after 1.2 --data-dir " + data +
                      " --mode classic > /dev/null 2>&1";
    // No display at all: the screenshot path must not need one.
    ASSERT_EQ(std::system(("env -u DISPLAY -u WAYLAND_DISPLAY " + cmd).c_str()), 0);
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 540);
    EXPECT_EQ(s->h, 960);
    // At 1.2 s the ball is high above the ring, which sits in the lower half of the view.
    int whiteUpper = 0, whiteLower = 0, background = 0;
    const auto* px = static_cast<const Uint8*>(s->pixels);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            const Uint8* p = px + y * s->pitch + x * 4;
            bool white = p[0] > 220 && p[1] > 220 && p[2] > 220;
            if (white) (y < s->h / 2 ? whiteUpper : whiteLower)++;
            background += !white && p[2] > p[0];
        }
    SDL_FreeSurface(s);
    std::remove(png.c_str());
    std::system(("rm -rf " + data).c_str());
    EXPECT_GT(whiteUpper, 100) << "the player";
    EXPECT_GT(whiteLower, 1000) << "the ring and the opening circles";
    EXPECT_GT(background, 540 * 960 / 2) << "the background";
}

}  // namespace
