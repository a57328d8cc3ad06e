/*
 * Counts the tagged objects in a trigger volume, seats one of them as the car's driver and later
 * sets it down on free ground. enter() records in rt_ what it changes on the driver: the kinematic
 * flag and the colliders it switched off. release() undoes exactly that, and both ways out,
 * leave() and onDisable(), go through it. In between, lateUpdate() holds the driver to the seat.
 * findExitSpot() changes nothing, so leave() can search first and still refuse with the driver
 * seated.
 */
#include "engine/vehicle/get_in_trigger.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/motorbike.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// An object counts as under itself, and a null object is under nothing.
bool isUnder(const GameObject* obj, const GameObject* root) {
    for (const GameObject* g = obj; g; g = g->parent())
        if (g == root)
            return true;
    return false;
}

// The car's extent in its own frame, from its solid colliders.
void localExtent(const CarController& car, Vec3& lo, Vec3& hi) {
    const Transform& ct = car.transform();
    // The box starts inside out, so the first point sets both corners; if it is still inside out
    // at the end, no collider was counted.
    lo = Vec3(std::numeric_limits<float>::max());
    hi = Vec3(-std::numeric_limits<float>::max());
    auto add = [&](Vec3 world) {
        const Vec3 p = ct.inverseTransformPoint(world);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    };
    // Triggers are left out, or the get-in volume itself would widen the car and push the exit
    // spots outwards.
    for (Collider* c : car.gameObject().getComponentsInChildren<Collider>()) {
        if (c->isTrigger() || !c->isActiveAndEnabled())
            continue;
        // A box gives its eight true corners, the bits of i choosing the signs: i = 5 is +x, -y,
        // +z. Other shapes give the corners of their bounds, which may be larger than the shape.
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            const Vec3 h = box->size() * 0.5f;
            for (int i = 0; i < 8; ++i)
                add(box->transform().transformPoint(
                    box->center() + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z)));
        } else {
            const Vec3 a = c->boundsMin(), b = c->boundsMax();
            for (int i = 0; i < 8; ++i)
                add({i & 1 ? a.x : b.x, i & 2 ? a.y : b.y, i & 4 ? a.z : b.z});
        }
    }
    if (lo.x > hi.x) { // no solid collider: a small car
        lo = {-0.9f, 0.0f, -2.0f};
        hi = {0.9f, 1.5f, 2.0f};
    }
}

} // namespace

void GetInTrigger::awake() {
    // A vehicle set beforehand is kept. Both checks here only warn; the component stays on.
    if (!vehicle)
        vehicle = gameObject().getComponentInParent<CarController>();
    if (!vehicle)
        Log::warning("GetInTrigger on " + gameObject().path() + ": no CarController on it or its parents");
    bool trigger = false;
    for (Collider* c : gameObject().getComponents<Collider>())
        trigger = trigger || c->isTrigger();
    if (!trigger)
        Log::warning("GetInTrigger on " + gameObject().path() + ": its object has no trigger collider");
}

// The search starts at the collider's own object and goes up, so all colliders of one character
// lead to the same tagged object.
GameObject* GetInTrigger::taggedOwner(Collider& other) const {
    for (GameObject* g = &other.gameObject(); g; g = g->parent())
        if (g->compareTag(driverTag))
            return g;
    return nullptr;
}

void GetInTrigger::onTriggerEnter(Collider& other) {
    GameObject* who = taggedOwner(other);
    if (!who)
        return;
    // A character with three colliders raises playerEntered on the first and only counts the other
    // two; playerLeft waits until the third has gone out.
    for (auto& in : rt_.inside)
        if (in.who.get() == who) {
            ++in.colliders;
            return;
        }
    rt_.inside.push_back({who, 1});
    playerEntered.invoke(Ref<GameObject>(who));
}

void GetInTrigger::onTriggerExit(Collider& other) {
    GameObject* who = taggedOwner(other);
    if (!who)
        return;
    for (auto it = rt_.inside.begin(); it != rt_.inside.end(); ++it)
        if (it->who.get() == who) {
            if (--it->colliders <= 0) {
                // The entry goes before the event, so a listener asking playerInVolume() no longer
                // finds this object.
                rt_.inside.erase(it);
                playerLeft.invoke(Ref<GameObject>(who));
            }
            return;
        }
}

GameObject* GetInTrigger::playerInVolume() const {
    // An entry whose object is gone gives null here and is passed over.
    for (const auto& in : rt_.inside)
        if (GameObject* g = in.who.get())
            return g;
    return nullptr;
}

bool GetInTrigger::playerInside() const {
    return playerInVolume() != nullptr;
}

