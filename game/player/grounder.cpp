/*
 * Finds the ground under a character with several downward rays and shifts its transform one
 * damped step towards it. The probe keeps nothing between calls and writes only to the transform
 * and highestHit, so characters can share one settings object. Height and tilt settle over
 * repeated calls.
 */
#include "game/player/grounder.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/reflect.h"
#include "game/framework/qv_methods.h"

#include <algorithm>

namespace Qv {

using namespace engine;

bool Grounder::Grounded(Transform* m_Transform, float m_GroundCheckDistance,
                        float m_GroundCheckDistanceOffset, int GroundMask, float* highestHit) const {
    if (!m_Transform)
        return false;
    const Vec3 p = m_Transform->position();
    const Quat rotation = m_Transform->rotation();
    const float length = m_GroundCheckDistance + m_GroundCheckDistanceOffset;
    const auto mask = static_cast<std::uint32_t>(GroundMask);
    // Starting from the current height explains the + 1 in the divisor. With p.y = 1.0 and four
    // probes, two hitting at 1.1 and two missing, the sum is 5.2 and the target 1.04.
    float sum = p.y;
    Vec3 normals{0.0f};
    bool hit = false;
    float highest = 0.0f;
    for (const Vec3& offset : GroundCheckOffset) {
        const Vec3 origin = p + rotation * offset + Vec3(0.0f, m_GroundCheckDistance, 0.0f);
        const auto h = Physics::raycast(origin, vec3::down, length, mask, TriggerHandling::Ignore);
        if (h) {
            sum += h->point.y;
            normals += h->normal;
            // The first hit replaces the initial 0, which would otherwise win over ground at
            // negative heights.
            highest = hit ? std::max(highest, h->point.y) : h->point.y;
            hit = true;
        } else {
            sum += p.y;
        }
    }
    // An empty probe list also ends here, before any division, and highestHit stays unwritten.
    if (!hit)
        return false;
    if (highestHit)
        *highestHit = highest;

    const float dt = Time::deltaTime();
    const float target = sum / static_cast<float>(GroundCheckOffset.size() + 1);
    m_Transform->setPosition({p.x, QvMethods::Damp(p.y, target, PositionSpeed, dt), p.z});
    if (HandleRotation) {
        const Vec3 normal = normals / static_cast<float>(GroundCheckOffset.size());
        const Quat wanted = fromToRotation(m_Transform->up(), normal) * rotation;
        m_Transform->setRotation(slerp(rotation, wanted, dt * RotationSpeed));
    }
    return true;
}

KARVOSSA_REFLECT(Grounder) {
    reflect::Record<Grounder>("Qv.Grounder")
        .field("HandleRotation", &Grounder::HandleRotation)
        .field("PositionSpeed", &Grounder::PositionSpeed)
        .field("RotationSpeed", &Grounder::RotationSpeed)
        .field("GroundCheckOffset", &Grounder::GroundCheckOffset)
        .field("Debuging", &Grounder::Debuging);
}

} // namespace Qv
