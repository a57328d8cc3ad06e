// WheelVehicleBody: a ray-cast vehicle on the Rigidbody of its object (the chassis). Each
// wheel is a suspension ray with a radius, springs and grip; the vehicle kit drives it with
// engine force, brakes and steering per wheel and reads back contact and wheel speed.
// A wheel's `visual` transform, if set, is placed each step where the wheel is. The vehicle
// is made (again) at the first step at which the chassis body exists, and whenever the
// number of wheels changed; rebuild() forces it after other changes to `wheels`.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/physics_types.h"

#include <vector>

namespace engine {

class PhysicsSystem;
class Transform;

struct VehicleWheel {
    Vec3 connectionPoint{0.0f}; // suspension top, in the chassis object's frame
    float radius = 0.4f;
    float suspensionRestLength = 0.3f;
    float maxSuspensionTravel = 0.3f;
    float suspensionStiffness = 20.0f; // per kilogram of chassis, see WheelDesc
    float dampingCompression = 2.3f;
    float dampingRelaxation = 4.4f;
    float frictionSlip = 1.5f;
    float rollInfluence = 0.1f;
    bool isFront = false;
    Ref<Transform> visual;
};

class WheelVehicleBody final : public Behaviour {
public:
    ~WheelVehicleBody() override;
    WheelVehicleBody& operator=(const WheelVehicleBody& other);

    std::vector<VehicleWheel> wheels;

    // Per wheel; out-of-range wheels are logged and ignored.
    void setEngineForce(int wheel, float newtons);
    void setBrake(int wheel, float newtons);
    void setSteering(int wheel, float degrees);
    // Grip of a wheel for now (a handbrake turn); the authored `frictionSlip` stays as it is.
    void setFrictionSlip(int wheel, float frictionSlip);
    WheelState wheelState(int wheel) const;
    bool isGrounded(int wheel) const { return wheelState(wheel).inContact; }
    // Chassis speed along its forward axis, metres per second.
    float forwardSpeed() const;
    int wheelCount() const { return static_cast<int>(wheels.size()); }
    // True once the vehicle exists in the physics (its Rigidbody is live).
    bool isReady() const;
    // Remakes the vehicle at the next step.
    void rebuild();

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsSystem;
    void refresh();
    void placeVisuals();
    void drop();

    VehicleId vehicle_;
    BodyId madeWith_;
    bool refused_ = false;
    std::vector<float> engine_, brake_, steering_, grip_; // grip_ < 0: as authored
    PhysicsSystem* system_ = nullptr;
    int index_ = -1;
};

} // namespace engine
