/*
 * Answers every consent question from two stored preferences, where a missing key means "not known
 * yet" and differs from a stored 0. Initialize either finds the first answer stored or starts a
 * routine that polls the web request and ends in HandleWebServiceResponse. Both ways set
 * IsInitialized and then release the waiting callbacks if nothing is left to ask; otherwise the
 * first SetIsTrackingAllowed releases them. The state is static and has no lock, so calls belong
 * on one thread.
 */
#include "game/consent/Gdpr.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"

namespace {
constexpr const char* kTag = "GDPR";
engine::Engine* g_engine = nullptr;
std::vector<std::pair<Gdpr::CallbackId, std::function<void()>>> g_ready;
Gdpr::CallbackId g_lastId = 0;

const char* boolText(bool b) { return b ? "True" : "False"; }

void info(const std::string& line) {
    if (Gdpr::DebugMode) engine::log::info(kTag, "{}", line);
}
}  // namespace

// Null before Initialize and after Detach, so callers check it or rely on an earlier check.
engine::Prefs* Gdpr::prefs() { return g_engine != nullptr ? &g_engine->prefs() : nullptr; }

// The id counter is not reset, so an id handed out earlier cannot match a callback added later.
void Gdpr::resetStatics() {
    DebugMode = true;
    IsInitialized = false;
    runnerObject = nullptr;
    serviceBaseAddress = "http://127.0.0.1:8077";
    web = nullptr;
    g_engine = nullptr;
    g_ready.clear();
}

bool Gdpr::IsGdprApplicable() {
    engine::Prefs* p = prefs();
    // An unknown state reads as "rules apply", the stricter answer, so a caller that asks too
    // early does not skip consent.
    if (p != nullptr && p->hasKey(isApplicableKey)) return p->getInt(isApplicableKey, 1) != 0;
    engine::log::warn(kTag, "Cannot check consent until after initialization is complete");
    return true;
}

void Gdpr::SetIsGdprApplicable(bool applicable) {
    if (engine::Prefs* p = prefs()) {
        p->setInt(isApplicableKey, applicable ? 1 : 0);
        p->save();
    }
}

bool Gdpr::DidPromptForGdprConsent() {
    engine::Prefs* p = prefs();
    return p != nullptr && p->hasKey(consentKey);
}

bool Gdpr::IsGdprResponseReady() {
    if (!IsInitialized) return false;
    // A stored 0 for applicability is ready without a prompt. A stored 1 also needs the consent
    // key, whatever its value: a stored refusal is an answer too.
    return IsGdprApplicable() ? DidPromptForGdprConsent() : true;
}

bool Gdpr::IsTrackingAllowed() {
    // A stored answer wins even where the rules do not apply. Its key can only have been found
    // through existing preferences, so prefs() is not null here. With no answer, tracking is
    // allowed only once the rules are known not to apply.
    if (DidPromptForGdprConsent()) return prefs()->getInt(consentKey, 0) != 0;
    return !IsGdprApplicable();
}

void Gdpr::SetIsTrackingAllowed(bool allowed) {
    engine::Prefs* p = prefs();
    if (p == nullptr) return;
    // Has to be read before the write below, which creates the key. Changing an existing answer
    // does not call the waiting callbacks.
    const bool answeredBefore = p->hasKey(consentKey);
    p->setInt(consentKey, allowed ? 1 : 0);
    p->save();
    if (!answeredBefore) TriggerGdprBecameReady();
}

bool Gdpr::IsConsentPromptRequired() {
    if (!IsInitialized) {
        engine::log::error(kTag, "IsConsentPromptRequired was checked before initialization was complete.");
        return false;
    }
    return IsGdprApplicable() && !DidPromptForGdprConsent();
}

void Gdpr::WaitForIsTrackingAllowed(std::function<void()> onReady) {
    if (!onReady) return;
    // The callback may run inside this call, before it returns to the caller.
    if (IsGdprResponseReady()) onReady();
    else addOnGdprBecameReady(std::move(onReady));
}

engine::Routine Gdpr::WaitForIsTrackingAllowed() {
    co_await engine::until([] { return IsInitialized; });
    // Read only after the first wait, because applicability may not be stored before
    // initialization ends.
    if (!IsGdprApplicable()) co_return;
    co_await engine::until([] { return DidPromptForGdprConsent(); });
}

Gdpr::CallbackId Gdpr::addOnGdprBecameReady(std::function<void()> callback) {
    g_ready.push_back({++g_lastId, std::move(callback)});
    return g_lastId;
}