VehicleEntryResult GetInTrigger::enter(GameObject& who) {
    CarController* car = vehicle.get();
    if (!car || !car->isActiveAndEnabled())
        return VehicleEntryResult::NoVehicle;
    const Motorbike* bike = car->gameObject().getComponent<Motorbike>();
    // rt_.driver knows only drivers seated through this trigger; the status and the bike's rider
    // cover those who came to drive another way.
    if (driver() || car->status == VehicleStatus::PlayerDriving || car->status == VehicleStatus::AIDriving ||
        (bike && bike->hasRider()))
        return VehicleEntryResult::Occupied;
    // speed() is negative backwards, so without abs a car reversing at 5 m/s would pass the check.
    if (std::abs(car->speed()) > maxDoorSpeed)
        return VehicleEntryResult::TooFast;
    // All refusals come before this point, so a refused enter() leaves both driver and car
    // untouched.
    rt_.driver = &who;
    rt_.switchedOff.clear();
    if (Rigidbody* rb = who.getComponent<Rigidbody>()) {
        // The flag must be read before the body is made kinematic, or release() would restore the
        // wrong state.
        rt_.driverWasKinematic = rb->isKinematic();
        rb->setVelocity(Vec3(0.0f));
        rb->setIsKinematic(true);
    }
    // Colliders that were already off are not recorded, so getting out does not switch them on.
    for (Collider* c : who.getComponentsInChildren<Collider>())
        if (c->enabled()) {
            c->setEnabled(false);
            rt_.switchedOff.emplace_back(c);
        }
    // Seated at once rather than at the next lateUpdate(), so gotIn listeners find the driver in
    // place.
    placeOnSeat();
    car->clearInputs();
    car->setStatus(VehicleStatus::PlayerDriving);
    gotIn.invoke(Ref<GameObject>(&who));
    return VehicleEntryResult::Done;
}

VehicleEntryResult GetInTrigger::leave() {
    GameObject* who = driver();
    if (!who) {
        // Clears a reference whose object no longer exists.
        rt_.driver = nullptr;
        return VehicleEntryResult::NoDriver;
    }
    CarController* car = vehicle.get();
    if (car && std::abs(car->speed()) > maxDoorSpeed)
        return VehicleEntryResult::TooFast;
    const std::optional<ExitSpot> spot = findExitSpot();
    if (!spot)
        return VehicleEntryResult::NoFreeSpot;
    release(*who, spot);
    if (car) {
        car->clearInputs();
        car->setStatus(exitStatus);
    }
    gotOut.invoke(Ref<GameObject>(who));
    return VehicleEntryResult::Done;
}

void GetInTrigger::release(GameObject& who, const std::optional<ExitSpot>& spot) {
    // The move comes before the colliders are switched on, so they do not wake up inside the car.
    // Without a spot the driver stays where it is.
    if (spot)
        who.transform().setPositionAndRotation(spot->position, spot->rotation);
    if (Rigidbody* rb = who.getComponent<Rigidbody>()) {
        // Restores the recorded flag instead of plain false: a driver that was kinematic before
        // getting in stays so.
        rb->setIsKinematic(rt_.driverWasKinematic);
        rb->setVelocity(Vec3(0.0f));
    }
    for (const Ref<Collider>& c : rt_.switchedOff)
        if (Collider* col = c.get())
            col->setEnabled(true);
    rt_.switchedOff.clear();
    rt_.driver = nullptr;
}

// This does not go through leave(), because a car that is going away cannot refuse over speed or
// lack of room. Here gotOut is not raised and the car's status is not changed.
void GetInTrigger::onDisable() {
    GameObject* who = driver();
    if (!who)
        return;
    Log::info("GetInTrigger on " + gameObject().path() +
              ": the car went with its driver inside; the driver gets out");
    std::optional<ExitSpot> spot;
    if (vehicle && vehicle->attached())
        spot = findExitSpot();
    release(*who, spot);
}

void GetInTrigger::placeOnSeat() {
    GameObject* who = driver();
    if (!who)
        return;
    // Falls back from the set seat to the car's transform, then to the trigger's own.
    const Transform& seat = driverSeat ? *driverSeat : (vehicle ? vehicle->transform() : transform());
    who->transform().setPositionAndRotation(seat.position(), seat.rotation());
}

void GetInTrigger::lateUpdate() {
    // The driver is not made a child of the car, so it would be left behind if not placed again
    // every frame.
    placeOnSeat();
}

