#pragma once

#include "engine/core/Component.h"

// The classic obstacle spawner on "Main".
class ObstacleManager : public engine::Component {};
