// The cross-promotion client as the game drives it, seen from the service's side: a peer that keeps every
// call the bridge would make (store and limited tracking at the first session, a new push campaign at a
// return to the foreground, the four entry points after every session).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/prefs/Prefs.h"
#include "game/consent/Gdpr.h"
#include "game/offer/AdManager.h"
#include "game/offer/ZandleNewsClient.h"
#include "game/services/CloudVariables.h"
#include "game/services/AudioManager.h"
#include "tests/support/GameFixture.h"
#include "tests/support/ScratchDir.h"

namespace {

class RecordingZandleNewsPeer final : public ZandleNewsBridge {
public:
    std::optional<LaunchIntent> getIntent() override { return intent; }
    void startSession(const std::string& platform, bool gdpr) override {
        calls.push_back("startSession(" + platform + "," + (gdpr ? "true" : "false") + ")");
    }
    void onNewIntent(const LaunchIntent& i) override { calls.push_back("onNewIntent(" + i.campaignId.value_or("") + ")"); }
    void registerEntryPoints(const ZandleNewsEntryPoints& e) override {
        calls.push_back("register");
        entryPoints = e;
    }
    // The calls since the last look, then forgotten.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    std::optional<LaunchIntent> intent;  // what the activity was launched or resumed with
    std::vector<std::string> calls;
    ZandleNewsEntryPoints entryPoints;
};

using Calls = std::vector<std::string>;

class CrossPromotion : public GameFixture {
protected:
    void TearDown() override {
        if (engine != nullptr) engine->shutdown();
        engine.reset();
        ZandleNewsClient::resetStatics();
        Gdpr::resetStatics();
        CloudVariables::detachAndReset();
    }
    // bootGame puts the desktop's bridge back: the peer goes in before the scene's first frame.
    void bootWithPeer(const GameOptions& options) {
        engine = std::make_unique<engine::Engine>();
        bootGame(*engine, options);
        ZandleNewsClient::setBridge(&peer);
        snapshot.screenSize = {540.0f, 960.0f};
        step(1.0f / 60);
    }
    void focus(bool has) {
        snapshot.hasFocus = has;
        step(1.0f / 60);
    }
    void leaveAndReturn() {
        focus(false);
        focus(true);
    }

    RecordingZandleNewsPeer peer;
};

GameOptions inMemory() {
    GameOptions o;
    o.classicSeed = 1;
    o.tutorialDone = true;
    return o;
}

// The consent state at the first start decides the limit flag, and only the first session carries it.
TEST_F(CrossPromotion, TheFirstSessionTellsTheStoreAndLimitsTrackingUnlessItIsAllowed) {
    struct Case {
        const char* state;
        std::optional<int> applicable, consent;  // stored answers (none: not stored)
        bool limited;
    } cases[] = {{"rules do not apply", 0, std::nullopt, false},
                 {"rules apply, not asked yet", 1, std::nullopt, true},
                 {"rules apply, accepted", 1, 1, false},
                 {"rules apply, refused", 1, 0, true},
                 {"never checked: the check is under way", std::nullopt, std::nullopt, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ScratchDir dir{"cross-promotion"};
        {
            engine::Prefs prefs(std::make_unique<engine::FilePrefsStorage>(dir.path / "prefs.json"));
            if (c.applicable) prefs.setInt(Gdpr::isApplicableKey, *c.applicable);
            if (c.consent) prefs.setInt(Gdpr::consentKey, *c.consent);
            prefs.save();
        }
        ZandleNewsClient::resetStatics();
        Gdpr::resetStatics();
        peer = {};
        GameOptions options = inMemory();
        options.dataDir = dir.path;
        options.consentCheck = true;
        bootWithPeer(options);
        EXPECT_EQ(peer.take(), (Calls{std::string("startSession(google,") + (c.limited ? "true" : "false") + ")",
                                      "register"}));
        // Later sessions only forward campaigns: the consent never reaches the service again in this run.
        Gdpr::SetIsTrackingAllowed(!c.limited);
        leaveAndReturn();
        EXPECT_EQ(peer.take(), Calls{"register"});
        engine->shutdown();
        engine.reset();
    }
}

TEST_F(CrossPromotion, AReturnToTheForegroundForwardsEachNewCampaignOnce) {
    peer.intent = LaunchIntent{"C"};
    bootWithPeer(inMemory());
    EXPECT_EQ(peer.take(), (Calls{"startSession(google,false)", "register"}))
        << "the first session starts, whatever the intent";
    leaveAndReturn();
    EXPECT_EQ(peer.take(), (Calls{"onNewIntent(C)", "register"})) << "C differs from the none remembered";
    leaveAndReturn();
    EXPECT_EQ(peer.take(), Calls{"register"}) << "the same campaign again";
    focus(false);
    EXPECT_TRUE(peer.take().empty()) << "going to the background opens no session";
    peer.intent = LaunchIntent{"D"};
    focus(true);
    EXPECT_EQ(peer.take(), (Calls{"onNewIntent(D)", "register"}));
    peer.intent = std::nullopt;
    leaveAndReturn();
    EXPECT_EQ(peer.take(), Calls{"register"}) << "no intent: nothing to forward";
    peer.intent = LaunchIntent{std::nullopt};
    leaveAndReturn();
    EXPECT_EQ(peer.take(), (Calls{"onNewIntent()", "register"})) << "an intent without a campaign after D";
    // A restart reloads the scene; the surviving manager opens no new session.
    engine->loadScene("MyScene");
    step(1.0f / 60);
    step(1.0f / 60);
    EXPECT_TRUE(peer.take().empty());
}

// The service's notices, through the entry points it was given, pause and resume the music a frame later.
TEST_F(CrossPromotion, ACreativeThatAsksForSilencePausesTheMusicAndItsDismissalResumesIt) {
    bootWithPeer(inMemory());
    step(1.0f / 60);
    ASSERT_NE(AudioManager::bgMusic, nullptr);
    ASSERT_TRUE(AudioManager::bgMusic->isPlaying());
    ASSERT_TRUE(peer.entryPoints.willShowCreative && peer.entryPoints.didDismissCreative);

    peer.entryPoints.willShowCreative(false);
    step(1.0f / 60);
    EXPECT_TRUE(AudioManager::bgMusic->isPlaying()) << "a creative that keeps the sound leaves the music";
    peer.entryPoints.willShowCreative(true);
    EXPECT_TRUE(AudioManager::bgMusic->isPlaying()) << "nothing happens inside the notice itself";
    step(1.0f / 60);
    EXPECT_FALSE(AudioManager::bgMusic->isPlaying());
    peer.entryPoints.didDismissCreative(false);
    step(1.0f / 60);
    EXPECT_TRUE(AudioManager::bgMusic->isPlaying());
    // The more-games notices reach their callbacks and nothing else.
    int moreGames = 0;
    ZandleNewsClient::OnWillShowMoreGames.add([&] { ++moreGames; });
    ZandleNewsClient::OnDidDismissMoreGames.add([&] { moreGames += 10; });
    peer.entryPoints.willShowMoreGames();
    peer.entryPoints.didDismissMoreGames();
    EXPECT_EQ(moreGames, 11);
}

TEST_F(CrossPromotion, TheDesktopBridgeHasNoPeerSaysSoOnceAndNeverFails) {
    boot(false);  // the desktop's bridge
    leaveAndReturn();
    leaveAndReturn();
    EXPECT_TRUE(ZandleNewsClient::_initialized);
    int said = 0;
    for (const auto& line : log.lines)
        said += line.message.find("There is no cross-promotion service on this platform") != std::string::npos;
    EXPECT_EQ(said, 1);
}

}  // namespace
