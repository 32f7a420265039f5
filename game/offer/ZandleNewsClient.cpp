/*
 * Forwards session starts to whichever bridge is installed and routes the service's notices back
 * into the client's static callback lists. All state is static, so it outlasts scenes until
 * resetStatics.
 */
#include "game/offer/ZandleNewsClient.h"

#include "engine/log/Log.h"

namespace {
NoZandleNewsBridge g_noPeer;
ZandleNewsBridge* g_bridge = &g_noPeer;
}  // namespace

void NoZandleNewsBridge::startSession(const std::string& platform, bool gdpr) {
    if (said_) return;
    said_ = true;
    engine::log::info("ZandleNews", "There is no cross-promotion service on this platform (store {}, limited "
                                    "tracking {}); sessions do nothing",
                      platform, gdpr ? "True" : "False");
}

// Null selects the peerless bridge, so bridge() always has an object to return.
void ZandleNewsClient::setBridge(ZandleNewsBridge* bridge) { g_bridge = bridge != nullptr ? bridge : &g_noPeer; }
ZandleNewsBridge& ZandleNewsClient::bridge() { return *g_bridge; }

void ZandleNewsClient::resetStatics() {
    _initialized = false;
    _campaignFromLastIntent.reset();
    OnWillShowCreative.clear();
    OnDidDismissCreative.clear();
    OnWillShowMoreGames.clear();
    OnDidDismissMoreGames.clear();
    g_noPeer = NoZandleNewsBridge{};  // says it again in the next app run
    setBridge(nullptr);
}

void ZandleNewsClient::StartSession(const std::string& platform, bool gdpr) {
    ZandleNewsBridge& b = bridge();
    const std::optional<LaunchIntent> intent = b.getIntent();
    if (!_initialized) {
        b.startSession(platform, gdpr);
        _initialized = true;
    } else if (intent) {
        // Campaigns A, A, B in successive later sessions are forwarded twice, as A and B. An
        // intent without a campaign equals the initial empty value and is not forwarded.
        if (intent->campaignId != _campaignFromLastIntent) {
            _campaignFromLastIntent = intent->campaignId;
            b.onNewIntent(*intent);
        }
    }
    // Registered at every session, the first included, and after any intent has been forwarded.
    b.registerEntryPoints({InternalWillShowCreativeCallback, InternalDidDismissCreativeCallback,
                           InternalWillShowMoreGamesCallback, InternalDidDismissMoreGamesCallback});
}
