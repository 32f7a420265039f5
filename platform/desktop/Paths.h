#pragma once

#include <filesystem>
#include <string>

namespace platform::desktop {

// The per-user data folder: $XDG_DATA_HOME/hoplark, else ~/.local/share/hoplark. An explicit folder wins.
// Creates it; on failure returns an empty path and says why in `error`.
std::filesystem::path dataDirectory(const std::string& explicitDir, std::string* error = nullptr);

// The user's pictures folder as xdg-user-dir PICTURES finds it: XDG_PICTURES_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config/user-dirs.dirs), else that variable from the
// environment, else ~/Pictures. Does not create it. Empty (with the reason in `error`) without a home.
std::filesystem::path picturesDirectory(std::string* error = nullptr);

// The value of XDG_PICTURES_DIR in the text of a user-dirs.dirs file, with "$HOME" expanded; empty when the
// file does not set it (or sets it to something that is neither "$HOME/..." nor an absolute path).
std::filesystem::path picturesDirFromUserDirs(const std::string& text, const std::filesystem::path& home);

}  // namespace platform::desktop
