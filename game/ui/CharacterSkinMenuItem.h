#pragma once

// One entry of the skin chooser's gallery: the skin's picture, a padlock while it is locked, a gentle wiggle
// while it is highlighted, and a size animation between its normal and highlighted sizes. A tap on it leaves
// the chooser (as its close button does).

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"

namespace engine::ui {
class Image;
}
class AnimatedWiggle;
class CharacterSkin;
class CharacterSkinMenuLogic;

class CharacterSkinMenuItem : public engine::Component {
public:
    engine::ui::Image* skinImage = nullptr;
    engine::GameObject* lockImage = nullptr;
    engine::Color lockColor = engine::Color::hex(0x303048);

    void awake() override;
    void LoadCharacterSkin(const std::shared_ptr<CharacterSkin>& skin);
    void ConnectToMenu(CharacterSkinMenuLogic* menu) { _characterSkinMenu = menu; }
    void UpdateCharacterSkin();
    void SetWigglerActive(bool value);
    void ScaleSize(float targetScale, float time);
    // The item's button.
    void OnTapped();

    const std::shared_ptr<CharacterSkin>& skin() const { return _currentCharacterSkin; }
    bool wiggling() const;

private:
    engine::Routine ScaleRoutine(float targetScale, float time);

    CharacterSkinMenuLogic* _characterSkinMenu = nullptr;
    std::shared_ptr<CharacterSkin> _currentCharacterSkin;
    AnimatedWiggle* _wiggler = nullptr;
    engine::RoutineHandle _scaleRoutine{};
    bool _scaling = false;
};
