// Layout, drawing and pointer handling of the interface.
//
// Each pass walks a canvas's object tree depth first, children in order, and flattens it into nodes: the
// element's rectangle around its pivot, its transform to canvas units (y up) and to pixels (y down), and
// what it inherits from canvas groups (opacity, interactable, blocks touches) and clipping ancestors.
// Drawing goes through the nodes in order, so later siblings and children are on top; hit testing goes
// through them backwards, so the first element found is the topmost one. Both passes lay out afresh, so
// what is touched is what was drawn after the same frame's animations.
//
// Pointer: a touch that begins on an element that takes touches belongs to the topmost canvas with such
// an element under it, until it is lifted. The button of the touched element (or its nearest ancestor
// with one) is pressed; releasing over the same button clicks it. A drag past the scroll view's threshold
// turns the press into scrolling. Touches that begin elsewhere, or began before the interface showed up,
// stay the game's, even when they slide over a button; so do touches marked game-only (a key standing for
// the finger), wherever they are.
#include "engine/ui/UiSystem.h"

#include "engine/core/Engine.h"
#include "engine/core/Scratch.h"
#include "engine/render/RenderFrame.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace engine::ui {

struct LayoutAccess {
    static void set(RectTransform& rt, const Rect& local, const Rect& screen) {
        rt.rect_ = local;
        rt.screenRect_ = screen;
    }
};

// Reaches the private pointer state of canvases, buttons and scroll views. It has to stay outside
// the unnamed namespace: ScrollView befriends engine::ui::PointerAccess, and a struct of that name
// in there would be another type.
struct PointerAccess {
    static Canvas::Pointer& pointer(Canvas& c) { return c.pointer_; }
    static std::vector<std::int64_t>& seen(Canvas& c) { return c.seen_; }
    static bool& seenValid(Canvas& c) { return c.seenValid_; }
    static long long& processedFrame(Canvas& c) { return c.processedFrame_; }
    static void setPressed(Button& b, bool on) { b.pressed_ = on; }
    static void drag(ScrollView& s, float offset, float dt) { s.drag(offset, dt); }
    static void release(ScrollView& s) { s.release(); }
};

