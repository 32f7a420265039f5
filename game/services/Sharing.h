#pragma once

// The platform services behind sharing and the rate prompt, as the game sees them: a screenshot of the
// next frame drawn, the system's share sheet, and opening an address in the browser. The desktop's live in
// platform/, fakes in the tests; without one installed the features that need it stay hidden or do
// nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A picture of the screen: 8-bit RGBA, rows from the top.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    bool empty() const { return width <= 0 || height <= 0; }
};

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // Captures the next frame drawn after this call and hands it to `done` on the game thread, at the start
    // of a later frame; an empty picture when the capture failed. A second request before the first
    // is answered replaces it.
    virtual void captureNextFrame(std::function<void(std::shared_ptr<const Screenshot>)> done) = 0;
};

// What became of a share: whether it worked, and a sentence for the player (where the picture went, or why
// it could not be shared).
struct ShareOutcome {
    bool ok = false;
    std::string message;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // Hands the picture and its text to the system's way of sharing.
    virtual ShareOutcome share(const Screenshot& picture, const std::string& text) = 0;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Opens an address in the system's browser; false when it could not.
    virtual bool openUrl(const std::string& url) = 0;
};

// The services in use (not owned) and the addresses the game opens.
class SharingServices {
public:
    static inline ScreenCapture* capture = nullptr;
    static inline ShareSheet* sheet = nullptr;
    static inline UrlOpener* urls = nullptr;

    // Stand-ins until the game has its own pages; both are settings (--store-page, --share-link).
    static constexpr const char* DEFAULT_STORE_PAGE = "https://hoplark.example/store";
    static constexpr const char* DEFAULT_SHORT_LINK = "https://hoplark.example";
    static constexpr const char* DEFAULT_MAKER_SITE = "https://hoplark.example";
    static constexpr const char* DEFAULT_FACEBOOK_PAGE = "https://hoplark.example/social/facebook";
    static constexpr const char* DEFAULT_TWITTER_PAGE = "https://hoplark.example/social/twitter";

    // The game's page in the store, opened by the rate buttons.
    static inline std::string storePage = DEFAULT_STORE_PAGE;
    // The maker's web site and its pages on two social networks, opened from the settings panel (settings:
    // --maker-site, --facebook-page, --twitter-page).
    static inline std::string makerSite = DEFAULT_MAKER_SITE;
    static inline std::string facebookPage = DEFAULT_FACEBOOK_PAGE;
    static inline std::string twitterPage = DEFAULT_TWITTER_PAGE;
    // The short link that ends the share text (its path "/hoplark" is added).
    static inline std::string shortLink = DEFAULT_SHORT_LINK;

    // Sharing needs both a screenshot and a share sheet.
    static bool sharingAvailable() { return capture != nullptr && sheet != nullptr; }
    // Opens the store page; false without an opener or when it fails.
    static bool openStorePage();
    // Opens one of the addresses above in the browser; false without an opener, for an empty address or
    // when it fails (logged with the tag given).
    static bool openPage(const std::string& url, const char* tag);

    // Back to nothing installed and the default addresses (tests).
    static void reset();
};