std::optional<ExitSpot> GetInTrigger::findExitSpot() const {
    const CarController* car = vehicle.get();
    if (!car)
        return std::nullopt;
    const Transform& ct = car->transform();
    const Rigidbody* carBody = car->rigidbody();
    const GameObject* who = driver();
    Vec3 lo, hi;
    localExtent(*car, lo, hi);

    const Vec3 seatWorld =
        driverSeat ? driverSeat->position() : ct.transformPoint({0.0f, (lo.y + hi.y) * 0.5f, 0.0f});
    const Vec3 seatLocal = ct.inverseTransformPoint(seatWorld);
    const float radius = std::max(personSize.x, personSize.z) * 0.5f;
    // Positive x is the car's right. A seat within 5 cm of the middle, such as a bike's, counts as
    // left.
    const float driverSide = seatLocal.x > 0.05f ? 1.0f : -1.0f;
    // With sides at -0.9 and 0.9, a gap of 0.3 and a radius of 0.3, a left-hand driver gets near =
    // -1.5 and far = 1.5.
    const float near = driverSide < 0.0f ? lo.x - exitGap - radius : hi.x + exitGap + radius;
    const float far = driverSide < 0.0f ? hi.x + exitGap + radius : lo.x - exitGap - radius;
    // Keeps the first spot on each side alongside the car even when the seat is near an end.
    const float z = clamp(seatLocal.z, lo.z + radius, hi.z - radius);
    const Vec2 candidates[] = {
        {near, z},
        {near, z - 1.0f},
        {near, z + 1.0f},
        {far, z},
        {far, z - 1.0f},
        {far, z + 1.0f},
        {0.0f, lo.z - exitGap - radius},
        {0.0f, hi.z + exitGap + radius},
    };

    Vec3 heading = projectOnPlane(ct.forward(), vec3::up);
    const Quat facing = glm::length(heading) > 1e-3f ? lookRotation(heading) : kIdentity;
    // The rays below start over or inside the car, so hits on it or on the driver must not count
    // as ground or wall.
    const auto ours = [&](const Collider* c) {
        return (carBody && c->attachedRigidbody() == carBody) || (who && isUnder(&c->gameObject(), who));
    };
    for (const Vec2 local : candidates) {
        const Vec3 column = ct.transformPoint({local.x, 0.0f, local.y});
        // Ground under the spot, near the car's own level.
        std::optional<Vec3> ground;
        // The ray covers from 1.5 m above to 2 m below the car's origin level. The first foreign
        // hit decides: if its normal.y is 0.6 or less, a slope of about 53 degrees or more, the
        // spot is dropped rather than searched for ground further down.
        for (const RaycastHit& h :
             Physics::raycastAll(column + vec3::up * 1.5f, -vec3::up, 3.5f,
                                 static_cast<std::uint32_t>(groundMask), TriggerHandling::Ignore)) {
            if (ours(h.collider))
                continue;
            if (h.normal.y > 0.6f)
                ground = h.point;
            break;
        }
        if (!ground)
            continue;
        // Room to stand: no one and nothing there, above a kerb's height.
        constexpr float kStep = 0.3f;
        // For a person 1.8 m tall the half height is 0.75 and the centre lies 1.05 m up, so the
        // box spans 0.3 to 1.8 m above the ground.
        const Vec3 half{personSize.x * 0.5f, std::max(0.1f, personSize.y - kStep) * 0.5f,
                        personSize.z * 0.5f};
        const Vec3 center = *ground + vec3::up * (kStep + half.y);
        bool blocked = false;
        // Unlike the rays, this test skips only the driver: the car's own colliders do block a
        // spot that reaches into them.
        for (const Collider* c : Physics::overlapBox(
                 center, half, facing, static_cast<std::uint32_t>(exitBlockMask), TriggerHandling::Ignore))
            if (!(who && isUnder(&c->gameObject(), who))) {
                blocked = true;
                break;
            }
        if (blocked)
            continue;
        // Nothing between the seat and the spot: no getting out through a wall.
        const Vec3 to = *ground + vec3::up * 1.0f - seatWorld;
        // The line ends 1 m above the ground, so low things such as kerbs are less likely to cut
        // it.
        const float reach = glm::length(to);
        if (reach > 1e-3f)
            for (const RaycastHit& h :
                 Physics::raycastAll(seatWorld, to / reach, reach, static_cast<std::uint32_t>(exitBlockMask),
                                     TriggerHandling::Ignore))
                if (!ours(h.collider)) {
                    blocked = true;
                    break;
                }
        if (!blocked)
            return ExitSpot{*ground, facing};
    }
    return std::nullopt;
}

KARVOSSA_REFLECT(GetInTrigger) {
    reflect::Class<GetInTrigger>("GetInTrigger")
        .base<Behaviour>()
        .field("vehicle", &GetInTrigger::vehicle)
        .field("driverSeat", &GetInTrigger::driverSeat)
        .field("driverTag", &GetInTrigger::driverTag)
        .field("maxDoorSpeed", &GetInTrigger::maxDoorSpeed)
        .field("exitGap", &GetInTrigger::exitGap)
        .field("personSize", &GetInTrigger::personSize)
        .field("exitBlockMask", &GetInTrigger::exitBlockMask)
        .field("groundMask", &GetInTrigger::groundMask)
        .field("exitStatus", &GetInTrigger::exitStatus)
        .field("playerEntered", &GetInTrigger::playerEntered)
        .field("playerLeft", &GetInTrigger::playerLeft)
        .field("gotIn", &GetInTrigger::gotIn)
        .field("gotOut", &GetInTrigger::gotOut)
        .property("playerInside", &GetInTrigger::playerInside)
        .property("isOccupied", &GetInTrigger::isOccupied);
}

} // namespace engine
