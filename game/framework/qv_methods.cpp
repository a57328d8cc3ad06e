/*
 * Stateless helpers for placing, damping, turning and finding the nearest object. The damped forms
 * blend by 1 - e^(-speed * dt), so towards a fixed target the result does not depend on how the
 * time is cut into frames. The GetClosestTranfrom overloads all end in the one that takes a Vec3.
 */
#include "game/framework/qv_methods.h"

#include "engine/core/time.h"
#include "engine/physics/collider.h"

#include <cmath>

namespace Qv {

using namespace engine;

void QvMethods::Align(Transform* target, Transform* AlighTo) {
    if (!target || !AlighTo)
        return;
    target->setPositionAndRotation(AlighTo->position(), AlighTo->rotation());
}

float QvMethods::Damp(float source, float target, float speed, float dt) {
    // With speed 5 and dt 0.1, f is about 0.39, so 0 moves to 3.9 on its way to 10. The clamp
    // keeps a negative speed or dt from pushing the value away from the target.
    const float f = clamp01(1.0f - std::exp(-speed * dt));
    return source + (target - source) * f;
}

Vec3 QvMethods::Damp(Vec3 source, Vec3 target, float speed, float dt) {
    return {Damp(source.x, target.x, speed, dt), Damp(source.y, target.y, speed, dt),
            Damp(source.z, target.z, speed, dt)};
}

// Returns false, with out untouched, when the target is straight above or below and gives no
// direction; callers must test the result before using it.
static bool flatFacing(Vec3 target, const Transform& t, Quat& out) {
    Vec3 d = target - t.position();
    d.y = 0.0f;
    if (glm::length(d) < 1e-6f)
        return false;
    out = lookRotation(d, vec3::up);
    return true;
}

void QvMethods::LookAt(Vec3 target, Transform* t) {
    Quat q;
    if (t && flatFacing(target, *t, q))
        t->setRotation(q);
}

void QvMethods::LookAt(Vec3 target, Transform* t, float Smoothness) {
    Quat q;
    if (t && flatFacing(target, *t, q))
        t->setRotation(slerp(t->rotation(), q, 1.0f - std::exp(-Time::deltaTime() * Smoothness)));
}

Transform* QvMethods::GetClosestTranfrom(const std::vector<Transform*>& transforms, Vec3 from) {
    Transform* best = nullptr;
    float bestDistance = 0.0f;
    for (Transform* t : transforms) {
        if (!t)
            continue;
        const float d = distance(t->position(), from);
        // The test for no best yet lets the first non-null entry in, whatever bestDistance holds.
        if (!best || d < bestDistance) {
            best = t;
            bestDistance = d;
        }
    }
    return best;
}

Transform* QvMethods::GetClosestTranfrom(const std::vector<Transform*>& transforms, const Transform* from) {
    return from ? GetClosestTranfrom(transforms, from->position()) : nullptr;
}

// Distance is taken to each collider's transform position, not to the surface of its volume.
Transform* QvMethods::GetClosestTranfrom(const std::vector<Collider*>& colliders, const Transform* from) {
    if (!from)
        return nullptr;
    std::vector<Transform*> transforms;
    transforms.reserve(colliders.size());
    for (Collider* c : colliders)
        if (c)
            transforms.push_back(&c->transform());
    return GetClosestTranfrom(transforms, from->position());
}

} // namespace Qv
