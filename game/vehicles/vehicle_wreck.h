// What every destroyed car of the vehicle action goes through, shared by the chase car, the
// chased cars and the traffic: its effects spawned, its driving stopped, its body made a wreck.
#pragma once

#include "engine/math/math.h"
#include "engine/reflect/template_ref.h"

namespace engine {
class GameObject;
class Rigidbody;
class Transform;
} // namespace engine

namespace game::wreck {

// A copy of an effect template at a point, turned to look along world up and attached to
// `parent` (keeping its world pose); null when the template is not set.
engine::GameObject* spawnEffect(const engine::TemplateRef& effect, engine::Vec3 at,
                                engine::Transform* parent);

// Removes the vehicle kit's AI driver and car controller from the car's object: the wreck is
// no longer driven and rolls to rest on its brakes.
void stopDriving(engine::GameObject& car);

// Switches the collision shapes on the car's own object (not its children's) on or off.
void setOwnColliders(engine::GameObject& car, bool on);

// Burns the car's look: every render shape under it turns a dark, sooty shade of its colour
// and loses its own light (lamps go out). Meant to run once, at the explosion.
void darken(engine::GameObject& car);

// The blast's kick on a car's body: its mass set to 1, thrown up by five times `upForce`,
// back along its heading by as much, and tipped about its right axis by `tip`.
void kickUp(engine::Rigidbody& body, engine::Transform& car, float upForce, float tip);

} // namespace game::wreck
