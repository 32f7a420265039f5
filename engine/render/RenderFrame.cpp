/*
 * Collects one frame's draws into an array per kind, plus a shared item list that records drawing
 * order, space and clip. Items refer to their draws by index, so finish() sorts only the small
 * items and the draw arrays stay put. Clearing retires strips and texts to spare lists, from which
 * newStrip(), newText() and assign() take them back with their buffers.
 */
#include "engine/render/RenderFrame.h"

#include <algorithm>

namespace engine {

void RenderFrame::addSprite(const SpriteDraw& s, std::int32_t order, Space space) {
    // The item goes in before the draw, so sprites.size() is the index the draw is about to get.
    // The other add and new methods depend on the same order.
    items.push_back({DrawKind::Sprite, space, order, static_cast<std::uint32_t>(items.size()),
                     static_cast<std::uint32_t>(sprites.size()), activeClip});
    sprites.push_back(s);
}

void RenderFrame::addStrip(StripDraw s, std::int32_t order, Space space) {
    items.push_back({DrawKind::Strip, space, order, static_cast<std::uint32_t>(items.size()),
                     static_cast<std::uint32_t>(strips.size()), activeClip});
    strips.push_back(std::move(s));
}

void RenderFrame::clear() {
    sprites.clear();
    // Moved out rather than destroyed, because clearing the vector would free each strip's inner
    // buffers.
    for (StripDraw& s : strips) spareStrips_.push_back(std::move(s));
    strips.clear();
    for (TextDraw& t : texts) spareTexts_.push_back(std::move(t));
    texts.clear();
    panels.clear();
    clips.clear();
    items.clear();
    // The clips are gone, so an index left over would stamp new items with a rectangle that no
    // longer exists.
    activeClip = -1;
}

StripDraw& RenderFrame::reusedStrip() {
    if (spareStrips_.empty()) return strips.emplace_back();
    StripDraw& s = strips.emplace_back(std::move(spareStrips_.back()));
    spareStrips_.pop_back();
    // A spare still holds its old points; clear() empties the vectors but keeps their capacity.
    s.points.clear();
    s.widths.clear();
    s.colors.clear();
    s.closed = false;
    return s;
}

TextDraw& RenderFrame::reusedText() {
    if (spareTexts_.empty()) return texts.emplace_back();
    TextDraw& t = texts.emplace_back(std::move(spareTexts_.back()));
    spareTexts_.pop_back();
    // The strings are taken out first because resetting t to its defaults would discard their
    // storage. They return empty, with whatever capacity they carried.
    std::string text = std::move(t.text), font = std::move(t.font);
    text.clear();
    font.clear();
    t = TextDraw{};
    t.text = std::move(text);
    t.font = std::move(font);
    return t;
}

// The reference points into strips, so it holds only until another strip is added or the frame is
// cleared; fill it before that.
StripDraw& RenderFrame::newStrip(std::int32_t order, Space space) {
    items.push_back({DrawKind::Strip, space, order, static_cast<std::uint32_t>(items.size()),
                     static_cast<std::uint32_t>(strips.size()), activeClip});
    return reusedStrip();
}

TextDraw& RenderFrame::newText(std::int32_t order, Space space) {
    items.push_back({DrawKind::Text, space, order, static_cast<std::uint32_t>(items.size()),
                     static_cast<std::uint32_t>(texts.size()), activeClip});
    return reusedText();
}

void RenderFrame::assign(const RenderFrame& other) {
    // Without this, clear() would empty the source before it was copied.
    if (&other == this) return;
    clear();
    camera = other.camera;
    sprites = other.sprites;
    panels = other.panels;
    clips = other.clips;
    items = other.items;
    activeClip = other.activeClip;
    // Refilled in the source's order, so the indices in the copied items still fit. Fields are
    // copied one by one to keep the buffers, so a field added to StripDraw or TextDraw must be
    // added here too.
    for (const StripDraw& from : other.strips) {
        StripDraw& to = reusedStrip();
        to.points = from.points;
        to.widths = from.widths;
        to.colors = from.colors;
        to.closed = from.closed;
    }
    for (const TextDraw& from : other.texts) {
        TextDraw& to = reusedText();
        to.text = from.text;  // into the kept strings' storage
        to.font = from.font;
        to.position = from.position;
        to.height = from.height;
        to.color = from.color;
        to.align = from.align;
        to.rotation = from.rotation;
        to.bold = from.bold;
        to.key = from.key;
    }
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
    clips.push_back(r);
    // Only registers the rectangle; items are stamped with it once the caller sets activeClip to
    // this index.
    return static_cast<std::int32_t>(clips.size() - 1);
}

void RenderFrame::finish() {
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.space != b.space) return a.space < b.space;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        // std::sort does not preserve the order of equal elements, so the sequence decides ties:
        // orders 2, 0, 2 added as 0, 1, 2 are drawn as 1, 0, 2.
        return a.sequence < b.sequence;
    });
}

}  // namespace engine
