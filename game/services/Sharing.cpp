#include "game/services/Sharing.h"

#include "engine/log/Log.h"

bool SharingServices::openStorePage() {
    if (urls == nullptr || storePage.empty()) return false;
    if (urls->openUrl(storePage)) return true;
    engine::log::warn("RateGame", "could not open the store page {}", storePage);
    return false;
}

void SharingServices::reset() {
    capture = nullptr;
    sheet = nullptr;
    urls = nullptr;
    storePage = DEFAULT_STORE_PAGE;
    shortLink = DEFAULT_SHORT_LINK;
}
