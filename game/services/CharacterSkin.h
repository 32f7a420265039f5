#pragma once

// The character's skins. Each skin is a data file (data/skins/, compiled into the program) naming one
// long-term record, a threshold and a comparison: the skin is unlocked while the record passes it. A skin may
// carry an achievement identifier, reported once its rule holds after the app run's first cloud load or at a
// later final death. The look is described in the same file and drawn by the scene (game/scene/SkinSprites).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"

class GameServices;

// How a skin looks: four parts, each a style from a fixed set and its colours. Unknown styles draw as the
// first one of their part.
struct SkinLook {
    struct Part {
        std::string style;
        engine::Color color = engine::Color::white();   // main colour (fill, pupil, ring, mouth)
        engine::Color accent = engine::Color::white();  // second colour (rim, shine, pattern)
        float opacity = 1.0f;
    };
    Part body, eyes, outline, face;
};

class CharacterSkin {
public:
    enum class UnlockVarKeys : int {
        HighestPhase = 0,
        HighestMultiplier = 1,
        FarthestDistance = 2,
        DailyMedalsEarned = 3,
        TotalPlaytimeSeconds = 4,
        HighestScore = 5,
    };
    // Any value other than these four leaves the skin locked.
    enum class UnlockCheckType : int { LessThan = 0, LessThanOrEqual = 1, GreaterThan = 2, GreaterThanOrEqual = 3 };

    // The record each key reads, as the cloud variables hold it now.
    static const std::map<UnlockVarKeys, std::function<int()>> CloudVariablesDictionary;
    static int GetCloudVariablesValue(UnlockVarKeys key);

    std::string skinName;
    UnlockVarKeys unlockVariablesKey = UnlockVarKeys::HighestScore;
    int unlockThresholdValue = 0;
    UnlockCheckType unlockCheckType = UnlockCheckType::GreaterThanOrEqual;
    std::string googlePlayAchievementId;
    SkinLook look;

    const std::string& SkinName() const { return skinName; }
    const std::string& AchievementID() const { return googlePlayAchievementId; }
    // Names of the skin's pictures in the sprite catalogue (registered by the scene from `look`).
    std::string GallerySprite() const { return "Skin" + skinName + "Gallery"; }
    std::string BodySprite() const { return "Skin" + skinName + "Body"; }
    std::string LeftEyeSprite() const { return "Skin" + skinName + "LeftEye"; }
    std::string RightEyeSprite() const { return "Skin" + skinName + "RightEye"; }
    std::string OutlineSprite() const { return "Skin" + skinName + "Outline"; }
    std::string FaceSprite() const { return "Skin" + skinName + "Face"; }

    // The result of the last UpdateLockStatus; false until the first one.
    bool IsUnlocked() const { return isUnlocked_; }
    void setIsUnlocked(bool unlocked) { isUnlocked_ = unlocked; }
    void UpdateLockStatus();
    // Whether the rule holds for a record value v.
    bool passes(int v) const;

    // Reads one skin file. nullopt (and `error` says why) for a file that is not a well-formed skin.
    static std::optional<CharacterSkin> fromJson(const nlohmann::json& document, std::string* error = nullptr);

    // The skins of this app run, in gallery order: the compiled-in files, each checked; a bad one is logged
    // and left out. Loaded by load(); empty before.
    static const std::vector<std::shared_ptr<CharacterSkin>>& all();
    // Loads the skins afresh (a new app run) and subscribes each one's achievement follow-up to the services'
    // cloud loads.
    static void load(GameServices& services);
    // The compiled-in skin files: (file name, text), by file name.
    static const std::vector<std::pair<std::string, std::string>>& builtInFiles();

    // Achievement follow-up (see the top of this file).
    void OnCloudLoadComplete(bool success);
    void OnPlayerDied();

private:
    void reportAchievement();

    bool isUnlocked_ = false;
    GameServices* services_ = nullptr;
    int cloudToken_ = 0;
    bool cloudSubscribed_ = false;
    std::uint64_t diedId_ = 0;
    bool diedSubscribed_ = false;
    std::weak_ptr<CharacterSkin> self_;
};
