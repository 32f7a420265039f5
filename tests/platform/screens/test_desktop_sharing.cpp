// The desktop's share sheet and where it puts pictures.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "game/services/Sharing.h"
#include "platform/desktop/Paths.h"
#include "platform/sdl/DesktopSharing.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope (unset when `value` is empty), restoring it afterwards.
class EnvVar {
public:
    // The old value is copied into a string before anything changes, because setenv and unsetenv
    // may overwrite the memory getenv points at. nullopt removes the variable, while an empty
    // string would set it to an empty value.
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    // Objects for the same variable may be nested: they are destroyed in reverse order, and each
    // puts back what it found, so the outermost one restores the original state.
    ~EnvVar() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Not copied, so the name must outlive the object; the tests pass string literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PicturesFolder, ReadsUserDirsAsTheShellWould) {
    const fs::path home = "/home/ada";
    struct Case {
        const char* what;
        // The file's text after C++ has read the literal: in the case of the escaped characters
        // the parser gets a backslash before each inner quote and must drop it.
        const char* text;
        const char* expected;  // "" = not set
    } cases[] = {
        {"the usual line", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n",
         "/home/ada/Pictures"},
        {"an absolute path", "XDG_PICTURES_DIR=\"/data/photos\"", "/data/photos"},
        {"escaped characters", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"", "/home/ada/My \"Pics\""},
        {"the last assignment wins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"", "/home/ada/B"},
        {"comments and blanks", "# XDG_PICTURES_DIR=\"$HOME/No\"\n\n  XDG_PICTURES_DIR=\"$HOME/Yes\"", "/home/ada/Yes"},
        {"a relative path is not a folder", "XDG_PICTURES_DIR=\"Pictures\"", ""},
        {"an unclosed quote", "XDG_PICTURES_DIR=\"$HOME/Pictures", ""},
        {"not set", "XDG_MUSIC_DIR=\"$HOME/Music\"", ""},
        {"not this variable", "XDG_PICTURES_DIRECTORY=\"$HOME/X\"", ""},
    };
    // An expected "" becomes an empty path, so the refused cases pass only when the parser returns
    // an empty path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::desktop::picturesDirFromUserDirs(c.text, home), fs::path(c.expected));
    }
}

// Walks the sources from weakest to strongest: Pictures under HOME, then the variable, then the
// user-dirs.dirs file. The config folder does not exist until the test makes it, so the first two
// checks run without a file.
TEST(PicturesFolder, FallsBackToTheEnvironmentThenToPicturesInTheHome) {
    ScratchDir dir("pictures-folder");
    EnvVar home("HOME", dir.path.string());
    EnvVar config("XDG_CONFIG_HOME", (dir.path / "config").string());
    EnvVar pictures("XDG_PICTURES_DIR", std::nullopt);
    EXPECT_EQ(platform::desktop::picturesDirectory(), dir.path / "Pictures");
    {
        // No shell expands this value, so the code under test has to replace $HOME itself.
        EnvVar set("XDG_PICTURES_DIR", "$HOME/Shots");
        EXPECT_EQ(platform::desktop::picturesDirectory(), dir.path / "Shots");
        fs::create_directories(dir.path / "config");
        ScratchDir::write(dir.path / "config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
        EXPECT_EQ(platform::desktop::picturesDirectory(), dir.path / "Bilder") << "the file wins";
    }
    // Hides the scratch HOME set above. The user-dirs.dirs file is still there, yet without a home
    // the result must be empty and the error filled in.
    EnvVar noHome("HOME", std::nullopt);
    std::string error;
    EXPECT_TRUE(platform::desktop::picturesDirectory(&error).empty());
    EXPECT_FALSE(error.empty());
}

TEST(DesktopShareSheet, SavesEachShareAsANewPngAndSaysWhere) {
    LogCapture log;
    ScratchDir dir("share-sheet");
    platform::sdl::DesktopShareSheet sheet(dir.path / "Pictures" / "Hoplark");
    Screenshot shot;
    shot.width = 3;
    shot.height = 2;
    // Six pixels of four bytes, with red rising by 40: 0, 40, 80, 120, 160, 200. Each pixel
    // differs, so a swapped row or column shows up.
    for (int i = 0; i < 6; ++i) shot.rgba.insert(shot.rgba.end(), {static_cast<std::uint8_t>(40 * i), 10, 200, 255});

    // Two shares back to back, so their times will nearly always fall in the same second and a
    // name made from the time alone would clash.
    ShareOutcome first = sheet.share(shot, "text");
    ShareOutcome second = sheet.share(shot, "text");
    ASSERT_TRUE(first.ok) << first.message;
    ASSERT_TRUE(second.ok) << second.message;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir.path / "Pictures" / "Hoplark")) files.push_back(e.path());
    ASSERT_EQ(files.size(), 2u) << "a second share in the same second keeps the first picture";
    for (const fs::path& f : files) {
        EXPECT_EQ(f.extension(), ".png");
        EXPECT_TRUE(first.message.find(f.string()) != std::string::npos ||
                    second.message.find(f.string()) != std::string::npos)
            << f << " is not named in what the player is told";
        SDL_Surface* loaded = IMG_Load(f.string().c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        // Fixes the byte order to red, green, blue, alpha, whatever format the loader chose.
        SDL_Surface* png = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(png->w, 3);
        EXPECT_EQ(png->h, 2);
        // Steps a row by pitch, since rows may be padded. Row 1, column 2 is pixel 1 * 3 + 2 = 5,
        // whose red is 40 * 5 = 200.
        const auto* p = static_cast<const Uint8*>(png->pixels) + png->pitch + 4 * 2;  // row 1, column 2
        EXPECT_EQ(p[0], 200);
        EXPECT_EQ(p[2], 200);
        SDL_FreeSurface(png);
    }

    // A folder that cannot be made: the player is told, nothing is written.
    ScratchDir::write(dir.path / "file", "x");
    // Its parent is a regular file, so the directory cannot be created.
    platform::sdl::DesktopShareSheet blocked(dir.path / "file" / "Pictures");
    ShareOutcome failed = blocked.share(shot, "text");
    EXPECT_FALSE(failed.ok);
    EXPECT_NE(failed.message.find("could not be saved"), std::string::npos) << failed.message;
}

TEST(DesktopUrlOpener, OpensOnlyWebAddresses) {
    LogCapture log;
    platform::sdl::SdlUrlOpener opener;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "", "ftp://example.org", "/usr/bin/xterm"})
        EXPECT_FALSE(opener.openUrl(url)) << url;
}

}  // namespace
