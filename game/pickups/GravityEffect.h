#pragma once

#include "engine/core/Component.h"

class Player;

// The magnet's field, a circular trigger that follows the ball: white obstacles inside it lose the part of
// their motion that does not head for the ball and, within 9 units, are pulled towards it.
class GravityEffect : public engine::Component {
public:
    static constexpr float PULL_RANGE = 9.0f;

    Player* player = nullptr;
    int numEntered = 0;

    void start() override;
    void onEnable() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;

private:
    void follow();
};
