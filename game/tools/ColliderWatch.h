#pragma once

#include <vector>

#include "engine/core/Component.h"

class Obstacle;

// A watch for the simulator and tests, put on the player: after each frame's work it counts the colliders
// that are on per obstacle, and on each contact with an obstacle it checks that the contact came from the
// obstacle's current shape, no farther from the obstacle than that shape reaches.
class ColliderWatch : public engine::Component {
public:
    // The largest number of colliders seen on at once on one obstacle.
    int maxObstacleColliders = 0;
    // Contacts with an obstacle through a collider that is not its current shape's.
    int staleContacts = 0;
    // Contacts farther from the obstacle's centre than its current shape and the ball reach.
    int contactsBeyondShape = 0;
    // The largest such excess, world units (0 when none).
    float maxContactExcess = 0.0f;
    int contacts = 0;

    void lateUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    std::vector<const Obstacle*> obstacles_;  // of the current pool
    const void* pool_ = nullptr;
};
