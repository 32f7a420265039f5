/*
 * Collects a frame's draws as small sortable items that point into one payload array per kind. The
 * add calls may come in any order; finish() then sorts the items alone, so the payload indices
 * stay valid.
 */
#include "engine/render/RenderFrame.h"

#include <algorithm>

namespace engine {

void RenderFrame::addSprite(const SpriteDraw& s, std::int32_t order, Space space) {
    // Both sizes are read before the pushes, giving the call number and the index the sprite is
    // about to get. The clip active now is recorded with the item.
    items.push_back({DrawKind::Sprite, space, order, static_cast<std::uint32_t>(items.size()),
                     static_cast<std::uint32_t>(sprites.size()), activeClip});
    sprites.push_back(s);
}

void RenderFrame::addStrip(StripDraw s, std::int32_t order, Space space) {
    items.push_back({DrawKind::Strip, space, order, static_cast<std::uint32_t>(items.size()),
                     static_cast<std::uint32_t>(strips.size()), activeClip});
    strips.push_back(std::move(s));
}

void RenderFrame::addText(TextDraw t, std::int32_t order, Space space) {
    items.push_back({DrawKind::Text, space, order, static_cast<std::uint32_t>(items.size()),
                     static_cast<std::uint32_t>(texts.size()), activeClip});
    texts.push_back(std::move(t));
}

void RenderFrame::addPanel(const PanelDraw& p, std::int32_t order, Space space) {
    items.push_back({DrawKind::Panel, space, order, static_cast<std::uint32_t>(items.size()),
                     static_cast<std::uint32_t>(panels.size()), activeClip});
    panels.push_back(p);
}

std::int32_t RenderFrame::addClip(ClipRect r) {
    // Returns the new clip's index but leaves activeClip as it was.
    clips.push_back(r);
    return static_cast<std::int32_t>(clips.size() - 1);
}

void RenderFrame::finish() {
    // std::sort is not stable, so the sequence breaks ties: within one space, orders 5, 0, 5 come
    // out as calls 1, 0, 2.
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.space != b.space) return a.space < b.space;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        return a.sequence < b.sequence;
    });
}

}  // namespace engine
