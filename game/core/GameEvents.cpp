/*
 * Looks up the bus at each call; an engine must be current.
 */
#include "game/core/GameEvents.h"

engine::EventBus& currentBus() { return engine::Engine::current()->bus(); }
