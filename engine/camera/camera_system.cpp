/*
 * Keeps the lists of cameras, virtual cameras, brains and target groups, and steps the brains at
 * one of two points in the frame, chosen by their update method. Both paths move the groups before
 * stepping the brains, so a camera that follows a group sees its position for this update. List
 * entries are references whose get() may give null, so the loops test before use. Impulses enter
 * through addImpulse, are summed on request and are dropped once their end time has passed.
 */
#include "engine/camera/camera_system.h"

#include "engine/camera/camera.h"
#include "engine/camera/camera_brain.h"
#include "engine/camera/target_group.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/ref_list.h"

#include <algorithm>

namespace engine {

CameraSystem::CameraSystem(Engine& engine) : engine_(engine) {}

void CameraSystem::add(Camera& c) {
    addUnique(cameras_, c);
}
void CameraSystem::remove(Camera& c) {
    removeItem(cameras_, c);
}
void CameraSystem::add(VirtualCamera& c) {
    // Taken on every call, so switching a camera on again gives it a newer stamp and puts it ahead
    // of others of equal priority.
    c.rt_.stamp = nextStamp_++;
    addUnique(virtualCameras_, c);
}
void CameraSystem::remove(VirtualCamera& c) {
    removeItem(virtualCameras_, c);
}
void CameraSystem::add(CameraBrain& b) {
    addUnique(brains_, b);
}
void CameraSystem::remove(CameraBrain& b) {
    removeItem(brains_, b);
}
void CameraSystem::add(TargetGroup& g) {
    addUnique(groups_, g);
}
void CameraSystem::remove(TargetGroup& g) {
    removeItem(groups_, g);
}

Camera* CameraSystem::mainCamera() const {
    // With several tagged cameras the one earliest in the list wins.
    for (const auto& r : cameras_)
        if (Camera* c = r.get(); c && c->isActiveAndEnabled() && c->gameObject().compareTag("MainCamera"))
            return c;
    return nullptr;
}

VirtualCamera* CameraSystem::highestPriority() const {
    VirtualCamera* best = nullptr;
    for (const auto& r : virtualCameras_) {
        VirtualCamera* c = r.get();
        if (!c || !c->isActiveAndEnabled())
            continue;
        // Two cameras of priority 10 with stamps 3 and 5 give the one stamped 5, whichever comes
        // first in the list.
        if (!best || c->priority > best->priority ||
            (c->priority == best->priority && c->activationStamp() > best->activationStamp()))
            best = c;
    }
    return best;
}

std::vector<VirtualCamera*> CameraSystem::virtualCameras() const {
    std::vector<VirtualCamera*> out;
    for (const auto& r : virtualCameras_)
        if (VirtualCamera* c = r.get())
            out.push_back(c);
    return out;
}

void CameraSystem::addImpulse(const CameraImpulse& impulse) {
    // Pruning first keeps expired impulses from counting towards the limit and pushing out ones
    // still running.
    pruneImpulses();
    // A burst of hits should not grow the list without bound; the oldest shakes give way.
    constexpr std::size_t kMaxImpulses = 64;
    if (impulses_.size() >= kMaxImpulses)
        impulses_.erase(impulses_.begin());
    impulses_.push_back(impulse);
}

Vec3 CameraSystem::impulseDisplacement(double time) const {
    Vec3 sum{0.0f};
    for (const auto& i : impulses_)
        sum += i.displacementAt(time);
    return sum;
}

void CameraSystem::pruneImpulses() {
    const double now = engine_.time().time;
    impulses_.erase(std::remove_if(impulses_.begin(), impulses_.end(),
                                   [&](const CameraImpulse& i) { return i.endTime() < now; }),
                    impulses_.end());
}

void CameraSystem::updateGroups() {
    // The loop walks a copy, so an add or remove made while a group updates does not disturb it.
    const auto groups = groupCopies_.copyOf(groups_);
    for (const auto& r : groups)
        if (TargetGroup* g = r.get(); g && g->isActiveAndEnabled())
            g->doUpdate();
}

void CameraSystem::fixedStep() {
    // Without a physics-step brain the groups are not moved here and wait for afterLateUpdate.
    bool any = false;
    for (const auto& r : brains_)
        if (CameraBrain* b = r.get(); b && b->updateMethod == CameraUpdateMethod::PhysicsStep)
            any = true;
    if (!any)
        return;
    updateGroups();
    const auto brains = brainCopies_.copyOf(brains_);
    for (const auto& r : brains)
        if (CameraBrain* b = r.get();
            b && b->isActiveAndEnabled() && b->updateMethod == CameraUpdateMethod::PhysicsStep)
            b->step(engine_.time().fixedDeltaTime);
}

void CameraSystem::afterLateUpdate() {
    updateGroups();
    const TimeState& t = engine_.time();
    const auto brains = brainCopies_.copyOf(brains_);
    for (const auto& r : brains) {
        CameraBrain* b = r.get();
        if (!b || !b->isActiveAndEnabled())
            continue;
        // With a time scale of 0, a brain that ignores it still advances by real frame time.
        if (b->updateMethod == CameraUpdateMethod::LateFrame || b->updateMethod == CameraUpdateMethod::Smart)
            b->step(b->ignoreTimeScale ? t.unscaledDeltaTime : t.deltaTime);
    }
    pruneImpulses();
}

} // namespace engine
