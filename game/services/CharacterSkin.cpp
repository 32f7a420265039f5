/*
 * Loads character skins from JSON texts into one shared list and works out which are unlocked by
 * comparing a cloud record with each skin's threshold. A file that fails validation is logged and
 * left out while the rest still load. After loading, each skin waits for a successful cloud load.
 * If it has an achievement, it then either reports it at once or checks again at each player death
 * until the record passes. Callbacks hold weak pointers, so a pending subscription does not keep a
 * dropped skin alive.
 */
#include "game/services/CharacterSkin.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "engine/log/Log.h"
#include "game/core/Player.h"
#include "game/services/CloudVariables.h"
#include "game/services/GameServices.h"

namespace {

using Keys = CharacterSkin::UnlockVarKeys;
using Check = CharacterSkin::UnlockCheckType;

// The spellings accepted in skin files, matched exactly, case included. A new key needs a line
// here and one in CloudVariablesDictionary, without which its value reads as 0.
const std::pair<const char*, Keys> kKeyNames[] = {
    {"HighestPhase", Keys::HighestPhase},
    {"HighestMultiplier", Keys::HighestMultiplier},
    {"FarthestDistance", Keys::FarthestDistance},
    {"DailyMedalsEarned", Keys::DailyMedalsEarned},
    {"TotalPlaytimeSeconds", Keys::TotalPlaytimeSeconds},
    {"HighestScore", Keys::HighestScore},
};
const std::pair<const char*, Check> kCheckNames[] = {
    {"LessThan", Check::LessThan},
    {"LessThanOrEqual", Check::LessThanOrEqual},
    {"GreaterThan", Check::GreaterThan},
    {"GreaterThanOrEqual", Check::GreaterThanOrEqual},
};

// Built on first use, so it is ready whatever the order in which other static objects are
// initialised.
std::vector<std::shared_ptr<CharacterSkin>>& library() {
    static std::vector<std::shared_ptr<CharacterSkin>> skins;
    return skins;
}

// "#rrggbb" or "#rrggbbaa".
std::optional<engine::Color> parseColor(const nlohmann::json& v) {
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
    // Checked before converting because stoul throws when it finds no digits and would accept a
    // sign or leading space. "#ff8000" gives red 1, green 128/255 (about 0.5), blue 0 and, having
    // no last pair, alpha 1.
    if (s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) return std::nullopt;
    auto channel = [&](std::size_t at) { return static_cast<float>(std::stoul(s.substr(at, 2), nullptr, 16)) / 255.0f; };
    return engine::Color{channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
}

// The constant false lets readPart report and return in one statement. fromJson drops it with the
// comma operator and returns an empty optional instead. A null error means the caller does not
// want the reason.
bool fail(std::string* error, std::string why) {
    if (error != nullptr) *error = std::move(why);
    return false;
}

// Only style is required. An absent color, accent or opacity keeps the part's default, while one
// that is present but malformed fails the whole skin. The part may be half filled on failure,
// which is harmless because fromJson then discards the skin.
bool readPart(const nlohmann::json& look, const char* name, SkinLook::Part& part, std::string* error) {
    auto it = look.find(name);
    if (it == look.end() || !it->is_object()) return fail(error, std::string("look.") + name + " is missing");
    auto style = it->find("style");
    if (style == it->end() || !style->is_string()) return fail(error, std::string("look.") + name + ".style is missing");
    part.style = style->get<std::string>();
    for (const char* field : {"color", "accent"}) {
        auto c = it->find(field);
        if (c == it->end()) continue;
        std::optional<engine::Color> color = parseColor(*c);
        if (!color) return fail(error, std::string("look.") + name + "." + field + " is not a colour like \"#rrggbb\"");
        (std::string(field) == "color" ? part.color : part.accent) = *color;
    }
    if (auto o = it->find("opacity"); o != it->end()) {
        if (!o->is_number() || o->get<double>() < 0.0 || o->get<double>() > 1.0)
            return fail(error, std::string("look.") + name + ".opacity is not between 0 and 1");
        part.opacity = o->get<float>();
    }
    return true;
}

}  // namespace

// Holds functions rather than numbers, so each lookup reads the variable's present value,
// including changes made after a cloud load.
const std::map<CharacterSkin::UnlockVarKeys, std::function<int()>> CharacterSkin::CloudVariablesDictionary = {
    {Keys::HighestPhase, [] { return CloudVariables::HighestPhase.get(); }},
    {Keys::HighestMultiplier, [] { return CloudVariables::HighestMultiplier.get(); }},
    {Keys::FarthestDistance, [] { return CloudVariables::FarthestLeapDistance.get(); }},
    {Keys::DailyMedalsEarned, [] { return CloudVariables::DailyModeMedalsTotal.get(); }},
    {Keys::TotalPlaytimeSeconds, [] { return CloudVariables::PlaytimeSecondsTotal.get(); }},
    {Keys::HighestScore, [] { return CloudVariables::HighestNormalModeScore.get(); }},
};

int CharacterSkin::GetCloudVariablesValue(UnlockVarKeys key) {
    auto it = CloudVariablesDictionary.find(key);
    return it != CloudVariablesDictionary.end() ? it->second() : 0;
}

// The threshold itself passes only the OrEqual checks: with a threshold of 10, a value of 10
// passes GreaterThanOrEqual but not GreaterThan.
bool CharacterSkin::passes(int v) const {
    const int t = unlockThresholdValue;
    switch (unlockCheckType) {
        case Check::LessThan: return v < t;
        case Check::LessThanOrEqual: return v <= t;
        case Check::GreaterThan: return v > t;
        case Check::GreaterThanOrEqual: return v >= t;
    }
    // Reached when the check is none of the four, as fromJson can store for an unknown name or
    // number. Such a skin stays locked.
    return false;
}

// Computed afresh each time and not latched, so a skin can lock again if its record stops passing.
void CharacterSkin::UpdateLockStatus() { isUnlocked_ = passes(GetCloudVariablesValue(unlockVariablesKey)); }

// Checks run in order and the first failure decides the error text. Nothing of a half-read skin
// reaches the caller.
std::optional<CharacterSkin> CharacterSkin::fromJson(const nlohmann::json& d, std::string* error) {
    CharacterSkin skin;
    if (!d.is_object()) return fail(error, "not a JSON object"), std::nullopt;
    auto name = d.find("skinName");
    // The name is part of text keys and sprite names: letters and digits only.
    if (name == d.end() || !name->is_string() || name->get_ref<const std::string&>().empty() ||
        name->get_ref<const std::string&>().size() > 40 ||
        !std::all_of(name->get_ref<const std::string&>().begin(), name->get_ref<const std::string&>().end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }))
        return fail(error, "skinName must be 1 to 40 letters or digits"), std::nullopt;
    skin.skinName = name->get<std::string>();

