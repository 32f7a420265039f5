#pragma once

#include <vector>

namespace engine {
class Engine;
}

// A simple player for the simulator and tests: each frame it looks a second or so ahead along the two paths
// the ball can take (finger down or up), and picks the one that meets a white obstacle soonest without
// falling onto a black one or onto the ring, the way a person steers the ball.
class BotPlayer {
public:
    // Whether the finger should be on the screen this frame.
    bool decide(engine::Engine& engine);

    // The second-chance offer, answered as a person would once it has fully faded in: the take button when
    // `take`, else the decline button. True when a button was pressed this frame.
    static bool answerOffer(engine::Engine& engine, bool take);

    float lookAheadSeconds = 1.6f;  // looks 2.4 s ahead at most

private:
    bool last_ = false;
    long long decidedFrame_ = -10;
    std::vector<const class Obstacle*> obstacles_;  // of the current pool
    const void* pool_ = nullptr;
    std::vector<const class Pickup*> pickups_;  // of the current pickup pool
    const void* pickupPool_ = nullptr;
    class Player* player_ = nullptr;
    int sceneLoads_ = -1;
};
