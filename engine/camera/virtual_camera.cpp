/*
 * Computes where a virtual camera stands, where it points and its field of view, from its follow
 * and look-at targets. computeState only reads; updateState also writes the pose back to the
 * transform, so with no targets the next call starts from that same pose. Enabling the component
 * lists it with the camera system as a candidate, and disabling takes it off.
 */
#include "engine/camera/virtual_camera.h"

#include "engine/camera/camera_system.h"
#include "engine/core/engine.h"
#include "engine/reflect/reflect.h"

namespace engine {

CameraState CameraState::lerp(const CameraState& from, const CameraState& to, float weight) {
    CameraState s;
    s.position = from.position + (to.position - from.position) * weight;
    // Only the rotation's weight is limited to 0..1. Position and field of view can go past their
    // ends: a weight of 1.2 from 60 to 40 degrees gives 36.
    s.rotation = slerp(from.rotation, to.rotation, clamp01(weight));
    s.fieldOfView = from.fieldOfView + (to.fieldOfView - from.fieldOfView) * weight;
    return s;
}

CameraState VirtualCamera::computeState() const {
    const Transform& own = transform();
    CameraState s;
    s.fieldOfView = clamp(fieldOfView, 1.0f, 179.0f);
    s.position = own.position();
    s.rotation = own.rotation();

    Quat binding = kIdentity;
    if (Transform* target = follow.get()) {
        switch (bindingMode) {
        case CameraBindingMode::WorldSpace:
            binding = kIdentity;
            break;
        case CameraBindingMode::LockToTarget:
            binding = target->rotation();
            break;
        case CameraBindingMode::LockToTargetWithWorldUp: {
            const Vec3 heading = projectOnPlane(target->forward(), vec3::up);
            // A target facing straight up or down leaves no heading on the ground plane, so the
            // world axes are used instead of a direction of no length.
            binding = glm::length(heading) > 1e-6f ? lookRotation(heading) : kIdentity;
            break;
        }
        }
        // With world binding and the default offset, a target at (5, 0, 0) puts the camera at (5,
        // 0, -10).
        s.position = target->position() + binding * followOffset;
        if (bindingMode != CameraBindingMode::WorldSpace)
            s.rotation = binding;
    }
    if (Transform* target = lookAt.get()) {
        // Must come after the placement above, because the direction runs from the new position.
        // If the two points coincide, the rotation set so far stays.
        const Vec3 dir = target->position() - s.position;
        if (glm::length(dir) > 1e-6f)
            s.rotation = lookRotation(dir);
    }
    return s;
}

CameraState VirtualCamera::updateState() {
    const CameraState s = computeState();
    transform().setPositionAndRotation(s.position, s.rotation);
    return s;
}

void VirtualCamera::onEnable() {
    gameObject().engine().subsystem<CameraSystem>().add(*this);
}

void VirtualCamera::onDisable() {
    if (auto* s = gameObject().engine().findSubsystem<CameraSystem>())
        s->remove(*this);
}

KARVOSSA_REFLECT(VirtualCamera) {
    reflect::Enum<CameraBindingMode>(
        "CameraBindingMode", {{"WorldSpace", 0}, {"LockToTarget", 1}, {"LockToTargetWithWorldUp", 2}});
    reflect::Class<VirtualCamera>("VirtualCamera")
        .base<Behaviour>()
        .field("priority", &VirtualCamera::priority)
        .field("follow", &VirtualCamera::follow)
        .field("lookAt", &VirtualCamera::lookAt)
        .field("followOffset", &VirtualCamera::followOffset)
        .field("bindingMode", &VirtualCamera::bindingMode)
        .field("fieldOfView", &VirtualCamera::fieldOfView)
        .op("setPriority", &VirtualCamera::setPriority)
        .op("setFollow", &VirtualCamera::setFollow)
        .op("setLookAt", &VirtualCamera::setLookAt)
        .op("setFieldOfView", &VirtualCamera::setFieldOfView);
}

} // namespace engine
