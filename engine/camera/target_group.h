// A group of weighted targets that virtual cameras can follow or look at as one: each camera
// update moves the group's own transform to the group's position. Members with no weight or
// whose target is gone do not count; an empty group stays where it is.
#pragma once

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"

#include <vector>

namespace engine {

struct TargetGroupMember {
    Ref<Transform> target;
    float weight = 1.0f;
    float radius = 1.0f;
};

enum class TargetGroupPositionMode {
    GroupCenter,  // the centre of the box around the members' spheres
    GroupAverage, // the weighted average of the members' positions
};

class TargetGroup : public Behaviour {
public:
    std::vector<TargetGroupMember> targets;
    TargetGroupPositionMode positionMode = TargetGroupPositionMode::GroupCenter;

    // Makes target the first member (keeping that member's weight and radius); an empty group
    // gains it as its only member with weight 1 and radius 1.
    void setFirstTarget(Transform* target);
    void addMember(Transform* target, float weight, float radius);
    void removeMember(Transform* target);
    int findMember(const Transform* target) const; // -1 when absent

    bool isEmpty() const;
    // The group's position for the current member positions (the transform's when empty).
    Vec3 computePosition() const;
    // Radius of a sphere around the group's position that holds every counted member.
    float boundingRadius() const;
    // Moves the group's transform to computePosition(); the camera system calls it before
    // each camera update.
    void doUpdate();

    void onEnable() override;
    void onDisable() override;
};

} // namespace engine
