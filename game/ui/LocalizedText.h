#pragma once

#include <string>

#include "engine/core/Component.h"

// Keeps the Label on its object showing the current language's text for a key (the scene's static labels).
class LocalizedText : public engine::Component {
public:
    std::string key;

    void start() override;
    void onEnable() override;
    void refresh();
};
