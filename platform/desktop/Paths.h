#pragma once

#include <filesystem>
#include <string>

namespace platform::desktop {

// The per-user data folder: $XDG_DATA_HOME/hoplark, else ~/.local/share/hoplark. An explicit folder wins.
// Creates it; on failure returns an empty path and says why in `error`.
std::filesystem::path dataDirectory(const std::string& explicitDir, std::string* error = nullptr);

}  // namespace platform::desktop
