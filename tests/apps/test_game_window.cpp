// The game as a user starts it for a picture: no display, a PNG of the last frame.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <sys/wait.h>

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

// A bad command line is refused before any window: one line naming the option, exit 2, and never a game that
// runs on (a NaN deadline would never come due; the timeout turns that into a failure here).
TEST(GameWindow, BadCommandLinesExitTwoWithOneLine) {
    const std::pair<const char*, const char*> cases[] = {{"--bogus", "--bogus"},
                                                         {"--mode sometimes", "--mode"},
                                                         {"--screenshot x.png --quit-after nan", "--quit-after"},
                                                         {"--replay no-such-replay.rep", "no such file"},
                                                         {"--screenshot x.png --quit-after 1 --server ftp://127.0.0.1:8077", "--server"}};
    for (const auto& [args, says] : cases) {
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 " + std::string(HOPLARK_GAME_PATH) + " " + args +
                                " --data-dir hoplark-window-bad-options-data 2>&1 >/dev/null";
        FILE* game = popen(cmd.c_str(), "r");
        ASSERT_NE(game, nullptr);
        std::string err;
        char buf[4096];
        while (fgets(buf, sizeof buf, game) != nullptr) err += buf;
        const int status = pclose(game);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args << ": " << err;
        EXPECT_EQ(err.rfind("hoplark: ", 0), 0u) << args << ": " << err;
        EXPECT_NE(err.find(says), std::string::npos) << args << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << args << ": " << err;
    }
    std::system("rm -rf hoplark-window-bad-options-data");
}

// A replay played in the window (here drawn off screen, a tick per frame) ends as the simulator's run it was
// recorded from: the same score, at the same tick, in the same state.
TEST(GameWindow, AReplayPlaysToTheEndOfTheRunItWasRecordedFrom) {
    const std::string replay = "hoplark-window-replay-test.rep", png = "hoplark-window-replay-test.png";
    const std::string data = "hoplark-window-replay-test-data";
    std::system(("rm -rf " + data + " && mkdir -p " + data).c_str());
    const std::string record = std::string(HOPLARK_SIM_PATH) + " --mode daily --seed 17202612 --input bot --seconds 600 --json --record " + replay;
    FILE* sim = popen(record.c_str(), "r");
    ASSERT_NE(sim, nullptr);
    std::string simOut;
    char buf[4096];
    while (fgets(buf, sizeof buf, sim) != nullptr) simOut += buf;
    ASSERT_EQ(pclose(sim), 0);
    const std::string scoreField = "\"score\":";
    const std::size_t at = simOut.find(scoreField);
    ASSERT_NE(at, std::string::npos);
    const int simScore = std::atoi(simOut.c_str() + at + scoreField.size());

    const std::string play = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(HOPLARK_GAME_PATH) + " --replay " + replay +
                             " --screenshot " + png + " --quit-after 40 --replay-report --data-dir " + data + " 2>/dev/null";
    FILE* game = popen(play.c_str(), "r");
    ASSERT_NE(game, nullptr);
    std::string report;
    while (fgets(buf, sizeof buf, game) != nullptr) report += buf;
    EXPECT_EQ(pclose(game), 0);
    EXPECT_NE(report.find("\"ended\":true"), std::string::npos) << report;
    EXPECT_NE(report.find("\"sameEnd\":true"), std::string::npos) << report;
    EXPECT_NE(report.find(scoreField + std::to_string(simScore) + ","), std::string::npos) << report << " vs " << simScore;
    // A replay is nobody's run: nothing of it is kept.
    EXPECT_FALSE(std::system(("test -d " + data + "/replays").c_str()) == 0);
    std::remove(replay.c_str());
    std::remove(png.c_str());
    std::system(("rm -rf " + data).c_str());
}

}  // namespace
