// FullMap: the full-screen map. The minimap opens it on the "Map" button (M, the right stick's
// press) during play; it shows the city north-up around the player, with the minimap's blips
// and route, pans with the move keys, the left stick or a drag of the mouse, zooms with the
// wheel (or Q and E, the shoulder buttons), and closes on "Map" again (M, Esc, B). The game
// waits while it is open: the time scale is 0 and comes back as it was.
// It sits on the map screen's panel, whose InputContextScope puts the "Map" controls in force.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/pointer_events.h"

namespace engine {
class MapView;
}

namespace game {

class FullMap : public engine::Behaviour, public engine::DragHandler {
public:
    engine::Ref<engine::MapView> View;
    float PanSpeed = 0.6f;   // of the view's width a second at full stick
    float MinZoom = 100.0f;  // metres across, closest
    float MaxZoom = 2400.0f; // and farthest
    float ZoomStep = 1.25f;  // a wheel step's factor

    static FullMap* Instance();

    bool IsOpen() const;
    // Opens around the player; the minimap keeps its blips and route current.
    void Open();
    void Close();

    void awake() override;
    void onDestroy() override;
    void update() override;
    void onDrag(const engine::PointerEventData& e) override;

private:
    float savedTimeScale_ = 1.0f;
    bool paused_ = false;
    int openedFrame_ = -1;
    static engine::Ref<FullMap> s_instance;
};

} // namespace game
