/*
 * Works out one point for a set of weighted targets and moves the group's transform there. The
 * counts test decides which members matter, and isEmpty, computePosition and boundingRadius share
 * it so that they agree. The group is in the camera system's list while enabled, and the system
 * calls doUpdate before it steps the brains.
 */
#include "engine/camera/target_group.h"

#include "engine/camera/camera_system.h"
#include "engine/core/engine.h"
#include "engine/reflect/reflect.h"

#include <algorithm>

namespace engine {

namespace {

bool counts(const TargetGroupMember& m) {
    return m.weight > 0.0f && m.target.get() != nullptr;
}

} // namespace

void TargetGroup::setFirstTarget(Transform* target) {
    if (targets.empty()) {
        if (target)
            targets.push_back(TargetGroupMember{target, 1.0f, 1.0f});
        return;
    }
    // A null target keeps the first member's slot, weight and radius, but the member stops
    // counting until it is given a new target.
    targets.front().target = target;
}

void TargetGroup::addMember(Transform* target, float weight, float radius) {
    // Adding a target that is already a member changes nothing, not even its weight or radius.
    if (!target || findMember(target) >= 0)
        return;
    targets.push_back(TargetGroupMember{target, weight, std::max(radius, 0.0f)});
}

void TargetGroup::removeMember(Transform* target) {
    const int i = findMember(target);
    if (i >= 0)
        targets.erase(targets.begin() + i);
}

int TargetGroup::findMember(const Transform* target) const {
    // Without this test a null argument would match the first member whose target is gone.
    if (!target)
        return -1;
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i].target.get() == target)
            return static_cast<int>(i);
    return -1;
}

bool TargetGroup::isEmpty() const {
    return std::none_of(targets.begin(), targets.end(), counts);
}

Vec3 TargetGroup::computePosition() const {
    if (isEmpty())
        return transform().position();
    // At least one weight is above 0 by now, so the division below is defined. Weights 1 and 3 at
    // x = 0 and 4 give 12 / 4 = 3.
    if (positionMode == TargetGroupPositionMode::GroupAverage) {
        Vec3 sum{0.0f};
        float weights = 0.0f;
        for (const auto& m : targets) {
            if (!counts(m))
                continue;
            sum += m.target->position() * m.weight;
            weights += m.weight;
        }
        return sum / weights;
    }
    // The box starts inside out, so the first counted member sets both corners. Weight has no pull
    // here: spheres at x = 0 with radius 1 and x = 10 with radius 3 span -1 to 13 and give 6.
    Vec3 lo{std::numeric_limits<float>::max()};
    Vec3 hi{std::numeric_limits<float>::lowest()};
    for (const auto& m : targets) {
        if (!counts(m))
            continue;
        const Vec3 p = m.target->position();
        const float r = std::max(m.radius, 0.0f);
        lo = glm::min(lo, p - Vec3(r));
        hi = glm::max(hi, p + Vec3(r));
    }
    return (lo + hi) * 0.5f;
}

// Measured from the point the position mode gives. In the two-sphere example above, the centre 6
// yields 6 + 1 = 7 and 4 + 3 = 7.
float TargetGroup::boundingRadius() const {
    const Vec3 c = computePosition();
    float r = 0.0f;
    for (const auto& m : targets)
        if (counts(m))
            r = std::max(r, distance(c, m.target->position()) + std::max(m.radius, 0.0f));
    return r;
}

void TargetGroup::doUpdate() {
    if (!isEmpty())
        transform().setPosition(computePosition());
}

void TargetGroup::onEnable() {
    gameObject().engine().subsystem<CameraSystem>().add(*this);
}

void TargetGroup::onDisable() {
    if (auto* s = gameObject().engine().findSubsystem<CameraSystem>())
        s->remove(*this);
}

KARVOSSA_REFLECT(TargetGroup) {
    reflect::Enum<TargetGroupPositionMode>("TargetGroupPositionMode",
                                           {{"GroupCenter", 0}, {"GroupAverage", 1}});
    reflect::Record<TargetGroupMember>("TargetGroupMember")
        .field("target", &TargetGroupMember::target)
        .field("weight", &TargetGroupMember::weight)
        .field("radius", &TargetGroupMember::radius);
    reflect::Class<TargetGroup>("TargetGroup")
        .base<Behaviour>()
        .field("targets", &TargetGroup::targets)
        .field("positionMode", &TargetGroup::positionMode)
        .property("isEmpty", &TargetGroup::isEmpty)
        .op("setFirstTarget", &TargetGroup::setFirstTarget)
        .op("removeMember", &TargetGroup::removeMember);
}

} // namespace engine