    auto key = d.find("unlockVariablesKey");
    bool keyFound = false;
    if (key != d.end() && key->is_string())
        for (const auto& [text, value] : kKeyNames)
            if (key->get_ref<const std::string&>() == text) skin.unlockVariablesKey = value, keyFound = true;
    if (!keyFound) return fail(error, "unlockVariablesKey is not one of the records"), std::nullopt;

    // The round trip through int rejects numbers that do not fit: 3000000000 would come back as
    // -1294967296, which differs, so the file is refused.
    auto threshold = d.find("unlockThresholdValue");
    if (threshold == d.end() || !threshold->is_number_integer() ||
        threshold->get<std::int64_t>() != static_cast<int>(threshold->get<std::int64_t>()))
        return fail(error, "unlockThresholdValue must be an integer"), std::nullopt;
    skin.unlockThresholdValue = threshold->get<int>();

    // A comparison the game does not know keeps the skin locked (a newer file on an older game).
    if (auto check = d.find("unlockCheckType"); check != d.end()) {
        if (check->is_string()) {
            // Set before the search, so a name that matches nothing leaves a value that passes()
            // refuses.
            skin.unlockCheckType = static_cast<Check>(-1);
            for (const auto& [text, value] : kCheckNames)
                if (check->get_ref<const std::string&>() == text) skin.unlockCheckType = value;
        } else if (check->is_number_integer()) {
            // Clamped before narrowing, so that a huge number cannot wrap round to a small one
            // that happens to be a real comparison.
            skin.unlockCheckType = static_cast<Check>(std::clamp<std::int64_t>(check->get<std::int64_t>(), -1, 99));
        } else {
            return fail(error, "unlockCheckType must be a name or a number"), std::nullopt;
        }
    }
    // Optional. Left empty, it makes OnCloudLoadComplete stop before checking the lock or
    // listening for deaths.
    if (auto id = d.find("googlePlayAchievementId"); id != d.end()) {
        if (!id->is_string()) return fail(error, "googlePlayAchievementId must be text"), std::nullopt;
        skin.googlePlayAchievementId = id->get<std::string>();
    }
    auto look = d.find("look");
    if (look == d.end() || !look->is_object()) return fail(error, "look is missing"), std::nullopt;
    if (!readPart(*look, "body", skin.look.body, error) || !readPart(*look, "eyes", skin.look.eyes, error) ||
        !readPart(*look, "outline", skin.look.outline, error) || !readPart(*look, "face", skin.look.face, error))
        return std::nullopt;
    return skin;
}

