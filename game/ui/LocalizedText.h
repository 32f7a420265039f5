#pragma once

#include "engine/core/Component.h"

#include <string>

// Keeps the Label on its object showing the current language's text for a key (the scene's static labels).
class LocalizedText : public engine::Component {
  public:
    std::string key;

    void start() override;
    void onEnable() override;
    void refresh();

  private:
    // What was last put into the label, and for which key and language load: shown again as it is.
    std::string shownKey_;
    std::string shownText_;
    int shownLoad_ = -1;
};
