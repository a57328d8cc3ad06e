// Rigidbody: makes its object a body the physics moves. The colliders on the object and on
// its children (up to the next Rigidbody below) are the body's shapes.
//
// While the object is active the body exists; moving the transform in code moves the body
// (a kinematic body then pushes what it meets), and after each physics step a dynamic
// body's pose is written back to the transform.
#pragma once

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace engine {

class PhysicsSystem;

class Rigidbody final : public Behaviour {
public:
    Rigidbody() = default;
    ~Rigidbody() override;
    // Copies the authored settings; a copy is a new body.
    Rigidbody& operator=(const Rigidbody& other);

    float mass() const { return mass_; }
    void setMass(float mass);
    float drag() const { return drag_; }
    void setDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool use);
    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool kinematic);
    Freeze constraints() const { return constraints_; }
    void setConstraints(Freeze constraints);
    Vec3 centerOfMass() const { return centerOfMass_; }
    void setCenterOfMass(Vec3 local);

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const; // radians per second, world axes
    void setAngularVelocity(Vec3 w);
    Vec3 position() const; // the body's pose as the physics has it
    Quat rotation() const;

    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // Moves a kinematic body through the next step (it pushes on the way); a dynamic one
    // is placed there.
    void movePosition(Vec3 position);
    void moveRotation(const Quat& rotation);

    bool isSleeping() const;
    void wakeUp();
    void sleep();

    BodyId body() const { return body_; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsSystem;
    PhysicsSystem* system() const;
    void makeBody();
    void dropBody();

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    Freeze constraints_ = Freeze::None;
    Vec3 centerOfMass_{0.0f};

    BodyId body_;
    PhysicsSystem* system_ = nullptr;
    std::uint64_t syncedChange_ = ~0ull; // the transform's change count the body matches
    RigidTransform syncedPose_;          // the pose last written to the transform
    bool poseWritten_ = false;           // syncedPose_ holds one
    int depth_ = 0;                      // hierarchy depth, for writing parents first
    int index_ = -1;                     // in the system's list
};

} // namespace engine
