// The cloud copy of the records: one load or save at a time. A load merges the server's copy into the local
// values and then sends up whatever this computer holds that the server lacks; a save sends the local copy
// with the version last seen and merges the server's merged copy back. A save refused as stale merges the
// copy that came with the refusal and is sent again on the new version. A load or save the server throttles
// (too many calls at once) goes again, as it was wanted, once the wait the server named is over (poll()).
#include "platform/desktop/gameservices/ServerGameServices.h"

#include "engine/log/Log.h"

#include <algorithm>
#include "game/services/CloudVariables.h"

namespace hoplark::gameservices {
namespace {

constexpr const char* kTag = "GameServices";

// Whether the local values hold anything the copy does not (the values only: stamps follow the values).
bool differs(const nlohmann::json& local, const nlohmann::json& remote) {
    const auto lv = local.find("variables");
    const auto rv = remote.find("variables");
    if (lv == local.end() || rv == remote.end() || !rv->is_object()) return true;
    for (const auto& [key, value] : lv->items()) {
        const auto it = rv->find(key);
        if (it == rv->end() || *it != value) return true;
    }
    return false;
}

} // namespace

bool ServerGameServices::takeServerCopy(const nlohmann::json& data) {
    const auto version = data.find("Version");
    const auto copy = data.find("Copy");
    if (version == data.end() || !version->is_number_integer() || version->get<long long>() < 0 ||
        copy == data.end() || !copy->is_object()) {
        engine::log::error(kTag, "The server's copy of the records is malformed; the local records stay as they are");
        finishCloudLoad(nullptr);
        return false;
    }
    // The version is taken with the copy, after the merge (whose subscribers may save at once, on the new
    // version), or not at all when the copy is refused.
    const long long before = sync_.cloudVersion;
    sync_.cloudVersion = version->get<long long>();
    if (!finishCloudLoad(&*copy)) {
        sync_.cloudVersion = before;
        return false;
    }
    saveSync();
    return true;
}

void ServerGameServices::loadCloud() {
    if (!signedIn_) {
        finishCloudLoad(nullptr);
        return;
    }
    loadWanted_ = true;
    pumpCloud();
}

void ServerGameServices::saveCloud(const nlohmann::json&) {
    if (!signedIn_) {
        cloudSaveComplete(false);
        return;
    }
    resumeFlush();
    // The copy sent is the one current when the save goes out (a save held behind another sends the latest).
    saveWanted_ = true;
    pumpCloud();
}

void ServerGameServices::poll() { pumpCloud(); }

bool ServerGameServices::throttled(const ServiceReply& r, bool load) {
    if (r.status != 429) return false;
    cloudAfter_ = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(1, r.retryAfterSeconds));
    (load ? loadWanted_ : saveWanted_) = true;
    engine::log::info(kTag, "The server asked to wait {} s before the records' next {}", std::max(1, r.retryAfterSeconds),
                      load ? "load" : "save");
    return true;
}

void ServerGameServices::pumpCloud() {
    if (cloud_ != CloudStep::Idle) return;
    if (signedIn_ && cloudAfter_) {
        if (std::chrono::steady_clock::now() < *cloudAfter_) return;
        cloudAfter_.reset();
    }
    if (!signedIn_) {
        if (loadWanted_) {
            loadWanted_ = false;
            finishCloudLoad(nullptr);
        }
        if (saveWanted_) {
            saveWanted_ = false;
            cloudSaveComplete(false);
        }
        return;
    }
    if (loadWanted_) {
        loadWanted_ = false;
        startLoad();
    } else if (saveWanted_) {
        saveWanted_ = false;
        cloud_ = CloudStep::Saving;
        sendSave(0);
    }
}

void ServerGameServices::startLoad() {
    cloud_ = CloudStep::Loading;
    call("LoadCloud", nlohmann::json::object(), [this](const ServiceReply& r) { onLoaded(r); });
}

void ServerGameServices::onLoaded(const ServiceReply& r) {
    cloud_ = CloudStep::Idle;
    if (throttled(r, true)) return;
    if (!r.ok()) {
        if (!handleSessionReply(r))
            engine::log::warn(kTag, "Could not load the records from the server: {} (HTTP {}){}", r.error, r.status,
                              r.message.empty() ? "" : ": " + r.message);
        finishCloudLoad(nullptr);
        pumpCloud();
        return;
    }
    if (takeServerCopy(r.data)) {
        engine::log::info(kTag, "Loaded the records of {} (version {})", userName(), sync_.cloudVersion);
        // What was played here offline (or before the first sign-in) goes up now.
        if (cloud_ == CloudStep::Idle && differs(CloudVariables::toDocument(), r.data.at("Copy")))
            saveWanted_ = true;
    }
    pumpCloud();
}

void ServerGameServices::sendSave(int staleRetries) {
    nlohmann::json body = {{"BaseVersion", sync_.cloudVersion}, {"Copy", CloudVariables::toDocument()}};
    call("SaveCloud", std::move(body), [this, staleRetries](const ServiceReply& r) { onSaved(r, staleRetries); });
}

void ServerGameServices::onSaved(const ServiceReply& r, int staleRetries) {
    if (r.ok()) {
        cloud_ = CloudStep::Idle;
        const bool ok = takeServerCopy(r.data);
        cloudSaveComplete(ok);
        pumpCloud();
        return;
    }
    if (r.error == "StaleVersion" && r.status == 409) {
        // Another computer saved since this one last looked: take its merge, then send ours on top of it.
        if (staleRetries < settings_.maxStaleRetries && takeServerCopy(r.data)) {
            saveWanted_ = false;
            sendSave(staleRetries + 1);
            return;
        }
        engine::log::warn(kTag, "The records were not saved to the server (it kept changing); they go with the next save");
    } else if (throttled(r, false)) {
        cloud_ = CloudStep::Idle;
        return;
    } else if (!handleSessionReply(r)) {
        engine::log::warn(kTag, "The server refused the records: {} (HTTP {}){}", r.error, r.status,
                          r.message.empty() ? "" : ": " + r.message);
    }
    cloud_ = CloudStep::Idle;
    cloudSaveComplete(false);
    pumpCloud();
}

} // namespace hoplark::gameservices
