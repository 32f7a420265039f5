#include "game/ui/MainMenuLogic.h"

#include "engine/core/Engine.h"
#include "game/core/GameEvents.h"

void MainMenuLogic::start() {
    engine().setTimeScale(1.0f);
    if (gameHasRestarted) {
        triggerEvent(GameEventType::GameStartedEvent{});
        if (engine::GameObject* s = engine().find("SettingsButton")) s->setActive(false);
    }
}