const std::vector<std::shared_ptr<CharacterSkin>>& CharacterSkin::all() { return library(); }

void CharacterSkin::load(GameServices& services) {
    auto& skins = library();
    // Drops the list's hold on the earlier skins. Callbacks from an earlier load then find their
    // weak pointer expired, unless something else still holds the skin.
    skins.clear();
    std::set<std::string> names;
    for (const auto& [file, text] : builtInFiles()) {
        std::string why;
        // The last argument turns exceptions off, so broken text yields a discarded value, tested
        // below.
        nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        std::optional<CharacterSkin> skin = doc.is_discarded() ? std::nullopt : fromJson(doc, &why);
        if (doc.is_discarded()) why = "not JSON";
        // The first file with a name wins. Names are recorded only for skins that parsed, so a
        // rejected file does not block a later one.
        if (skin && !names.insert(skin->skinName).second) skin.reset(), why = "its skinName is taken";
        if (!skin) {
            engine::log::error("[CharacterSkin]", "skin file {} left out: {}", file, why);
            continue;
        }
        skins.push_back(std::make_shared<CharacterSkin>(std::move(*skin)));
    }
    // Done after the skins have moved to their final shared objects, because self_ and the
    // callbacks need a pointer to that object and not to the local one it was built from.
    for (auto& skin : skins) {
        skin->self_ = skin;
        skin->services_ = &services;
        std::weak_ptr<CharacterSkin> weak = skin;
        skin->cloudToken_ = services.cloudLoadComplete.subscribe([weak](bool success) {
            if (auto s = weak.lock()) s->OnCloudLoadComplete(success);
        });
        skin->cloudSubscribed_ = true;
    }
}

void CharacterSkin::OnCloudLoadComplete(bool success) {
    // After a failed load the subscription stays, so a later successful one is still handled.
    if (!success) return;
    if (cloudSubscribed_ && services_ != nullptr) services_->cloudLoadComplete.unsubscribe(cloudToken_);
    cloudSubscribed_ = false;
    if (googlePlayAchievementId.empty()) return;
    UpdateLockStatus();
    if (IsUnlocked()) {
        reportAchievement();
        return;
    }
    // A second attach would overwrite diedId_, and the first handler could no longer be detached.
    if (diedSubscribed_) return;
    std::weak_ptr<CharacterSkin> weak = self_;
    diedId_ = Player::Died.attach([weak] {
        if (auto s = weak.lock()) s->OnPlayerDied();
    });
    diedSubscribed_ = true;
}

// With a GreaterThanOrEqual threshold of 500, a death at a record of 300 changes nothing and the
// skin keeps listening. A death at 520 reports the achievement and ends the listening, so later
// deaths do not report it again.
void CharacterSkin::OnPlayerDied() {
    UpdateLockStatus();
    if (!IsUnlocked()) return;
    reportAchievement();
    Player::Died.detach(diedId_);
    diedSubscribed_ = false;
}

void CharacterSkin::reportAchievement() {
    GameServices::current().unlockAchievement(googlePlayAchievementId);
}
