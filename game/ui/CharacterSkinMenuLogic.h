#pragma once

// The skin chooser, opened from the main menu's skin button: every skin in a horizontal gallery that snaps
// to the nearest skin, the highlighted one larger and wiggling, the locked ones greyed with a padlock, and the
// highlighted skin's name with its flavour text (unlocked) or its unlock hint (locked). Leaving on an
// unlocked skin dresses the player in it and keeps the choice as the protected preference "lastCharacter";
// leaving on a locked one shakes the chooser, plays a short sound and stays.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"

namespace engine {
class Transform;
namespace ui {
class Image;
class Label;
class ScrollView;
}  // namespace ui
}  // namespace engine
class AudioManager;
class CharacterSkin;
class CharacterSkinMenuItem;
class GameServices;
class LocalizedText;
class Outfitter;

class CharacterSkinMenuLogic : public engine::Component {
public:
    static constexpr const char* LastCharacterSkinPrefString = "lastCharacter";

    std::vector<std::shared_ptr<CharacterSkin>> characterSkins;
    // Makes one gallery item (an object with a CharacterSkinMenuItem) under the given parent.
    std::function<engine::GameObject&(engine::Transform& parent)> galleryCharacterTemplate;
    engine::Transform* galleryParent = nullptr;
    engine::ui::ScrollView* scrollRect = nullptr;
    float itemSpacing = 340.0f;  // reference units between the centres of neighbouring items
    Outfitter* outfitter = nullptr;
    engine::ui::Image* skinButtonImage = nullptr;
    engine::ui::Label* skinNameText = nullptr;
    LocalizedText* skinNameLocalizer = nullptr;
    engine::ui::Label* unlockHintText = nullptr;
    LocalizedText* unlockHintLocalizer = nullptr;
    AudioManager* audioManager = nullptr;
    // The part that shakes (the card); the shake moves it sideways around where it was built, in reference units.
    engine::Transform* shaken = nullptr;
    float shakeDuration = 0.3f;
    float shakeRadius = 24.0f;
    float highlightScale = 1.3f;
    float highlightScaleTime = 0.12f;
    // Below this gliding speed (reference units per second) the gallery settles on the nearest skin.
    float snapSpeed = 900.0f;

    int _currentCharacterSkinIndex = 0;
    std::shared_ptr<CharacterSkin> _currentCharacterSkin;
    std::vector<CharacterSkinMenuItem*> _menuItems;
    engine::Vec3 _startPosition{};

    void start() override;
    void onEnable() override;
    void update() override;
    void onDestroy() override;

    void LoadMenuItems();
    void CheckForUnlockedCharacterSkins();
    void UpdateSelectedCharacterSkin(float value);
    void OnExitPressed();
    void OnCharacterSelectButtonPressed();
    engine::Routine ShakeRoutine();

    // The gallery's position: 0 = first skin, 1 = last.
    float normalizedPosition() const;
    void setNormalizedPosition(float value);
    bool shaking() const { return _shaking; }

private:
    void OnCloudLoadComplete(bool success);
    void snap();

    bool _loaded = false;
    bool _shaking = false;
    float _lastValue = -1.0f;
    GameServices* _services = nullptr;
    int _cloudToken = 0;
};