void Gdpr::removeOnGdprBecameReady(CallbackId id) {
    for (auto it = g_ready.begin(); it != g_ready.end(); ++it)
        if (it->first == id) {
            g_ready.erase(it);
            // Returning at once matters: the erase invalidates the iterator. An unknown or already
            // released id changes nothing.
            return;
        }
}

void Gdpr::TriggerGdprBecameReady() {
    // Taken out first: a callback that waits again is kept for the next time.
    auto waiting = std::exchange(g_ready, {});
    for (auto& [id, callback] : waiting) callback();
}

void Gdpr::Detach() {
    g_engine = nullptr;
    IsInitialized = false;
    runnerObject = nullptr;
    g_ready.clear();
}

bool Gdpr::InUse() { return g_engine != nullptr; }

bool Gdpr::MaySendData() { return !InUse() || (IsGdprResponseReady() && IsTrackingAllowed()); }

void Gdpr::Initialize(engine::Engine& engine) {
    // A fresh app run: what waited on an earlier engine goes with it.
    Detach();
    g_engine = &engine;
    if (engine.prefs().hasKey(isApplicableKey)) {
        info(std::string("Cached IsApplicable value = ") + boolText(IsGdprApplicable()));
        // Set before the readiness check below, which answers false until initialization is done.
        IsInitialized = true;
        info("Initialization complete");
        if (IsGdprResponseReady()) TriggerGdprBecameReady();
        return;
    }
    runnerObject = &engine.createObject("GdprRunner");
    // If a scene load destroyed the runner, the routine would end with it and IsInitialized would
    // stay false.
    engine.dontDestroyOnLoad(*runnerObject);
    auto& runner = runnerObject->addComponent<RoutineRunner>();
    info("Updating IsApplicable using isgdpr webservice...");
    // Without web access the request is null, and webCheck turns that into an ordinary failure.
    std::unique_ptr<WebRequest> request =
        web != nullptr ? web->get(serviceBaseAddress + "/isgdpr", kTimeout) : nullptr;
    runner.startCoroutine(webCheck(std::move(request)));
}

engine::Routine Gdpr::webCheck(std::unique_ptr<WebRequest> request) {
    std::string error = "no web access on this platform", body;
    if (request != nullptr) {
        // The condition polls through a plain pointer; the routine's own parameter keeps the
        // request alive until the reset below, after error and body have been taken out.
        WebRequest* r = request.get();
        co_await engine::until([r] { return r->isDone(); });
        error = request->error();
        body = request->body();
        request.reset();
    }
    // Detach clears both pointers and may have run while the request was pending.
    if (runnerObject != nullptr && g_engine != nullptr) g_engine->destroy(*runnerObject);
    runnerObject = nullptr;
    HandleWebServiceResponse(error, body);
}

void Gdpr::HandleWebServiceResponse(const std::string& error, const std::string& response) {
    if (!error.empty()) {
        engine::log::error(kTag, "isgdpr failed: {}", engine::log::outsideText(error));
        SetIsGdprApplicable(true);
        IsInitialized = true;
        info("Initialization completed with failure");
    } else {
        info("isgdpr responded [...]\r\n" + engine::log::outsideText(response));
        bool applicable = true;
        try {
            // A parse failure throws and ends in the catch below, as do the two throws here. So {}
            // stores "does not apply", while an empty reply, [] or {"isgdpr":"no"} stores
            // "applies".
            nlohmann::json reply = nlohmann::json::parse(response);
            if (!reply.is_object()) throw std::runtime_error("the reply is not a JSON object");
            auto it = reply.find("isgdpr");
            // No field reads as false; a field that is not a boolean is not an answer.
            if (it == reply.end()) applicable = false;
            else if (it->is_boolean()) applicable = it->get<bool>();
            else throw std::runtime_error("isgdpr is not a boolean");
        } catch (const std::exception& ex) {
            engine::log::error(kTag, "{}", engine::log::outsideText(ex.what()));
            applicable = true;
        }
        // Stored before the flag is set, since whoever waits on IsInitialized reads this value
        // next.
        SetIsGdprApplicable(applicable);
        IsInitialized = true;
        info(std::string("Initialization complete. IsApplicable = ") + boolText(applicable));
    }
    // If the rules apply and no answer is stored, the callbacks stay queued until
    // SetIsTrackingAllowed.
    if (IsGdprResponseReady()) TriggerGdprBecameReady();
}
