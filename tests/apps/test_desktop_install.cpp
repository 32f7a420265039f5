// A desktop install as a player's system gets it: `cmake --install` into a prefix, the prefix moved
// elsewhere (so neither the build tree nor the install path it was made for is anywhere near), then the
// game started the way a desktop starts it, from the launcher entry's Exec line, with no display.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kAppId = HOPLARK_APP_ID;

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The Exec line of a desktop entry without its field codes (%f, %U, ...).
std::string execCommand(const std::string& entry) {
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Exec=", 0) != 0) continue;
        std::string cmd = line.substr(5), out;
        for (std::size_t i = 0; i < cmd.size(); ++i) {
            if (cmd[i] == '%' && i + 1 < cmd.size()) {
                ++i;
                continue;
            }
            out += cmd[i];
        }
        return out;
    }
    return {};
}

TEST(DesktopInstall, AMovedInstallStartsFromItsLauncherEntryWithNoBuildTreeOrDisplay) {
    ScratchDir scratch("install");
    const fs::path staged = scratch.path / "staged";
    ASSERT_EQ(std::system(("\"" + std::string(CMAKE_COMMAND) + "\" --install \"" + HOPLARK_BUILD_DIR + "\" --prefix \"" +
                           staged.string() + "\" > \"" + (scratch.path / "install.log").string() + "\" 2>&1")
                              .c_str()),
              0)
        << readFile(scratch.path / "install.log");
    const fs::path prefix = scratch.path / "elsewhere" / "usr";
    fs::create_directories(prefix.parent_path());
    fs::rename(staged, prefix);

    // Where a desktop looks: programs, launcher entry, icons at every size, AppStream metadata, data.
    for (const char* program : {"hoplark", "hoplark-sim"}) EXPECT_TRUE(fs::is_regular_file(prefix / "bin" / program));
    const fs::path entry = prefix / "share/applications" / (kAppId + ".desktop");
    const fs::path metainfo = prefix / "share/metainfo" / (kAppId + ".metainfo.xml");
    ASSERT_TRUE(fs::is_regular_file(entry));
    ASSERT_TRUE(fs::is_regular_file(metainfo));
    EXPECT_NE(readFile(entry).find("Icon=" + kAppId + "\n"), std::string::npos);
    EXPECT_NE(readFile(metainfo).find("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>"),
              std::string::npos);
    for (int size : {16, 32, 48, 64, 128, 256, 512}) {
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = prefix / "share/icons/hicolor" / dim / "apps" / (kAppId + ".png");
        SDL_Surface* s = IMG_Load(icon.string().c_str());
        ASSERT_NE(s, nullptr) << icon;
        EXPECT_EQ(s->w, size);
        EXPECT_EQ(s->h, size);
        EXPECT_TRUE(SDL_ISPIXELFORMAT_ALPHA(s->format->format)) << "round corners need transparency";
        SDL_FreeSurface(s);
    }
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/hoplark/data/lang/fr.json"));
    // The desktop's own checkers (scripts/install-deps.sh installs them).
    EXPECT_EQ(std::system(("desktop-file-validate \"" + entry.string() + "\"").c_str()), 0);
    EXPECT_EQ(std::system(("appstreamcli validate --no-net \"" + metainfo.string() + "\" > /dev/null").c_str()), 0);

    // Started as the launcher would: its command on the PATH, from an empty folder, with no display.
    const std::string exec = execCommand(readFile(entry));
    ASSERT_FALSE(exec.empty());
    const fs::path home = scratch.path / "home", cwd = scratch.path / "cwd", log = scratch.path / "game.log";
    fs::create_directories(home);
    fs::create_directories(cwd);
    const fs::path shot = scratch.path / "shot.png";
    const std::string run = "cd \"" + cwd.string() + "\" && env -u DISPLAY -u WAYLAND_DISPLAY HOME=\"" + home.string() +
                            "\" XDG_DATA_HOME=\"" + (home / ".local/share").string() + "\" PATH=\"" +
                            (prefix / "bin").string() + ":/usr/bin:/bin\" ASAN_OPTIONS=detect_leaks=0 " + exec +
                            " --lang fr --screenshot \"" + shot.string() + "\" --quit-after 1 > \"" + log.string() +
                            "\" 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << readFile(log);
    const std::string out = readFile(log);
    EXPECT_EQ(out.find("no string tables found"), std::string::npos) << out;
    EXPECT_NE(out.find("currently loaded culture = French"), std::string::npos) << out;
    // Whether or not the machine has a sound device, probing for one prints nothing.
    EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << out;
    EXPECT_EQ(out.find("AL lib"), std::string::npos) << out;
    SDL_Surface* s = IMG_Load(shot.string().c_str());
    ASSERT_NE(s, nullptr) << out;
    EXPECT_EQ(s->w, 540);
    SDL_FreeSurface(s);
    // Its records went to the player's data folder, not next to the program.
    EXPECT_TRUE(fs::exists(home / ".local/share/hoplark"));
}

}  // namespace
