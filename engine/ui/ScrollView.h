#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

class RectTransform;

// A viewport whose content is dragged vertically. The content hangs from the viewport's top edge; the
// offset is how far it has been pulled up, between 0 and (content height - viewport height). The viewport
// clips its children. A press on a button inside that turns into a drag stops being a press.
// A horizontal one drags sideways instead: its content hangs from the left edge and the offset is how far
// it has been pulled left, up to (content width - viewport width).
class ScrollView : public Component {
  public:
    RectTransform* content = nullptr;
    float dragThreshold = 24.0f; // reference units the finger moves before a press becomes a drag
    bool inertia = true;
    float decelerationRate = 0.135f; // fraction of the speed left after one second
    bool horizontal = false;

    float offset() const { return offset_; }
    void setOffset(float offset);
    float maxOffset() const;
    // Reference units per second the content still glides after a release (0 at rest or while dragged).
    float velocity() const { return velocity_; }
    bool dragging() const { return dragging_; }
    void stopMovement() { velocity_ = 0.0f; }

    void awake() override;
    void update() override; // inertia, on real time so lists scroll in a paused game too

  private:
    friend struct PointerAccess;
    void drag(float offset, float realDt);
    void release();
    float offset_ = 0.0f;
    float velocity_ = 0.0f;
    bool dragging_ = false;
};

} // namespace engine::ui
