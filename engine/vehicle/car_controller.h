// The vehicle kit: drivable cars and motorbikes on the physics' ray-cast vehicle body.
//
// A vehicle is one object: a Rigidbody (the chassis) with its colliders, a WheelVehicleBody
// (the wheels) and a CarController (engine, gearbox, brakes, steering). Around it:
//   - Motorbike (motorbike.h): two wheels kept upright by a balance assist, and the rider;
//   - AIDriver (ai_driver.h): drives to points, along paths, away from a point, by the same
//     throttle, steering and handbrake a player gives;
//   - GetInTrigger (get_in_trigger.h): the "HandleTrigger" volume a driver gets in through,
//     with the driver's seat and the search for free ground to get out onto;
//   - VehicleAudio, ChaseCamera, VehiclePaint, VehicleDriverInput: engine sound and crashes,
//     the camera behind the car, the body colour, and the keyboard or touch controls.
//
// What the controller guarantees:
//   - It acts on physics steps only: each fixedUpdate turns the present inputs into engine
//     force, brakes and steering for the wheels, so a run repeats exactly.
//   - Digital inputs are fine: throttle and steering move towards what is asked at a rate,
//     and the steering lock narrows with speed, so a keyboard's full left does not spin the
//     car at speed.
//   - Throttle is one axis: forward drives; back brakes while the car rolls forward and, once
//     it has (nearly) stopped, engages reverse. The gearbox is automatic.
//   - The status (vehicle_status.h) says whose inputs count. A parked or empty car ignores
//     inputs and holds itself on the handbrake.
//   - A driven car lying on its side or roof at rest rights itself after `rightingDelay`;
//     rightNow() does so at once.
//   - Removing (or disabling) the controller stops the car: no more drive, steering centred,
//     the brakes bring it to rest. The kill components rely on that.
//
// Units: metres, seconds and m/s at the API (km/h only where the name says so), degrees,
// newtons. Depends on engine/physics, engine/audio, engine/camera and engine/input; its script
// step "driveTo" (vehicle_script_steps.h) on engine/scene.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/vehicle/vehicle_status.h"

#include <vector>

namespace engine {

class Rigidbody;
class WheelVehicleBody;

enum class DriveWheels { Front = 0, Rear = 1, All = 2 };

class CarController final : public Behaviour {
public:
    VehicleStatus status = VehicleStatus::Parked;
    DriveWheels driveWheels = DriveWheels::Front;

    // Engine: torque in newton-metres at engine revs, linear between the points.
    std::vector<Vec2> torqueCurve{{1000, 130}, {2500, 165}, {4000, 180}, {5500, 170}, {6500, 140}};
    float idleRpm = 900;
    float maxRpm = 6500;    // the rev limiter
    float clutchRpm = 3000; // revs the clutch lets the engine reach while the car pulls away
    // Gearbox: automatic, with reverse.
    std::vector<float> gearRatios{3.3f, 2.05f, 1.45f, 1.1f, 0.87f};
    float reverseRatio = 3.2f;
    float finalDrive = 3.9f;
    float drivetrainEfficiency = 0.85f;
    float upshiftRpm = 5800;
    float downshiftRpm = 2500;
    float shiftTime = 0.2f; // seconds without drive while a gear changes
    float maxReverseSpeed = 8.0f;
    float speedLimiter = 0.0f; // m/s the engine stops pushing at; 0 for none
    // The driven wheels push with at most this share of the car's weight (traction control).
    float tractionLimit = 0.75f;

    // Brakes, newtons for the whole car at full pedal, and the front wheels' share.
    float brakeForce = 9000;
    float brakeBias = 0.65f;
    float handbrakeForce = 4500; // on the rear wheels
    // Lateral grip of the rear wheels with the handbrake on, as a share of their grip.
    float handbrakeGrip = 0.45f;
    float coastBrake = 120; // per wheel off throttle: rolling resistance and engine braking

