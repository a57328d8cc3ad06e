/*
 * Moves an object onto a named landmark of the city layout. awake() runs place() once and ignores
 * its result; the same function is reflected as the operation "Place", so it can be run again
 * later. Nothing moves until the builder, its layout and the landmark have all been found.
 */
#include "engine/city/landmark_place.h"

#include "engine/city/city_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"

namespace engine {

void LandmarkPlace::awake() {
    place();
}

bool LandmarkPlace::place() {
    Engine& engine = gameObject().engine();
    CityBuilder* builder = city.get();
    if (!builder)
        builder = engine.findObjectOfType<CityBuilder>(true);
    const CityLayout* layout = builder ? builder->layout() : nullptr;
    const Landmark* mark = layout ? layout->landmark(landmark) : nullptr;
    if (!mark) {
        Log::error("LandmarkPlace on '" + gameObject().path() + "': " +
                   (layout ? "the city has no landmark \"" + landmark + "\"" : std::string("there is no city")) +
                   "; the object stays where it is");
        return false;
    }
    Transform& t = target ? *target : transform();
    const Quat facing = angleAxis(mark->facing, vec3::up);
    // The offset is turned by the landmark's facing even when `face` is off, so one offset means
    // the same spot relative to the landmark whichever way it faces.
    t.setPosition(mark->position + facing * offset);
    if (face)
        t.setRotation(facing);
    return true;
}

KARVOSSA_REFLECT(LandmarkPlace) {
    reflect::Class<LandmarkPlace>("LandmarkPlace")
        .base<Behaviour>()
        .field("landmark", &LandmarkPlace::landmark)
        .field("target", &LandmarkPlace::target)
        .field("offset", &LandmarkPlace::offset)
        .field("face", &LandmarkPlace::face)
        .field("city", &LandmarkPlace::city)
        .op("Place", &LandmarkPlace::place);
}

} // namespace engine
