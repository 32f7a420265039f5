#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "game/services/Sharing.h"

namespace engine {
class Dispatcher;
}

namespace platform::sdl {

class Window;

// Screenshots of the window: a request is answered with the next frame the main loop draws.
class SdlScreenCapture : public ScreenCapture {
public:
    explicit SdlScreenCapture(engine::Dispatcher& replies) : replies_(replies) {}
    void captureNextFrame(std::function<void(std::shared_ptr<const Screenshot>)> done) override;
    // The main loop calls this right after each frame it draws.
    void frameDrawn(Window& window);
    bool pending() const { return static_cast<bool>(done_); }

private:
    engine::Dispatcher& replies_;
    std::function<void(std::shared_ptr<const Screenshot>)> done_;
};

// The desktop's share sheet: saves the picture as a PNG in the pictures folder (made if missing, never
// overwriting a file) and puts the text on the clipboard.
class DesktopShareSheet : public ShareSheet {
public:
    // `folder` empty: the user's pictures folder, looked up at each share.
    explicit DesktopShareSheet(std::filesystem::path folder = {}) : folder_(std::move(folder)) {}
    ShareOutcome share(const Screenshot& picture, const std::string& text) override;

    // The file a share made now would get in `folder` (a free name from the date and time).
    static std::filesystem::path freeFileName(const std::filesystem::path& folder);

private:
    std::filesystem::path folder_;
};

// Opens web addresses (http and https only) in the system's browser.
class SdlUrlOpener : public UrlOpener {
public:
    bool openUrl(const std::string& url) override;
};

}  // namespace platform::sdl
