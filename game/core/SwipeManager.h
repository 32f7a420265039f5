#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/input/Input.h"

// Turns finished swipes into TouchSwipe events. One instance lives for the whole app run.
class SwipeManager : public engine::Component {
public:
    static inline SwipeManager* Instance = nullptr;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    std::unique_ptr<engine::SwipeRecognizer> recognizer_;
};
