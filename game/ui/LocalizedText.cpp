#include "game/ui/LocalizedText.h"

#include "engine/core/Engine.h"
#include "engine/ui/Label.h"
#include "game/core/GameEvents.h"
#include "game/ui/LanguageManager.h"
#include "game/ui/LocalizationManager.h"

void LocalizedText::start() {
    bus().subscribe<GameEventType::LangaugeChanged>([this](const auto&) { refresh(); }, weakLife());
    refresh();
}

void LocalizedText::onEnable() {
    refresh();
}

void LocalizedText::refresh() {
    if (key.empty()) return;
    auto* label = getComponent<engine::ui::Label>();
    if (label == nullptr) return;
    const int load = LanguageManager::Instance().loadCount();
    // Shown again each time its object comes back: the same text for the same key and language needs no lookup.
    if (load == shownLoad_ && key == shownKey_ && label->text == shownText_) return;
    label->text = LocalizationManager::localize(key);
    shownKey_ = key;
    shownText_ = label->text;
    shownLoad_ = load;
}
