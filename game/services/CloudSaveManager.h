#pragma once

// Starts the game services at start-up, retries sign-in when the app comes back, and on the first successful
// cloud load ever copies the records that earlier versions kept in the preferences store into the cloud
// variables. One instance lives for the whole app run.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/services/GameServices.h"

namespace engine {
class Engine;
class Prefs;
}  // namespace engine

class CloudSaveManager : public engine::Component {
public:
    // Set when the services report that their initialisation is complete; sign-in retries wait for it.
    static inline bool hasInitializedCloudServices = false;
    static inline CloudSaveManager* Instance = nullptr;

    // Creates the app's one manager in the engine's current scene unless it exists already.
    static void ensureCreated(engine::Engine& engine);
    // Static state of a fresh process.
    static void resetStatics();

    void awake() override;
    void onDestroy() override;
    // Called on focus loss and on focus gain: both retry a sign-in.
    void onApplicationPause(bool paused) override;

    void OnCloudInitializeComplete();
    void OnCloudLoadComplete(bool success);
    void OnCloudSignInAttempt(bool signedIn);
    void OnCloudSignInComplete(bool signedIn);
    void OnCloudSignInFailed();
    void OnCloudSaveComplete(bool success);
    void OnNewCloudValues(const std::vector<std::string>& keys);

    // Copies the legacy records into the cloud variables (each write through the variable's merge rule), sets
    // InitializedCloudSave and saves. The legacy keys are only read.
    static void TransferLocalRecordsToCloud(engine::Prefs& prefs);
    static void TransferLocalRecordsToCloud();  // on the current engine's store

private:
    void retrySignIn();

    GameServices* services_ = nullptr;  // the services subscribed to, for the unsubscriptions
    ServiceEvent<>::Token signInFailedToken_ = 0;
    ServiceEvent<bool>::Token loadToken_ = 0;
    ServiceEvent<bool>::Token signedInToken_ = 0;
    ServiceEvent<>::Token initializeToken_ = 0;
    ServiceEvent<bool>::Token saveToken_ = 0;
    ServiceEvent<const std::vector<std::string>&>::Token newValuesToken_ = 0;
};
