// Minimap: the HUD's map and route guidance. Each frame, after the cameras have moved, it
//   - centres its MapView on the player, turned with the camera (or north-up, as the player's
//     settings say), at a zoom that widens with the player's speed (a car's, when driving);
//   - draws a blip for the player and one for every shown MapMarker in range;
//   - picks the target (the objective an authored event set, else the markers' choice, see
//     map_marker.h) and keeps a route to it: along the navigation mesh on foot, along the lanes
//     in a car; "no route" shows when there is none;
//   - puts a marker over the target in the 3D view with its distance in metres;
//   - opens the full-screen map (full_map.h) on the "Map" button, and keeps its blips current.
// The marker and the distance live in the HUD's indicator group, so they fade with the HUD.
#pragma once

#include "engine/city/map_route.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>

namespace engine {
class GameObject;
class MapView;
class RectTransform;
class Text;
class Transform;
} // namespace engine

namespace game {

class FullMap;
class MapMarker;

class Minimap : public engine::Behaviour {
public:
    static Minimap* Instance();

    engine::Ref<engine::MapView> View;
    engine::Ref<engine::RectTransform> TargetMarker; // over the target on the screen
    engine::Ref<engine::Text> DistanceText;          // under it: "42 m"
    engine::Ref<engine::GameObject> NoRouteLabel;    // "no route"
    engine::Ref<FullMap> FullScreen;                 // opened by the "Map" button
    float FootZoom = 150.0f;                         // metres across at a walk
    float MaxZoom = 420.0f;
    float ZoomPerSpeed = 8.0f; // more metres across for each metre per second above a run
    float Size = 230.0f;       // reference pixels across, times the player's minimap size
    // The route follows the lanes while the player drives: while this is set, or while the
    // controls are those of a car (the "InCar" context of play).
    bool Driving = false;

    // Run-time state, for the HUD and for scripts.
    std::string TargetName;          // empty: no target
    std::string RouteState = "None"; // "None", "Found" or "NoRoute"
    float RouteLength = 0.0f;        // metres left along the route
    float TargetDistance = 0.0f;     // metres in a straight line
    int RouteSearches = 0;

    void awake() override;
    void onDestroy() override;
    void update() override;
    void lateUpdate() override;

    // Authored events of mission steps point the route at their objective, and clear it (from a
    // level's scene, through its MapObjective).
    void SetObjectiveTarget(engine::Transform* target);
    void ClearObjectiveTarget();
    engine::Transform* objectiveTarget() const { return objective_.get(); }

    // The route's length over that of a fresh navigation path from the player to the target
    // (0 without both), for checks that the drawn route is the way a person would walk.
    float routeToPathRatio() const;
    const engine::RouteGuide& guide() const { return guide_; }

private:
    void updateView(engine::Vec3 player, float playerYaw, float cameraYaw);
    void fillBlips(engine::MapView& view, engine::Vec3 player, float playerYaw) const;
    void updateTarget(engine::Vec3 player);
    void updateScreenMarker(bool hasTarget);

    engine::Ref<engine::Transform> objective_;
    engine::Ref<MapMarker> targetMarker_;
    engine::Vec3 targetPosition_{0.0f};
    bool hasTarget_ = false;
    bool wasDriving_ = false;
    engine::RouteGuide guide_;
    engine::Vec3 lastPlayer_{0.0f};
    bool hasLastPlayer_ = false;
    float speed_ = 0.0f;
    static engine::Ref<Minimap> s_instance;
};

} // namespace game
