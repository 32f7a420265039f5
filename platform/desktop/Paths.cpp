/*
 * Finds two per-user folders, one for the game's data and one for pictures, from an explicit
 * choice, environment variables and the user-dirs.dirs file. dataDirectory settles on the first
 * source that is set and creates that folder. picturesDirectory reads the file through
 * readSmallFile, has picturesDirFromUserDirs parse the text, and falls back step by step to a
 * fixed name under the home folder. Between these functions an empty path means "no answer here",
 * which is what moves the search on.
 */
#include "platform/desktop/Paths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::desktop {

std::filesystem::path dataDirectory(const std::string& explicitDir, std::string* error) {
    // One source is chosen and kept: if its folder cannot be created, the call fails and does not
    // try the next source.
    std::filesystem::path dir;
    if (!explicitDir.empty()) {
        dir = explicitDir;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        dir = std::filesystem::path(xdg) / "hoplark";
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        dir = std::filesystem::path(home) / ".local" / "share" / "hoplark";
    } else {
        if (error != nullptr) *error = "neither XDG_DATA_HOME nor HOME is set";
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        if (error != nullptr) *error = "cannot use " + dir.string() + ": " + (ec ? ec.message() : "not a folder");
        return {};
    }
    return dir;
}

namespace {

// user-dirs.dirs is a short file; anything longer is not one.
constexpr std::streamsize kMaxUserDirsBytes = 64 * 1024;

// A file that cannot be opened gives empty text, which the parser treats like a file without the
// setting. A longer file is cut at the limit.
std::string readSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text(static_cast<std::size_t>(kMaxUserDirsBytes), '\0');
    in.read(text.data(), kMaxUserDirsBytes);
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::filesystem::path expandHome(const std::string& value, const std::filesystem::path& home) {
    if (value == "$HOME") return home;
    // Six characters, the slash included, are dropped: "$HOME/Photos" becomes home / "Photos".
    // With its slash the rest would count as absolute and replace home.
    if (value.rfind("$HOME/", 0) == 0) return home / value.substr(6);
    if (!value.empty() && value[0] == '/') return value;
    return {};
}

}  // namespace

std::filesystem::path picturesDirFromUserDirs(const std::string& text, const std::filesystem::path& home) {
    std::istringstream lines(text);
    std::string line;
    std::filesystem::path found;
    while (std::getline(lines, line)) {
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        const std::string key = "XDG_PICTURES_DIR=";
        if (line.compare(i, key.size(), key) != 0) continue;
        i += key.size();
        if (i >= line.size() || line[i] != '"') continue;
        // A double-quoted shell word: backslash escapes the next character.
        std::string value;
        bool closed = false;
        // Starts after the opening quote. The text "a\"b" yields a"b, and whatever follows the
        // closing quote is ignored. A line that ends inside the quotes is skipped.
        for (++i; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed) continue;
        // The last assignment wins, as when the shell reads the file.
        if (std::filesystem::path p = expandHome(value, home); !p.empty()) found = p;
    }
    return found;
}

std::filesystem::path picturesDirectory(std::string* error) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        if (error != nullptr) *error = "HOME is not set";
        return {};
    }
    const std::filesystem::path homeDir(home);
    std::filesystem::path config = homeDir / ".config";
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') config = xdg;
    if (std::filesystem::path p = picturesDirFromUserDirs(readSmallFile(config / "user-dirs.dirs"), homeDir); !p.empty())
        return p;
    if (const char* env = std::getenv("XDG_PICTURES_DIR"); env != nullptr)
        if (std::filesystem::path p = expandHome(env, homeDir); !p.empty()) return p;
    return homeDir / "Pictures";
}

}  // namespace platform::desktop