    // Steering: full lock at rest, narrowing to highSpeedSteerAngle at steerFadeSpeed.
    float maxSteerAngle = 34;
    float highSpeedSteerAngle = 6;
    float steerFadeSpeed = 30;
    // Input smoothing, units per second towards what is asked.
    float steerRate = 3.0f;
    float steerReturnRate = 5.0f;
    float throttleRate = 4.0f;
    float brakeRate = 7.0f; // back input while rolling forward: the brake pedal comes on quickly
    float throttleReleaseRate = 8.0f;

    // Air: drag against the motion and downforce, newtons per (m/s)².
    float dragCoefficient = 0.42f;
    float downforce = 1.2f;

    // Flip recovery.
    bool autoRight = true;
    float rightingDelay = 3.0f;

    // Impacts slower than this (m/s along the contact normal) are not crashes.
    float crashMinSpeed = 2.5f;
    // Raised on each crash with its impact speed.
    EventT<float> crashed;

    // Inputs: throttle -1..1 (forward, back), steer -1..1 (positive turns right).
    void setInputs(float throttle, float steer, bool handbrake);
    void setThrottle(float throttle);
    void setSteer(float steer);
    void setHandbrake(bool on);
    void clearInputs();
    float throttleInput() const { return rt_.throttleTarget; }
    float steerInput() const { return rt_.steerTarget; }
    bool handbrakeInput() const { return rt_.handbrake; }

    VehicleStatus getStatus() const { return status; }
    void setStatus(VehicleStatus s);
    bool engineRunning() const { return status != VehicleStatus::Parked; }

    // State of the last physics step.
    float speed() const; // along the car's forward axis, negative backwards
    float speedKmh() const { return speed() * 3.6f; }
    float rpm() const { return rt_.rpm; }
    int gear() const { return rt_.gear; } // -1 reverse, 1.. forward
    bool isShifting() const { return rt_.shiftTimer > 0.0f; }
    float throttle() const { return rt_.drive; } // 0..1 of the engine's pull applied
    float brake() const { return rt_.brake; }    // 0..1 of the brake pedal
    float steerAngle() const { return rt_.steerAngle; }
    float steerLimit() const;               // full lock at the present speed, degrees
    float skid() const { return rt_.skid; } // 0 gripping .. 1 sliding
    int wheelsOnGround() const { return rt_.grounded; }
    bool isFlipped() const;
    float engineTorque(float rpm) const;
    float wheelbase() const; // between the front and rear axles
    int crashCount() const { return rt_.crashes; }
    float lastImpactSpeed() const { return rt_.lastImpact; }

    // Puts the car back on its wheels where it is, facing its heading, at rest.
    void rightNow();

    WheelVehicleBody* wheelBody() const { return rt_.body.get(); }
    Rigidbody* rigidbody() const { return rt_.rigidbody.get(); }

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void fixedUpdate() override;
    void onCollisionEnter(const Collision& collision) override;

private:
    void findParts();
    void applyToWheels(float dt);
    void releaseWheels();
    void updateFlip(float dt);
    float ratio(int gear) const;
    float rpmAtSpeed(float speed, int gear) const;
    float wheelRadius() const;

    // Run-time state; a copy made from a template starts afresh.
    struct Runtime {
        Ref<WheelVehicleBody> body;
        Ref<Rigidbody> rigidbody;
        float throttleTarget = 0.0f; // inputs as asked
        float steerTarget = 0.0f;
        bool handbrake = false;
        float throttle = 0.0f; // smoothed inputs
        float steer = 0.0f;
        float drive = 0.0f;
        float brake = 0.0f;
        float rpm = 0.0f;
        int gear = 1;
        float shiftTimer = 0.0f;
        float steerAngle = 0.0f;
        float skid = 0.0f;
        int grounded = 0;
        float flipTimer = 0.0f;
        int crashes = 0;
        float lastImpact = 0.0f;
        bool gripLowered = false;
        Runtime() = default;
        Runtime(const Runtime&) = delete;
        Runtime& operator=(const Runtime&) { return *this; }
    } rt_;
};

} // namespace engine
