// The generated city in a scene. A CityBuilder names a description (content/cities/NAME
// .city.json); when it wakes it generates the city — or takes the one this run generated from
// the same description before, so reloading a level costs no second generation — and makes
// under its object:
//   - one static batch (StaticShapes) that draws every piece, culled by cells;
//   - the colliders, a few objects per block ("Colliders/B12"), the ground on the Ground layer;
//   - the doors and gates as objects of their own ("Garage/Door", "Yards/yard.fight/Gate",
//     "Warehouse/GateWest"), each a RenderShape and a BoxCollider that missions move;
//   - one NavMeshSource with the whole city's navigation geometry, and the names of the city's
//     navigation areas (Navigation::getAreaFromName("Pavement")).
// The data other systems read (the lane graph, spawn points, landmarks, the map) is layout(),
// or CityBuilder::current(engine) from anywhere. LandmarkPlace puts scene objects on landmarks.
//
// The layout is in world space: keep the builder's object at the origin, unturned.
// A description that is refused logs one error naming its file and the field; the city is then
// left out (the scene keeps everything else) and layout() is null.
//
// Module dependencies: engine/core, engine/reflect, engine/math, engine/render (the static
// batch and shapes), engine/physics (colliders), engine/nav (the navigation source).
#pragma once

#include "engine/city/city_layout.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"

#include <map>
#include <memory>
#include <string>

namespace engine {

class CityBuilder final : public Behaviour {
public:
    std::string description = "Karvossa";

    void awake() override;

    // The city of this builder's description, generated on first use (also before awake);
    // null when the description was refused.
    const CityLayout* layout();
    // The city of the first CityBuilder in the loaded scenes (inactive ones included), or null.
    static const CityLayout* current(Engine& engine);

private:
    void build(const CityLayout& city);
    std::shared_ptr<const CityLayout> layout_;
    bool tried_ = false;
    bool built_ = false;
};

// The cities generated in this run, by description name.
class CitySystem final : public Subsystem {
public:
    explicit CitySystem(Engine& engine) : engine_(engine) {}
    // The layout of a description: generated the first time, then shared. Null (and one error
    // line) when it is refused.
    std::shared_ptr<const CityLayout> layout(const std::string& name);

private:
    Engine& engine_;
    std::map<std::string, std::shared_ptr<const CityLayout>> cities_;
};

} // namespace engine
