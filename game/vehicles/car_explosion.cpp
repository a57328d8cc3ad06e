/*
 * Pushes the loose bodies around a blast once, when the effect starts, and then schedules the
 * effect's own removal. An overlap query finds the shapes, each is traced to its rigidbody, and
 * speedChangeAt turns distance and mass into the size of the push.
 */
#include "game/vehicles/car_explosion.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"

#include <algorithm>
#include <set>

namespace game {

using namespace engine;

float CarExplosion::speedChangeAt(float distance, float mass) const {
    if (Radius <= 0.0f || distance >= Radius || mass <= 0.0f)
        return 0.0f;
    const float falloff = 1.0f - std::max(distance, 0.0f) / Radius;
    // The cap comes before the falloff, so light bodies also get less with distance. With the
    // defaults, 4.5 m away, 1500 kg gets 6 * 0.5 = 3 m/s, and 500 kg is cut from 18 to 7 and gets
    // 3.5.
    return std::min(Impulse / mass, MaxSpeedChange) * falloff;
}

void CarExplosion::start() {
    const Vec3 centre = transform().position();
    // The wreck the effect hangs on (its body is the one above the effect).
    Rigidbody* own = gameObject().getComponentInParent<Rigidbody>(true);
    std::set<Rigidbody*> seen;
    for (Collider* c : Physics::overlapSphere(centre, Radius, static_cast<std::uint32_t>(Layers))) {
        Rigidbody* body = c->attachedRigidbody();
        // A car with several shapes turns up several times; the set lets it be pushed once.
        if (!body || body == own || body->isKinematic() || !seen.insert(body).second)
            continue;
        const Vec3 offset = body->transform().position() - centre;
        const float distance = glm::length(offset);
        const float dv = speedChangeAt(distance, body->mass());
        if (dv <= 0.0f)
            continue;
        const Vec3 away = distance > 1e-4f ? offset / distance : vec3::up;
        const Vec3 dir = glm::normalize(away * (1.0f - Lift) + vec3::up * Lift);
        // The mass is already divided out in dv, so the push is applied as a plain change of
        // velocity.
        body->addForce(dir * dv, ForceMode::VelocityChange);
        ++pushed_;
    }
    if (Lifetime > 0.0f)
        gameObject().engine().destroy(&gameObject(), Lifetime);
}

KARVOSSA_REFLECT(CarExplosion) {
    reflect::Class<CarExplosion>("CarExplosion")
        .base<Behaviour>()
        .field("Radius", &CarExplosion::Radius)
        .field("Impulse", &CarExplosion::Impulse)
        .field("MaxSpeedChange", &CarExplosion::MaxSpeedChange)
        .field("Lift", &CarExplosion::Lift)
        .field("Layers", &CarExplosion::Layers)
        .field("Lifetime", &CarExplosion::Lifetime)
        .property("pushedBodies", &CarExplosion::pushedBodies);
}

} // namespace game
