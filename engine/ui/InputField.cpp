/*
 * Edits a single string from the frame's typed text and keys and mirrors it into a label.
 * activate() and deactivate() switch the focus flag and the engine's text input together, and
 * update() does nothing outside that span. While focused, update() tests for an outside touch
 * first, then takes typed text, Backspace and the closing keys. So text typed in the same frame as
 * Enter still belongs to the result, while text arriving with an outside touch is dropped.
 */
#include "engine/ui/InputField.h"

#include "engine/core/Engine.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"

#include <cmath>

namespace engine::ui {
namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter such as
// é counts once.
std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xc0) != 0x80;
    return n;
}

bool inside(const Rect& r, Vec2 p) { return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height; }

} // namespace

void InputField::activate() {
    if (focused_) return;
    focused_ = true;
    activatedFrame_ = engine().time().frameCount;
    caretClock_ = 0.0f;
    engine().setTextInput(true);
    refresh();
}

void InputField::deactivate() {
    if (!focused_) return;
    focused_ = false;
    endedFrame_ = engine().time().frameCount;
    engine().setTextInput(false);
    refresh();
    // Focus is already cleared here, so a callback that calls activate() starts a new edit instead
    // of meeting its early return.
    if (onEndEdit) onEndEdit();
}

void InputField::onDisable() {
    if (!focused_) return;
    focused_ = false;
    engine().setTextInput(false);
}

void InputField::refresh() {
    if (textComponent != nullptr) {
        std::string shown;
        if (masked)
            for (std::size_t i = characters(text); i > 0; --i) shown += "\u2022";
        else
            shown = escapeRichText(text);
        // The caret blinks twice a second on real time, so it shows in a paused game too.
        if (focused_ && std::fmod(caretClock_, 1.0f) < 0.5f) shown += "|";
        textComponent->text = shown;
    }
    if (placeholder != nullptr) placeholder->setActive(!focused_ && text.empty());
}

void InputField::update() {
    if (!focused_) return;
    caretClock_ += time().unscaledDeltaTime;
    const Input& in = input();
    // A touch that begins outside the field ends the edit (the touch that opened it does not).
    if (in.touchBegan() && time().frameCount != activatedFrame_) {
        auto* rt = getComponent<RectTransform>();
        if (rt == nullptr || !inside(rt->screenRect(), in.touch(0).position)) {
            deactivate();
            return;
        }
    }
    for (std::size_t i = 0; i < in.typedText().size();) {
        const auto lead = static_cast<unsigned char>(in.typedText()[i]);
        // The lead byte gives the sequence length (0xE2 means three bytes), so a character is
        // appended whole or, at the limit, not at all.
        std::size_t n = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
        const std::string ch = in.typedText().substr(i, n);
        i += n;
        if (n == 1 && (lead < 0x20 || lead == 0x7f)) continue;
        if (characters(text) >= characterLimit) break;
        text += ch;
    }
    if (in.getKeyDown(Key::Backspace) && !text.empty()) {
        // Steps back over continuation bytes to the lead byte; erasing from there cannot leave
        // half a character behind.
        std::size_t i = text.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) --i;
        text.erase(i);
    }
    if ((in.getKeyDown(Key::Enter) || in.getKeyDown(Key::Escape)) && time().frameCount != activatedFrame_) {
        deactivate();
        return;
    }
    refresh();
}

} // namespace engine::ui
