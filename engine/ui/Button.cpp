#include "engine/ui/Button.h"

namespace engine::ui {

Button& Button::addListener(std::function<void()> listener) {
    onClick.push_back(std::move(listener));
    return *this;
}

void Button::click() {
    if (!interactable || !isActiveAndEnabled()) return;
    // A listener may add listeners, or destroy this button (which is then only marked, not freed).
    std::vector<std::function<void()>> listeners = onClick;
    for (auto& l : listeners)
        if (l) l();
}

} // namespace engine::ui
