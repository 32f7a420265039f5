#pragma once

#include "engine/core/Component.h"

// The pickup spawner on "Main".
class PickupManager : public engine::Component {};
