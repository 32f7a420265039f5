/*
 * Picks the data folder from the explicit argument or the environment, then creates it with its
 * missing parents.
 */
#include "platform/desktop/Paths.h"

#include <cstdlib>

namespace platform::desktop {

std::filesystem::path dataDirectory(const std::string& explicitDir, std::string* error) {
    std::filesystem::path dir;
    if (!explicitDir.empty()) {
        dir = explicitDir;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask, and HOME is
        // tried next.
        dir = std::filesystem::path(xdg) / "hoplark";
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        dir = std::filesystem::path(home) / ".local" / "share" / "hoplark";
    } else {
        if (error != nullptr) *error = "neither XDG_DATA_HOME nor HOME is set";
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // An existing folder is no error for create_directories; the second test refuses a path that
    // is something else.
    if (ec || !std::filesystem::is_directory(dir)) {
        if (error != nullptr) *error = "cannot use " + dir.string() + ": " + (ec ? ec.message() : "not a folder");
        return {};
    }
    return dir;
}

}  // namespace platform::desktop