namespace {

// One element as flattened by visit. Parents and clips are indices because both vectors grow
// during the walk, which would leave pointers dangling. A parent is stored before its children, so
// its index is the smaller one; -1 stands for none.
struct Node {
    GameObject* object = nullptr;
    Rect local;
    Affine2 toCanvas{};
    Affine2 toPixels{};
    float alpha = 1.0f;
    bool interactable = true;
    bool blocks = true;
    int clip = -1;      // the clip this element is drawn and hit in
    int childClip = -1; // the clip its children get
    int parent = -1;
};

// The result of one walk over a canvas. It holds plain pointers into the object tree, so it is
// meant for the pass that made it and not for keeping across frames.
struct Layout {
    Canvas* canvas = nullptr;
    float scale = 1.0f;
    Affine2 canvasToPixels{};
    std::vector<Node> nodes;
    std::vector<ClipRect> clips;
};

template <typename T> T* enabledComponent(const GameObject& o) {
    T* c = o.getComponent<T>();
    return c != nullptr && c->enabled() ? c : nullptr;
}

// Takes all four corners because rotation and the flipped y axis change which of them is lowest. A
// 10 by 10 square turned by 45 degrees gives a box about 14.1 on a side.
Rect pixelBounds(const Affine2& m, const Rect& r) {
    Vec2 corners[4] = {m.apply(r.min()), m.apply({r.x + r.width, r.y}), m.apply(r.max()),
                       m.apply({r.x, r.y + r.height})};
    Vec2 lo = corners[0], hi = corners[0];
    for (Vec2 c : corners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

ClipRect intersect(const ClipRect& a, const ClipRect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not meet give size 0 instead of a negative one: spans 0 to 10 and 20 to
    // 30 give x0 = 20, x1 = 10 and width 0.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool inside(const ClipRect& c, Vec2 p) {
    return p.x >= c.x && p.y >= c.y && p.x <= c.x + c.width && p.y <= c.y + c.height;
}

// `root` is the canvas's own rectangle when visiting the canvas object, else null.
void visit(Layout& L, GameObject& o, int parent, const Rect* root) {
    // Returning here leaves out the whole subtree, so children of an inactive object are neither
    // drawn nor hit.
    if (o.isDestroyed() || !o.activeSelf()) return;
    // A canvas inside another canvas is a root of its own.
    if (root == nullptr && o.getComponent<Canvas>() != nullptr) return;
    Node n;
    n.object = &o;
    n.parent = parent;
    RectTransform* rt = nullptr;
    // The canvas object takes the given rectangle as it is. rt stays null for it, so a
    // RectTransform on the canvas object is neither placed nor written to here, and its
    // clipChildren has no effect.
    if (root != nullptr) {
        n.local = *root;
    } else {
        // This reference points into the node vector and is good until the push_back below, so it
        // must not be used after that.
        const Node& up = L.nodes[static_cast<std::size_t>(parent)];
        n.clip = up.childClip;
        n.alpha = up.alpha;
        n.interactable = up.interactable;
        n.blocks = up.blocks;
        Affine2 toParent{};
        rt = o.getComponent<RectTransform>();
        if (rt != nullptr) {
            RectTransform::Placement p = rt->place(up.local);
            n.local = p.local;
            Vec3 s = o.transform().localScale();
            float k = 1.0f;
            // The press scale multiplies the element's own scale about its pivot: a localScale of
            // 2 with a pressedScale of 0.9 gives 1.8. As it goes into the transform, the button's
            // children shrink with it.
            if (auto* b = o.getComponent<Button>(); b != nullptr && b->isPressed()) k = b->pressedScale;
            toParent = Affine2::trs(p.pivotInParent, o.transform().localRotation(), {s.x * k, s.y * k});
        } else {
            n.local = up.local; // a plain object is a container the size of its parent
        }
        n.toCanvas = up.toCanvas * toParent;
    }
    n.toPixels = L.canvasToPixels * n.toCanvas;
    // Applied after inheriting and before the node is stored, so a group affects its own object
    // and everything below. Opacities multiply, 0.5 inside 0.5 giving 0.25, and the flags can just
    // be switched off: an inner group cannot bring back what an outer one disabled.
    if (auto* g = enabledComponent<CanvasGroup>(o)) {
        n.alpha *= clamp01(g->alpha);
        n.interactable = n.interactable && g->interactable;
        n.blocks = n.blocks && g->blocksRaycasts;
    }
    Rect screen = pixelBounds(n.toPixels, n.local);
    if (rt != nullptr) LayoutAccess::set(*rt, n.local, screen);
    // A clipping element is itself drawn in the clip it inherited; the new one applies from its
    // children down. It is cut with the inherited clip first, because a node has room for one
    // index and that one must stand for the whole chain of ancestors.
    n.childClip = n.clip;
    if (rt != nullptr && rt->clipChildren) {
        ClipRect c{screen.x, screen.y, screen.width, screen.height};
        if (n.clip >= 0) c = intersect(L.clips[static_cast<std::size_t>(n.clip)], c);
        L.clips.push_back(c);
        n.childClip = static_cast<int>(L.clips.size() - 1);
    }
    // Taken before the push, so it is this node's own index. The children get the index because
    // their own pushes may move the vector.
    const int index = static_cast<int>(L.nodes.size());
    L.nodes.push_back(n);
    for (Transform* child : o.transform().children())
        visit(L, child->gameObject(), index, nullptr);
}

// Lays the canvas out into L, reusing L's lists.
void layoutCanvas(Canvas& canvas, Vec2 screen, Layout& L) {
    L.canvas = &canvas;
    L.scale = canvas.scaleFactor(screen);
    L.canvasToPixels = {L.scale, 0.0f, 0.0f, -L.scale, 0.0f, screen.y};
    L.nodes.clear();
    L.clips.clear();
    Vec2 size = canvas.size(screen);
    Rect root{0.0f, 0.0f, size.x, size.y};
    L.nodes.reserve(64);
    visit(L, canvas.gameObject(), -1, &root);
}

// Layouts kept from frame to frame (their lists keep their capacity) and lent out in stack order, so that
// laying canvases out each frame allocates nothing once warm; nested borrowers get layouts of their own.
class BorrowedLayouts {
public:
    explicit BorrowedLayouts(std::size_t n) : first_(stack().used) {
        auto& s = stack();
        while (s.items.size() < first_ + n) s.items.push_back(std::make_unique<Layout>());
        s.used = first_ + n;
    }
    ~BorrowedLayouts() { stack().used = first_; }
    BorrowedLayouts(const BorrowedLayouts&) = delete;
    BorrowedLayouts& operator=(const BorrowedLayouts&) = delete;
    Layout& operator[](std::size_t k) { return *stack().items[first_ + k]; }

private:
    struct Stack {
        std::vector<std::unique_ptr<Layout>> items;
        std::size_t used = 0;
    };
    static Stack& stack() {
        static thread_local Stack s;
        return s;
    }
    std::size_t first_;
};

// Decides what can be hit at all. A ScrollView does not count by itself, so a list can be dragged
// only from places where an image, label or button inside it takes the touch.
bool takesTouches(const GameObject& o) {
    if (auto* i = enabledComponent<Image>(o); i != nullptr && i->raycastTarget) return true;
    if (auto* l = enabledComponent<Label>(o); l != nullptr && l->raycastTarget) return true;
    return enabledComponent<Button>(o) != nullptr;
}

// Returns the index of the topmost element under the pixel, or -1. Opacity and interactable are
// not looked at, so a faded-out or disabled element still catches the touch; blocksRaycasts on a
// group is what lets touches through.
int hitTest(const Layout& L, Vec2 px) {
    for (int i = static_cast<int>(L.nodes.size()) - 1; i >= 0; --i) {
        const Node& n = L.nodes[static_cast<std::size_t>(i)];
        if (!n.blocks || !takesTouches(*n.object)) continue;
        if (n.clip >= 0 && !inside(L.clips[static_cast<std::size_t>(n.clip)], px)) continue;
        // The pixel is taken back into the element's own units, so a rotated element is tested by
        // its true shape and not by its bounding box. A transform that cannot be inverted, such as
        // a scale of 0, covers no area and is skipped.
        Affine2 inverse;
        if (!invert(n.toPixels, inverse)) continue;
        if (n.local.contains(inverse.apply(px))) return i;
    }
    return -1;
}

// Starts with the node itself and follows the parent indices upwards. An index of -1 gives null at
// once, so the result of a failed hit test may be passed in. Disabled components are passed over.
template <typename T> T* nearest(const Layout& L, int i, int* at = nullptr) {
    for (; i >= 0; i = L.nodes[static_cast<std::size_t>(i)].parent)
        if (T* t = enabledComponent<T>(*L.nodes[static_cast<std::size_t>(i)].object)) {
            if (at != nullptr) *at = i;
            return t;
        }
    return nullptr;
}

// The button that a touch at this node would press, if it can be pressed.
Button* pressableAt(const Layout& L, int hit) {
    // The search stops at the first enabled button even if it cannot be pressed, so a disabled
    // inner button does not hand the press to an outer one. The flag is read at the button's node
    // and not at the hit one, so a group between the two has no say.
    int at = -1;
    Button* b = nearest<Button>(L, hit, &at);
    if (b == nullptr || !b->interactable || !L.nodes[static_cast<std::size_t>(at)].interactable)
        return nullptr;
    return b;
}

// Canvases that take part, bottom first (by sorting order, then creation).
// Canvases in the order they were enabled; entries of destroyed ones lapse by themselves.
std::vector<WeakRef<Canvas>>& canvasRegistry() {
    static std::vector<WeakRef<Canvas>> registry;
    return registry;
}

void activeCanvases(Engine& engine, std::vector<Canvas*>& out) {
    out.clear();
    auto& registry = canvasRegistry();
    std::erase_if(registry, [](const WeakRef<Canvas>& c) { return !c; });
    for (const WeakRef<Canvas>& ref : registry) {
        Canvas* c = ref.get();
        if (&c->engine() == &engine && c->isActiveAndEnabled()) out.push_back(c);
    }
    // Stable insertion sort: a handful of canvases, and no temporary buffer as the library's stable sort takes.
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && out[j]->sortingOrder < out[j - 1]->sortingOrder; --j)
            std::swap(out[j], out[j - 1]);
}

const TouchPoint* findTouch(const std::vector<TouchPoint>& touches, std::int64_t id) {
    for (const TouchPoint& t : touches)
        if (t.id == id) return &t;
    return nullptr;
}

// Drawing ----------------------------------------------------------------------------------------------

struct Tint {
    const Image* image;
    Color color;
};

void drawLabel(Label& label, const Node& n, std::int32_t order, RenderFrame& frame) {
    if (label.text.empty() || label.color.a * n.alpha <= 0.0f) return;
    const TextLayout& layout = label.layout(n.local.size());
    const Rect& r = n.local;
    float top = label.vAlign == VAlign::Top      ? r.y + r.height
                : label.vAlign == VAlign::Bottom ? r.y + layout.height
                                                 : r.y + 0.5f * (r.height + layout.height);
    const float pxPerUnit = std::sqrt(n.toPixels.c * n.toPixels.c + n.toPixels.d * n.toPixels.d);
    const float rotation = std::atan2(n.toCanvas.b, n.toCanvas.a) * kRadToDeg;
    const std::string& font = label.font.empty() ? defaultFont() : label.font;
    std::uint32_t runIndex = 0;
    for (const TextLine& line : layout.lines) {
        float left = label.hAlign == HAlign::Left    ? r.x
                     : label.hAlign == HAlign::Right ? r.x + r.width - line.width
                                                     : r.x + 0.5f * (r.width - line.width);
        float bottom = top - line.height;
        float tallest = line.height / std::max(label.lineSpacing, 1e-3f);
        float boxBottom = bottom + 0.5f * (line.height - tallest);
        for (const TextRun& run : line.runs) {
            TextDraw& d = frame.newText(order, Space::Screen);
            d.text = run.text;
            d.position = n.toPixels.apply({left + run.x, boxBottom + 0.5f * run.size});
            d.height = run.size * pxPerUnit;
            Color c = run.hasColor ? run.color : label.color;
            d.color = c.withAlpha(c.a * n.alpha);
            d.align = TextAlign::Left;
            d.rotation = rotation;
            d.bold = run.bold;
            d.font = font;
            // Runs are matched with the next tick's frame by their place in the label (the first 127).
            d.key = runIndex < 127 ? n.object->drawKey(129 + runIndex) : 0;
            ++runIndex;
        }
        top = bottom;
    }
}

void drawImage(const Image& image, const Node& n, Color tint, std::int32_t order,
               const SpriteCatalogue& sprites, RenderFrame& frame) {
    Color c = image.color * tint;
    c.a *= n.alpha;
    if (c.a <= 0.0f || n.local.width <= 0.0f || n.local.height <= 0.0f) return;
    if (image.sprite != kNoSprite && sprites.valid(image.sprite)) {
        Vec2 bounds = sprites.get(image.sprite).bounds;
        bounds = {std::max(bounds.x, 1e-6f), std::max(bounds.y, 1e-6f)};
        Vec2 k{n.local.width / bounds.x, n.local.height / bounds.y};
        if (image.preserveAspect) k.x = k.y = std::min(k.x, k.y);
        SpriteDraw d;
        d.sprite = image.sprite;
        d.transform = n.toPixels * Affine2::trs(n.local.center(), 0.0f, k);
        d.tint = c;
        d.key = n.object->drawKey(127);
        frame.addSprite(d, order, Space::Screen);
        return;
    }
    PanelDraw p;
    p.transform = n.toPixels * Affine2::trs(n.local.center(), 0.0f, {1.0f, 1.0f});
    p.size = n.local.size();
    p.cornerRadius = std::max(0.0f, image.cornerRadius);
    p.color = c;
    p.key = n.object->drawKey(128);
    frame.addPanel(p, order, Space::Screen);
}

void drawCanvas(const Layout& L, const SpriteCatalogue& sprites, RenderFrame& frame) {
    const std::int32_t order = L.canvas->sortingOrder;
    // Scratch lists kept from frame to frame: drawing a canvas allocates nothing once warm.
    Scratch<std::int32_t> clipList;
    std::vector<std::int32_t>& clipIndex = *clipList;
    for (const ClipRect& c : L.clips)
        clipIndex.push_back(frame.addClip(c));
    Scratch<Tint> tintList;
    std::vector<Tint>& tints = *tintList;
    for (const Node& n : L.nodes) {
        if (n.alpha <= 0.0f) continue;
        frame.activeClip = n.clip >= 0 ? clipIndex[static_cast<std::size_t>(n.clip)] : -1;
        if (auto* b = enabledComponent<Button>(*n.object)) {
            const Image* target =
                b->targetGraphic != nullptr ? b->targetGraphic : n.object->getComponent<Image>();
            Color tint = !(b->interactable && n.interactable) ? b->disabledColor
                         : b->isPressed()                     ? b->pressedColor
                                                              : b->normalColor;
            if (target != nullptr) tints.push_back({target, tint});
        }
        for (const auto& comp : n.object->components()) {
            if (!comp->enabled() || comp->isDestroyed()) continue;
            if (auto* image = dynamic_cast<Image*>(comp.get())) {
                Color tint = Color::white();
                for (const Tint& t : tints)
                    if (t.image == image) tint = t.color;
                drawImage(*image, n, tint, order, sprites, frame);
            } else if (auto* label = dynamic_cast<Label*>(comp.get())) {
                drawLabel(*label, n, order, frame);
            }
        }
    }
    frame.activeClip = -1;
}

} // namespace

void appendUi(Engine& engine, RenderFrame& frame) {
    Vec2 screen = engine.input().screenSize();
    Scratch<Canvas*> canvases;
    activeCanvases(engine, *canvases);
    BorrowedLayouts layout(1);
    for (Canvas* c : *canvases) {
        layoutCanvas(*c, screen, layout[0]);
        drawCanvas(layout[0], engine.sprites(), frame);
    }
}

void registerCanvas(Canvas& canvas) {
    // Registering again changes nothing and keeps the canvas's place among those of equal sorting
    // order.
    auto& registry = canvasRegistry();
    for (const WeakRef<Canvas>& c : registry)
        if (c.get() == &canvas) return;
    registry.push_back(canvas.weakAs<Canvas>());
}

void unregisterCanvas(Canvas& canvas) {
    std::erase_if(canvasRegistry(), [&](const WeakRef<Canvas>& c) { return !c || c.get() == &canvas; });
}

void processPointer(Engine& engine) {
    Scratch<Canvas*> canvasList, pendingList;
    std::vector<Canvas*>& canvases = *canvasList;
    std::vector<Canvas*>& pending = *pendingList;
    activeCanvases(engine, canvases);
    std::reverse(canvases.begin(), canvases.end()); // topmost first
    const long long frame = engine.time().frameCount;
    for (Canvas* c : canvases)
        if (PointerAccess::processedFrame(*c) != frame) pending.push_back(c);
    if (pending.empty()) return;

    const Input& input = engine.input();
    const std::vector<TouchPoint>& touches = input.snapshot().touches;
    const float realDt = engine.time().unscaledDeltaTime;
    // With no finger down and none held from before there is nothing to hit-test: skip the layouts.
    bool anyHeld = false;
    for (Canvas* c : pending) anyHeld = anyHeld || PointerAccess::pointer(*c).active;
    if (touches.empty() && !anyHeld) {
        for (Canvas* c : pending) {
            PointerAccess::seen(*c).clear();
            PointerAccess::seenValid(*c) = true;
            PointerAccess::processedFrame(*c) = frame;
        }
        return;
    }
    // Laid out on first need: a finger held on the game since before touches no canvas.
    BorrowedLayouts layouts(pending.size());
    Scratch<char> laidOutList;
    std::vector<char>& laidOut = *laidOutList;
    laidOut.assign(pending.size(), 0);
    auto layoutOf = [&](std::size_t k) -> const Layout& {
        if (laidOut[k] == 0) {
            layoutCanvas(*pending[k], input.screenSize(), layouts[k]);
            laidOut[k] = 1;
        }
        return layouts[k];
    };
    Scratch<WeakRef<Button>> clickList;
    std::vector<WeakRef<Button>>& clicks = *clickList;

    auto held = [&](std::int64_t id) {
        for (Canvas* c : canvases) {
            const auto& p = PointerAccess::pointer(*c);
            if (p.active && p.id == id) return true;
        }
        return false;
    };

    // Touches already held: drag, scroll, release.
    for (std::size_t k = 0; k < pending.size(); ++k) {
        auto& p = PointerAccess::pointer(*pending[k]);
        if (!p.active) continue;
        const Layout& L = layoutOf(k);
        if (const TouchPoint* t = findTouch(touches, p.id)) {
            p.lastPx = t->position;
            ScrollView* scroll = p.scroll.get();
            if (scroll != nullptr && !p.dragging &&
                distance(p.lastPx, p.pressPx) > scroll->dragThreshold * L.scale) {
                p.dragging = true;
                if (Button* b = p.button.get()) PointerAccess::setPressed(*b, false);
                p.button.reset();
            }
            if (scroll != nullptr && p.dragging) {
                // Pixels grow downwards: pulling up or left raises the offset.
                float pulled = scroll->horizontal ? p.pressPx.x - p.lastPx.x : p.pressPx.y - p.lastPx.y;
                PointerAccess::drag(*scroll, p.scrollStart + pulled / L.scale, realDt);
            }
            if (Button* b = p.button.get())
                PointerAccess::setPressed(*b, pressableAt(L, hitTest(L, p.lastPx)) == b);
            continue;
        }
        if (Button* b = p.button.get()) {
            int hit = hitTest(L, p.lastPx);
            if (hit >= 0 && pressableAt(L, hit) == b) clicks.push_back(p.button);
            PointerAccess::setPressed(*b, false);
        }
        if (ScrollView* s = p.scroll.get()) PointerAccess::release(*s);
        p = {};
    }

    // New touches go to the topmost canvas with an element under them that takes touches.
    for (const TouchPoint& t : touches) {
        if (t.gameOnly || held(t.id)) continue;
        for (std::size_t k = 0; k < pending.size(); ++k) {
            Canvas& c = *pending[k];
            const std::vector<std::int64_t>& seen = PointerAccess::seen(c);
            bool fresh = PointerAccess::seenValid(c) ? std::find(seen.begin(), seen.end(), t.id) == seen.end()
                                                     : input.touchBegan();
            auto& p = PointerAccess::pointer(c);
            if (!fresh || p.active) continue;
            const Layout& L = layoutOf(k);
            int hit = hitTest(L, t.position);
            if (hit < 0) continue;
            p.active = true;
            p.id = t.id;
            p.pressPx = p.lastPx = t.position;
            if (Button* b = pressableAt(L, hit)) {
                p.button = b->weakAs<Button>();
                PointerAccess::setPressed(*b, true);
            }
            if (ScrollView* s = nearest<ScrollView>(L, hit)) {
                p.scroll = s->weakAs<ScrollView>();
                p.scrollStart = s->offset();
            }
            break;
        }
    }

    for (Canvas* c : pending) {
        std::vector<std::int64_t>& seen = PointerAccess::seen(*c);
        seen.clear();
        for (const TouchPoint& t : touches)
            seen.push_back(t.id);
        PointerAccess::seenValid(*c) = true;
        PointerAccess::processedFrame(*c) = frame;
    }
    for (const WeakRef<Button>& b : clicks)
        if (Button* button = b.get()) button->click();
}

bool touchConsumed(Engine& engine, std::int64_t touchId) {
    processPointer(engine);
    Scratch<Canvas*> canvases;
    activeCanvases(engine, *canvases);
    for (Canvas* c : *canvases) {
        const auto& p = PointerAccess::pointer(*c);
        if (p.active && p.id == touchId) return true;
    }
    return false;
}

bool pointerOverUi(Engine& engine) {
    processPointer(engine);
    Scratch<Canvas*> canvases;
    activeCanvases(engine, *canvases);
    for (Canvas* c : *canvases)
        if (PointerAccess::pointer(*c).active) return true;
    return false;
}

int gameTouchCount(Engine& engine) {
    int n = 0;
    for (const TouchPoint& t : engine.input().snapshot().touches)
        n += touchConsumed(engine, t.id) ? 0 : 1;
    return n;
}

GameObject* elementAt(Engine& engine, Vec2 pixel) {
    Scratch<Canvas*> canvasList;
    std::vector<Canvas*>& canvases = *canvasList;
    activeCanvases(engine, canvases);
    Layout L;
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        layoutCanvas(**it, engine.input().screenSize(), L);
        int hit = hitTest(L, pixel);
        if (hit >= 0) return L.nodes[static_cast<std::size_t>(hit)].object;
    }
    return nullptr;
}

} // namespace engine::ui
