/*
 * Picks what a mounted gun should point at and eases the gun and its crosshair towards it. Each
 * update first searches, which only writes goal rotations, a goal screen position and the
 * crosshair's visibility, and then ease moves the transforms part of the way there. Since the
 * search comes first, a new target already counts in the same frame.
 */
#include "game/vehicles/car_gun.h"

#include "engine/camera/camera.h"
#include "engine/camera/camera_brain.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"
#include "game/cameras/camera_manager.h"

#include <algorithm>
#include <limits>

namespace game {

using namespace engine;

void CarGun::awake() {
    if (CameraManager* cm = CameraManager::Instance())
        if (CameraBrain* brain = cm->CameraBrain.get())
            Cam = brain->outputCamera();
}

Camera* CarGun::camera() {
    // Filled in late when awake found no camera through the manager; the main camera then serves
    // and is kept.
    if (!Cam)
        Cam = Camera::main();
    return Cam.get();
}

void CarGun::update() {
    GetClosetTransform();
    ease(Time::deltaTime());
}

namespace {

// How far an out-quad tween of `duration` gets in its first `dt`: what one frame of a tween
// restarted every frame moves.
float easeStep(float dt, float duration) {
    // A 0.02 s frame of a 0.2 s tween gives t = 0.1 and moves 1 - 0.81 = 0.19 of the remaining
    // way. A frame as long as the tween or longer lands exactly on the goal.
    const float t = std::clamp(dt / duration, 0.0f, 1.0f);
    return 1.0f - (1.0f - t) * (1.0f - t);
}

} // namespace

void CarGun::ease(float dt) {
    // Until a search has set a goal the turret holds still, rather than swinging to the identity
    // rotation the goals start with.
    if (aiming_) {
        const float k = easeStep(dt, 0.2f);
        if (Transform* inner = GunInner.get())
            inner->setRotation(glm::slerp(inner->rotation(), innerGoal_, k));
        if (Transform* base = Gun.get())
            base->setRotation(glm::slerp(base->rotation(), baseGoal_, k));
    }
    if (crossMoving_)
        if (Transform* cross = ImageCrossHair.get())
            cross->setPosition(glm::mix(cross->position(), crossGoal_, easeStep(dt, 0.8f)));
}

void CarGun::GetClosetTransform() {
    const Vec3 from = transform().position();
    const Vec3 forward = transform().forward();
    const Rigidbody* ownCar = gameObject().getComponentInParent<Rigidbody>(true);
    std::vector<Collider*> found =
        Physics::overlapSphere(from, viewRadius, static_cast<std::uint32_t>(DetectLayer));
    // The gun's own car lies within the sphere and would otherwise often be the nearest shape.
    std::erase_if(found, [&](Collider* c) { return ownCar && c->attachedRigidbody() == ownCar; });
    if (found.empty()) {
        setCrossHairOff();
        lookAtTarget(forward);
        target_ = nullptr;
        return;
    }
    float best = std::numeric_limits<float>::infinity();
    for (Collider* c : found) {
        Transform& t = c->transform();
        // Aimed at the middle of the shape, not at its object's origin: a car's origin lies on
        // the road between its wheels, and rays sent there would chip the tarmac.
        const Vec3 offset = (c->boundsMin() + c->boundsMax()) * 0.5f - from;
        const float distance = glm::length(offset);
        const Vec3 dir = distance > 0.0f ? offset / distance : Vec3(0.0f);
        // Each nearer candidate overwrites the goals of the one before, so the nearest shape in
        // the cone is what remains after the loop.
        if (angle(dir, forward) < ViewAngle * 0.5f && distance < best) {
            lookAtTarget(dir);
            setCrossHair(&t);
            target_ = &t;
            best = distance;
        }
    }
}

void CarGun::lookAtTarget(Vec3 target) {
    const Quat look = lookRotation(target);
    Quat yaw = look;
    // Keeping only y and w and normalizing again leaves the part of the rotation about the
    // vertical. If both are near zero there is nothing to normalize, and the identity is used.
    yaw.x = 0.0f;
    yaw.z = 0.0f;
    const float len = glm::length(yaw);
    yaw = len > 1e-6f ? yaw / len : Quat(1.0f, 0.0f, 0.0f, 0.0f);
    innerGoal_ = look;
    baseGoal_ = yaw;
    aiming_ = true;
}

void CarGun::setCrossHair(Transform* T) {
    Transform* cross = ImageCrossHair.get();
    Camera* cam = camera();
    if (!cross || !T || !cam)
        return;
    const Vec3 screen = cam->worldToScreenPoint(T->position());
    // The crosshair keeps its own z, so only its place on the screen changes and not its depth.
    crossGoal_ = Vec3(screen.x, screen.y, cross->position().z);
    crossMoving_ = true;
    cross->gameObject().setActive(true);
}

void CarGun::setCrossHairOff() {
    if (Transform* cross = ImageCrossHair.get())
        cross->gameObject().setActive(false);
}

KARVOSSA_REFLECT(CarGun) {
    reflect::Class<CarGun>("CarGun")
        .base<Behaviour>()
        .field("Gun", &CarGun::Gun)
        .field("GunInner", &CarGun::GunInner)
        .field("ViewAngle", &CarGun::ViewAngle)
        .field("viewRadius", &CarGun::viewRadius)
        .field("DetectLayer", &CarGun::DetectLayer)
        .field("ImageCrossHair", &CarGun::ImageCrossHair)
        .field("Cam", &CarGun::Cam)
        .op("GetClosetTransform", &CarGun::GetClosetTransform)
        .op("setCrossHairOff", &CarGun::setCrossHairOff);
}

} // namespace game
