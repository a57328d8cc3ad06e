/*
 * Places a camera behind a target by running one routine, follow(), from either the physics step
 * or the late frame update, as onPhysicsStep selects. Each pass estimates the target's velocity,
 * eases the heading, works out a place behind the target, shortens it in front of obstacles, then
 * eases the position and aims ahead. The eased values live in rt_ between passes; while rt_.placed
 * is false, the next pass jumps straight to its goal instead.
 */
#include "engine/vehicle/chase_camera.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"

#include <cmath>

namespace engine {

namespace {

// Exponential smoothing that does not depend on the step length.
float follow01(float dt, float lag) {
    // A step as long as the lag covers 1 - 1/e, about 63% of the gap, and two half steps cover as
    // much as one whole. A lag near zero would divide by zero, so it follows at once.
    return lag > 1e-4f ? 1.0f - std::exp(-dt / lag) : 1.0f;
}

float yawOf(Vec3 forward) {
    return std::atan2(forward.x, forward.z) * 57.2957795f;
}

} // namespace

void ChaseCamera::snap() {
    // If there is no target yet, placed stays false, so the first pass that has one still cuts to
    // it.
    rt_.placed = false;
    follow(0.0f, true);
}

void ChaseCamera::onEnable() {
    snap();
}

void ChaseCamera::fixedUpdate() {
    if (onPhysicsStep)
        follow(gameObject().engine().time().fixedDeltaTime, false);
}

void ChaseCamera::lateUpdate() {
    if (!onPhysicsStep)
        follow(gameObject().engine().time().deltaTime, false);
}

void ChaseCamera::follow(float dt, bool immediate) {
    Transform* t = target.get();
    if (!t)
        return;
    const Vec3 at = t->position();
    if (!rt_.placed) {
        immediate = true;
        // Starting from the present place keeps a jump to a new target from counting as velocity.
        rt_.lastTarget = at;
        rt_.velocity = Vec3(0.0f);
    }
    // The target's velocity over the step, smoothed: bumps do not shake the view.
    if (dt > 1e-5f) {
        const Vec3 v = (at - rt_.lastTarget) / dt;
        rt_.velocity += (v - rt_.velocity) * follow01(dt, 0.15f);
    }
    rt_.lastTarget = at;

    Vec3 forward = projectOnPlane(t->forward(), vec3::up);
    // A target pointing straight up or down has no level forward, so its up axis gives the
    // heading.
    if (glm::length(forward) < 1e-3f)
        forward = projectOnPlane(t->up(), vec3::up);
    const float wantHeading = glm::length(forward) > 1e-3f ? yawOf(forward) : rt_.heading;
    rt_.heading = immediate ? wantHeading : lerpAngle(rt_.heading, wantHeading, follow01(dt, headingLag));

    const Quat yaw = angleAxis(rt_.heading, vec3::up);
    const Vec3 pivot = at + vec3::up * lookHeight;
    // Only yaw turns the offset, so the car's pitch and roll do not swing the camera.
    Vec3 wanted = at + yaw * Vec3(0.0f, height, -distance);
    // A wall between the car and the camera: the camera comes in front of it.
    const Vec3 toCamera = wanted - pivot;
    const float reach = glm::length(toCamera);
    if (reach > 1e-3f) {
        const Rigidbody* own = t->gameObject().getComponentInParent<Rigidbody>();
        // The first hit off the target's own body ends the loop, which therefore needs the hits
        // ordered nearest first.
        for (const RaycastHit& h :
             Physics::raycastAll(pivot, toCamera / reach, reach, static_cast<std::uint32_t>(obstacleMask),
                                 TriggerHandling::Ignore)) {
            if (own && h.rigidbody == own)
                continue;
            // A wall 4 m from the pivot puts the camera at 3.7 m; one at 0.6 m gives 0.5 m, the
            // least allowed.
            wanted = pivot + toCamera / reach * std::max(0.5f, h.distance - 0.3f);
            break;
        }
    }
    rt_.position = immediate ? wanted : rt_.position + (wanted - rt_.position) * follow01(dt, positionLag);
    rt_.placed = true;

    // With the defaults, 10 m/s looks 3.5 m ahead, and the 7 m cap is reached at 20 m/s.
    Vec3 ahead = projectOnPlane(rt_.velocity, vec3::up) * lookAhead;
    ahead = clampMagnitude(ahead, maxLookAhead);
    const Vec3 look = pivot + ahead - rt_.position;
    transform().setPositionAndRotation(rt_.position, glm::length(look) > 1e-4f ? lookRotation(look)
                                                                               : transform().rotation());
}

KARVOSSA_REFLECT(ChaseCamera) {
    reflect::Class<ChaseCamera>("ChaseCamera")
        .base<Behaviour>()
        .field("target", &ChaseCamera::target)
        .field("distance", &ChaseCamera::distance)
        .field("height", &ChaseCamera::height)
        .field("lookHeight", &ChaseCamera::lookHeight)
        .field("lookAhead", &ChaseCamera::lookAhead)
        .field("maxLookAhead", &ChaseCamera::maxLookAhead)
        .field("positionLag", &ChaseCamera::positionLag)
        .field("headingLag", &ChaseCamera::headingLag)
        .field("obstacleMask", &ChaseCamera::obstacleMask)
        .field("onPhysicsStep", &ChaseCamera::onPhysicsStep)
        .op("setTarget", &ChaseCamera::setTarget)
        .op("snap", &ChaseCamera::snap);
}

} // namespace engine
