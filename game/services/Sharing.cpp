/*
 * Opens the game's web addresses through the installed opener and restores the defaults.
 */
#include "game/services/Sharing.h"

#include "engine/log/Log.h"

bool SharingServices::openStorePage() { return openPage(storePage, "RateGame"); }

bool SharingServices::openPage(const std::string& url, const char* tag) {
    // A missing opener or empty address fails silently; only a refused open is logged.
    if (urls == nullptr || url.empty()) return false;
    if (urls->openUrl(url)) return true;
    engine::log::warn(tag, "could not open {}", url);
    return false;
}

void SharingServices::reset() {
    // The services are not owned, so they are dropped without being deleted.
    capture = nullptr;
    sheet = nullptr;
    urls = nullptr;
    storePage = DEFAULT_STORE_PAGE;
    shortLink = DEFAULT_SHORT_LINK;
    makerSite = DEFAULT_MAKER_SITE;
    facebookPage = DEFAULT_FACEBOOK_PAGE;
    twitterPage = DEFAULT_TWITTER_PAGE;
}
