/*
 * Draws the interface's icons from simple shapes and enters them in the sprite catalogue by name.
 * Screens ask for an icon by the same string, as the pause button does with "PauseIcon", so a name
 * changed here must change there too. The shapes are laid out around the icon's centre in a square
 * of about one unit, and a layer listed later has to lie over the earlier ones for the painted
 * gaps to show.
 */
#include "game/scene/InterfaceScene.h"
#include "game/scene/screens/ScreenKit.h"

#include "game/scene/ShapeLayers.h"

namespace ui = engine::ui;
using engine::Color;
using engine::Engine;
using engine::GameObject;
using engine::Transform;
using engine::Vec2;
using namespace screenkit;

// Sprites
// ------------------------------------------------------------------------------------------------------

void registerInterfaceSprites(engine::SpriteCatalogue& cat) {
    using engine::Primitive;
    using engine::ShapeLayer;
    using shapes::layer;
    using shapes::polygon;
    // Details that look cut out are painted in the background colour instead, so on a ground of
    // another colour they show as patches.
    const Color W = Palette::white;
    cat.add({"PauseIcon",
             {layer(Primitive::RoundRect, W, {0.24f, 0.78f}, {-0.2f, 0}, 0.06f),
              layer(Primitive::RoundRect, W, {0.24f, 0.78f}, {0.2f, 0}, 0.06f)}});
    // Roof, body and door: the door comes last because it has to cover part of the body.
    cat.add({"HomeIcon",
             {polygon({{-0.5f, 0.02f}, {0.5f, 0.02f}, {0.0f, 0.46f}}, W),
              layer(Primitive::RoundRect, W, {0.7f, 0.5f}, {0, -0.2f}, 0.05f),
              layer(Primitive::RoundRect, Palette::background, {0.2f, 0.3f}, {0, -0.3f}, 0.04f)}});
    {
        // The arc covers 300 degrees; the 60 left open make room for the arrow head.
        ShapeLayer arc = layer(Primitive::Arc, W, {0.86f, 0.86f}, {}, 0.7f);
        arc.angleStart = 60.0f;
        arc.angleEnd = 360.0f;
        cat.add({"RestartIcon", {arc, polygon({{-0.06f, 0.2f}, {0.34f, 0.43f}, {-0.06f, 0.64f}}, W)}});
    }
    {
        // A ring with eight teeth, one every 45 degrees.
        std::vector<ShapeLayer> gear{layer(Primitive::Ring, W, {0.7f, 0.7f}, {}, 0.42f)};
        for (int i = 0; i < 8; ++i) {
            ShapeLayer tooth = layer(Primitive::RoundRect, W, {0.2f, 0.26f}, {}, 0.04f);
            const float a = static_cast<float>(i) * 45.0f;
            // Position and rotation use the same angle, so a tooth always points away from the
            // centre: at i = 2 it has gone a quarter turn, still 0.4 from the middle and lying on
            // its side.
            tooth.offset = engine::rotate({0.0f, 0.4f}, a);
            tooth.rotation = a;
            gear.push_back(tooth);
        }
        cat.add({"GearIcon", gear});
    }
    // An arrow rising out of an open tray, whose two short walls stand on the bar at the bottom.
    cat.add({"ShareIcon",
             {layer(Primitive::RoundRect, W, {0.12f, 0.56f}, {0, 0.08f}, 0.04f),
              polygon({{-0.26f, 0.22f}, {0.0f, 0.5f}, {0.26f, 0.22f}}, W),
              layer(Primitive::RoundRect, W, {0.76f, 0.12f}, {0, -0.4f}, 0.04f),
              layer(Primitive::RoundRect, W, {0.12f, 0.4f}, {-0.32f, -0.24f}, 0.04f),
              layer(Primitive::RoundRect, W, {0.12f, 0.4f}, {0.32f, -0.24f}, 0.04f)}});
    cat.add({"AccountIcon",
             {layer(Primitive::Circle, W, {0.42f, 0.42f}, {0, 0.24f}),
              layer(Primitive::RoundRect, W, {0.82f, 0.42f}, {0, -0.28f}, 0.2f)}});
    {
        // Three quarters of a circle: the open quarter is what makes the turning visible.
        ShapeLayer arc = layer(Primitive::Arc, W, {1, 1}, {}, 0.72f);
        arc.angleStart = 0.0f;
        arc.angleEnd = 270.0f;
        cat.add({"SpinnerIcon", {arc}});
    }
    // The settings panel's links: the maker's games, its web site and its two social pages.
    cat.add({"MoreGamesIcon",
             {layer(Primitive::RoundRect, W, {0.4f, 0.4f}, {-0.24f, 0.24f}, 0.08f),
              layer(Primitive::RoundRect, W, {0.4f, 0.4f}, {0.24f, 0.24f}, 0.08f),
              layer(Primitive::RoundRect, W, {0.4f, 0.4f}, {-0.24f, -0.24f}, 0.08f),
              layer(Primitive::Circle, W, {0.42f, 0.42f}, {0.24f, -0.24f})}});
    // The second ring is squeezed to 0.44 wide and reads as a globe's meridian; the bars are the
    // equally spaced parallels and the axis.
    cat.add({"WebsiteIcon",
             {layer(Primitive::Ring, W, {0.96f, 0.96f}, {}, 0.84f),
              layer(Primitive::Ring, W, {0.44f, 0.96f}, {}, 0.7f),
              layer(Primitive::RoundRect, W, {0.9f, 0.08f}, {0, 0.2f}, 0.03f),
              layer(Primitive::RoundRect, W, {0.9f, 0.08f}, {0, -0.2f}, 0.03f),
              layer(Primitive::RoundRect, W, {0.08f, 0.92f}, {}, 0.03f)}});
    cat.add({"CommunityIcon",
             {layer(Primitive::Circle, W, {0.34f, 0.34f}, {-0.2f, 0.22f}),
              layer(Primitive::Circle, W, {0.3f, 0.3f}, {0.24f, 0.26f}),
              layer(Primitive::Capsule, W, {0.56f, 0.5f}, {-0.2f, -0.28f}),
              layer(Primitive::Capsule, W, {0.46f, 0.42f}, {0.26f, -0.22f})}});
    // The three dots come after the bubble, since they are painted over it; the small triangle is
    // its tail.
    cat.add({"ChatIcon",
             {layer(Primitive::RoundRect, W, {0.96f, 0.66f}, {0, 0.1f}, 0.2f),
              polygon({{-0.3f, -0.22f}, {-0.02f, -0.22f}, {-0.34f, -0.48f}}, W),
              layer(Primitive::Circle, Palette::background, {0.12f, 0.12f}, {-0.24f, 0.1f}),
              layer(Primitive::Circle, Palette::background, {0.12f, 0.12f}, {0.0f, 0.1f}),
              layer(Primitive::Circle, Palette::background, {0.12f, 0.12f}, {0.24f, 0.1f})}});
}
