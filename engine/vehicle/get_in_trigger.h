// The get-in volume of a vehicle: a trigger collider on an object named "HandleTrigger" (a
// child of the car, so it moves with it) with this component, which tells the game who stands
// in it and seats and unseats the driver. The game decides when getting in is allowed and what
// the player sees; the kit does the physical part:
//
//   - playerEntered / playerLeft: an object tagged `driverTag` (or one under it) came into or
//     went out of the volume; each is raised once per object, however many colliders it has.
//   - enter(driver): the driver takes the seat. Its body turns kinematic and its colliders
//     switch off (they would fight the car), it is placed on `driverSeat` every frame while it
//     sits, and the car's status becomes PlayerDriving. Refused for a missing or moving car,
//     and for one that has its driver: the player, an AI (AIDriving: the game takes the car
//     from the AI first, if it wants to) or a motorbike's rider.
//   - leave(): the driver gets out onto free ground beside the car (findExitSpot), its body and
//     colliders as they were, and the car is left with its engine running. Refused, with the
//     driver still seated, while the car moves or when there is no free spot.
//   - findExitSpot(): the driver's side first, then the other side, then behind and in front:
//     a spot with ground under it, room for a standing person (a physics overlap query: no
//     wall, car or anyone there) and nothing between the seat and the spot.
//
// A car switched off or destroyed with its driver inside lets the driver go first (on the
// free spot if there is one), so the driver is never lost with the car.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/vehicle/vehicle_status.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {

class CarController;
class Collider;
class GameObject;
class Transform;

enum class VehicleEntryResult {
    Done = 0,
    NoVehicle = 1,  // no car, or its controller is gone (a wreck)
    Occupied = 2,   // enter: the car has its driver (the player, an AI, a bike's rider)
    NoDriver = 3,   // leave: nobody sits in it
    TooFast = 4,    // the car moves faster than maxDoorSpeed
    NoFreeSpot = 5, // leave: walls, cars or people all around
};

struct ExitSpot {
    Vec3 position{0.0f}; // on the ground
    Quat rotation{1, 0, 0, 0};
};

class GetInTrigger final : public Behaviour {
public:
    static constexpr const char* kVolumeName = "HandleTrigger";

    Ref<CarController> vehicle; // found on the parents when not set
    Ref<Transform> driverSeat;  // the car's own transform when not set
    std::string driverTag = "Player";
    float maxDoorSpeed = 3.0f;         // m/s
    float exitGap = 0.3f;              // metres between the car's side and the person
    Vec3 personSize{0.6f, 1.8f, 0.6f}; // the standing room an exit needs
    // Layers that block an exit spot: everything but Ignore Raycast and UI.
    int exitBlockMask = ~((1 << 2) | (1 << 5));
    // Layers one can stand on: Default and Ground.
    int groundMask = (1 << 0) | (1 << 10);
    VehicleStatus exitStatus = VehicleStatus::EmptyEngineRunning;

    EventT<Ref<GameObject>> playerEntered;
    EventT<Ref<GameObject>> playerLeft;
    EventT<Ref<GameObject>> gotIn;
    EventT<Ref<GameObject>> gotOut;

    bool playerInside() const;
    GameObject* playerInVolume() const; // the first who stands in it, or null
    GameObject* driver() const { return rt_.driver.get(); }
    bool isOccupied() const { return driver() != nullptr; }

    VehicleEntryResult enter(GameObject& driver);
    VehicleEntryResult leave();
    std::optional<ExitSpot> findExitSpot() const;

    void awake() override;
    void onDisable() override;
    void lateUpdate() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

private:
    GameObject* taggedOwner(Collider& other) const;
    void release(GameObject& driver, const std::optional<ExitSpot>& spot);
    void placeOnSeat();

    struct Runtime {
        struct Inside {
            Ref<GameObject> who;
            int colliders = 0;
        };
        std::vector<Inside> inside;
        Ref<GameObject> driver;
        bool driverWasKinematic = false;
        std::vector<Ref<Collider>> switchedOff;
        Runtime() = default;
        Runtime(const Runtime&) = delete;
        Runtime& operator=(const Runtime&) { return *this; }
    } rt_;
};

} // namespace engine
