#include "game/ui/PlatformScreens.h"

#include "engine/core/Engine.h"

bool platformScreenShown(engine::Engine& e) {
    // Still shown while shrinking out, so the press that closes one is not used again beneath it.
    for (const char* name : {"AchievementsMenu", "LeaderboardsMenu", "SignInDialog", "NotAuthenticated"})
        if (engine::GameObject* o = e.findIncludingInactive(name); o != nullptr && o->activeInHierarchy()) return true;
    return false;
}
