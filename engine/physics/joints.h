// Joints between bodies, for ragdolls and hinged parts: HingeJoint (one axis, with
// limits) and CharacterJoint (a ragdoll joint: twist about its axis, swing in a cone).
// A joint sits on an object with a Rigidbody and ties it to `connectedBody`, or to the
// world when that is empty. The poses of the two bodies when the joint is made are its
// rest pose; it is made at the first physics step at which both bodies exist.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/physics_types.h"

namespace engine {

class PhysicsSystem;
class PhysicsWorld;
class Rigidbody;

// Angle limits in degrees.
struct JointLimits {
    float min = 0.0f;
    float max = 0.0f;
};

struct SoftJointLimit {
    float limit = 0.0f; // degrees
};

class Joint : public Behaviour {
public:
    ~Joint() override;
    Joint& operator=(const Joint& other);

    Ref<Rigidbody> connectedBody;
    Vec3 anchor{0.0f};  // in the object's frame
    Vec3 axis{1, 0, 0}; // in the object's frame
    bool enableCollision = false;

    JointId joint() const { return joint_; }
    // Remakes the joint at the next step, from the poses the bodies then have.
    void rebuild();

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    Joint() = default;
    virtual JointId make(PhysicsWorld& world, BodyId body, BodyId connected) = 0;
    PhysicsSystem* system() const { return system_; }

private:
    friend class PhysicsSystem;
    // Makes the joint if it is due and both bodies exist.
    void refresh(PhysicsWorld& world);
    void drop();

    JointId joint_;
    BodyId madeWith_;
    BodyId madeWithConnected_;
    PhysicsSystem* system_ = nullptr;
    int index_ = -1;
};

class HingeJoint final : public Joint {
public:
    bool useLimits = false;
    JointLimits limits;

    float angle() const; // degrees from the rest pose

private:
    JointId make(PhysicsWorld& world, BodyId body, BodyId connected) override;
};

class CharacterJoint final : public Joint {
public:
    CharacterJoint();
    Vec3 swingAxis{0, 1, 0};
    SoftJointLimit lowTwistLimit{-20.0f};
    SoftJointLimit highTwistLimit{70.0f};
    SoftJointLimit swing1Limit{40.0f};
    SoftJointLimit swing2Limit{40.0f};

private:
    JointId make(PhysicsWorld& world, BodyId body, BodyId connected) override;
};

} // namespace engine
