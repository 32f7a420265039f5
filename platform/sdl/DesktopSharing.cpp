/*
 * Provides the desktop's screenshots, sharing and link opening. A screenshot takes two steps: a
 * request stores a callback, and the next drawn frame reads the window's pixels and posts them to
 * that callback through the dispatcher. Sharing writes the picture to a new PNG first and treats
 * the clipboard as an extra, so only a failed file makes a share fail.
 */
#include "platform/sdl/DesktopSharing.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

#include <SDL.h>

#include "engine/core/Dispatcher.h"
#include "engine/log/Log.h"
#include "game/ui/LocalizationManager.h"
#include "platform/desktop/Paths.h"
#include "platform/sdl/Screenshot.h"
#include "platform/sdl/Window.h"

namespace platform::sdl {

namespace {
constexpr const char* kTag = "Share";
}

void SdlScreenCapture::captureNextFrame(std::function<void(std::shared_ptr<const Screenshot>)> done) {
    // One request is held at a time: a second one before the next frame replaces the first, whose
    // callback then does not run.
    done_ = std::move(done);
}

void SdlScreenCapture::frameDrawn(Window& window) {
    if (!done_) return;
    auto shot = std::make_shared<Screenshot>();
    std::string error;
    if (!window.readPixels(shot->width, shot->height, shot->rgba, &error)) {
        engine::log::warn(kTag, "screenshot failed: {}", error);
        // A failed read may have left the picture half filled, so the callback gets a fresh,
        // default one; the pointer itself is not null.
        shot = std::make_shared<Screenshot>();
    }
    replies_.post([done = std::move(done_), shot] { done(shot); });
    // A moved-from std::function is in an unspecified state, and both the test above and pending()
    // rely on it being empty.
    done_ = nullptr;
}

std::filesystem::path DesktopShareSheet::freeFileName(const std::filesystem::path& folder) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
    std::error_code ec;
    // A first share at 14:07:09 gets a name ending in "14-07-09.png", a second in the same second
    // "14-07-09 (2).png". After 999 taken names the path is empty, which share() reports as a
    // failure.
    for (int n = 1; n < 1000; ++n) {
        std::string name = "Hoplark " + std::string(stamp) + (n > 1 ? " (" + std::to_string(n) + ")" : "") + ".png";
        std::filesystem::path p = folder / name;
        if (!std::filesystem::exists(p, ec)) return p;
    }
    return {};
}

ShareOutcome DesktopShareSheet::share(const Screenshot& picture, const std::string& text) {
    ShareOutcome out;
    std::string error;
    std::filesystem::path folder = folder_.empty() ? platform::desktop::picturesDirectory(&error) : folder_;
    if (folder.empty()) {
        out.message = LocalizationManager::localize("ShareFailed") + " (" + error + ")";
        return out;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path file = freeFileName(folder);
    // The order matters: saving is tried only with a usable folder and a name, and the branches
    // below test in the same order to pick the matching error text.
    if (ec || file.empty() || !savePixelsPng(picture.rgba.data(), picture.width, picture.height, file.string(), &error)) {
        if (ec) error = "cannot use " + folder.string() + ": " + ec.message();
        else if (file.empty()) error = "no free file name in " + folder.string();
        out.message = LocalizationManager::localize("ShareFailed") + " (" + error + ")";
        return out;
    }
    out.ok = true;
    out.message = LocalizationManager::localize("ShareSaved");
    // Only the first {0} is filled in; a translation without it is shown as it stands.
    if (std::size_t at = out.message.find("{0}"); at != std::string::npos) out.message.replace(at, 3, file.string());
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        engine::log::warn(kTag, "the share text could not go on the clipboard: no display");
    else if (SDL_SetClipboardText(text.c_str()) != 0)
        engine::log::warn(kTag, "the share text could not go on the clipboard: {}", SDL_GetError());
    else
        out.message += " " + LocalizationManager::localize("ShareTextCopied");
    return out;
}

bool SdlUrlOpener::openUrl(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        engine::log::warn(kTag, "not opening {}: only web addresses are opened", url);
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        engine::log::warn(kTag, "cannot open {}: {}", url, SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace platform::sdl
