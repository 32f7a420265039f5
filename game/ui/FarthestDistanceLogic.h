#pragma once

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"
#include "game/core/GameEvents.h"
#include "game/services/GameServices.h"

class Player;
class CircleRenderer;

// The look of the record circle's line.
struct LineMaterial {
    float dashLength = 0.0f;  // 0: solid
    float dashGap = 0.0f;
};

// The classic mode's record marker: a dotted circle around the ring at the player's farthest leap, labelled
// in metres abreast of the player. Passing it for the first time in a run makes the circle solid, swell and
// fade, bursts particles along it near the player and runs the game at half speed until the fade ends.
// The object is named "FurthestDistance"; it hides itself at creation and keeps listening while hidden.
class FarthestDistanceLogic : public engine::Component {
public:
    static constexpr float slowSpeed = 0.5f;
    static constexpr bool FARTHEST_LINE_ENABLED = true;

    Player* player = nullptr;
    int distance = 0;  // the record; 0 = none known
    float width = 0.05f;
    float alpha = 0.5f;
    bool highestDistanceReached = false;
    engine::TextMesh* distanceText = nullptr;  // its own object, shown and hidden with the circle
    LineMaterial solidLine;
    LineMaterial dottedLine{0.3f, 0.45f};

    // Puts the label just outside the circle toward the player, turned like the player.
    void updateTextPosition();

    void awake() override;
    void update() override;
    void onDestroy() override;

    void OnGameStarted(const GameEventType::GameStartedEvent&);
    void OnBeatFarthestDistance(const GameEventType::BeatFarthestDistance&);
    void OnCloudLoadComplete(bool success);

private:
    void show(bool shown);
    void useMaterial(const LineMaterial& m);
    engine::LineRenderer* line_ = nullptr;
    CircleRenderer* circle_ = nullptr;
    GameServices* services_ = nullptr;
    ServiceEvent<bool>::Token loadToken_ = 0;
};
