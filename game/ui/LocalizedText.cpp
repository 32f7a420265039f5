/*
 * Looks the label's text up by key at start, on enable and after each language change; an empty
 * key leaves the label's own text alone.
 */
#include "game/ui/LocalizedText.h"

#include "engine/core/Engine.h"
#include "engine/ui/Label.h"
#include "game/core/GameEvents.h"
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
    if (auto* label = getComponent<engine::ui::Label>()) label->text = LocalizationManager::localize(key);
}
