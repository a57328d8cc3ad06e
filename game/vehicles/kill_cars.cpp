/*
 * Gives traffic vehicles health, smoke, an explosion and a delayed removal. KillAI starts the
 * virtual Kill as a routine; Kill passes the hit to takeDamage and goes on to removeLater once
 * that reports a death. Bikes replace Kill alone, to deal with the rider first, and share the
 * other steps. The references gathered in awake are what the death steps act on, and a missing one
 * just skips its step.
 */
#include "game/vehicles/kill_cars.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"
#include "engine/vehicle/ai_driver.h"
#include "engine/vehicle/car_controller.h"
#include "engine/vehicle/motorbike.h"
#include "game/vehicles/traffic_ai.h"
#include "game/vehicles/vehicle_wreck.h"

namespace game {

using namespace engine;

void KillCars::awake() {
    GameObject& g = gameObject();
    Controller = g.getComponent<AIDriver>();
    Agent = g.getComponent<CarController>();
    DestroyScriptOnAI = traffic::findByClass(g, "AICleanup");
    rigid = g.getComponent<Rigidbody>();
    // Half of this value is the smoke threshold, so it is taken before any damage is subtracted.
    TotalHealth = Health;
}

void KillCars::KillAI(float damage) {
    // Kill is virtual, so the same call runs the rider check when the object is a BikeKill.
    startRoutine(Kill(damage));
}

// Does not test isDead itself: both Kill versions do so before calling, which keeps a dead vehicle
// from exploding again.
bool KillCars::takeDamage(float damage, Vec3 smokeAt, bool setEmptyStatus) {
    Health -= damage;
    if (Health <= TotalHealth * 0.5f && !IsDoneInstiantiate && CarDataParticles) {
        Obj = wreck::spawnEffect(CarDataParticles->SmokeParticles, smokeAt, &transform());
        IsDoneInstiantiate = true;
    }
    if (Health > 0.0f)
        return false;
    GameObject& car = gameObject();
    // A single hit of 200 on a full 200 passes the smoke test above as well, so the smoke spawned
    // a moment ago is removed here in the same call.
    if (GameObject* smoke = Obj.get())
        car.engine().destroy(smoke);
    if (CarDataParticles)
        wreck::spawnEffect(CarDataParticles->ExplodeParticles, transform().position(), &transform());
    // The default UpForce of 3 gives an upward impulse of 30000.
    if (Rigidbody* body = rigid.get())
        body->addForce(vec3::up * UpForce * 10000.0f, ForceMode::Impulse);
    // The status has to be set through the driver, so this comes before the driver is destroyed.
    // Bikes pass false because their Kill sets the status when the rider is thrown.
    if (setEmptyStatus)
        if (AIDriver* driver = Controller.get())
            driver->setStatus(VehicleStatus::EmptyEngineRunning);
    if (AIDriver* driver = Controller.get())
        car.engine().destroy(driver);
    if (CarController* controller = Agent.get())
        car.engine().destroy(controller);
    // Whatever else drives it (the traffic kit's lane driver) stops with the car's status:
    // the driver's removal leaves the car empty.
    isDead = true;
    wreck::darken(car);
    return true;
}

// Awaited by Kill after a death, so the wreck stays for 3 s before the removal.
Routine KillCars::removeLater() {
    co_await waitSeconds(3.0f);
    traffic::removeAI(gameObject());
}

Routine KillCars::Kill(float damage) {
    if (isDead)
        co_return;
    const Vec3 smokeAt = SmokePoint ? SmokePoint->position() : transform().position();
    if (!takeDamage(damage, smokeAt, true))
        co_return;
    co_await removeLater();
}

void BikeKill::awake() {
    KillCars::awake();
    bikeComponents = gameObject().getComponent<Motorbike>();
}

Routine BikeKill::Kill(float damage) {
    if (isDead)
        co_return;
    // A bike with no rider, or an object without a Motorbike, goes on to the damage below. With
    // 200 health, the shot that throws the rider leaves all 200.
    if (Motorbike* bike = bikeComponents.get(); bike && bike->hasRider()) {
        // The shot only throws the rider: the bike takes no damage from it.
        bike->dismountRider();
        if (AIDriver* driver = Controller.get())
            driver->setStatus(VehicleStatus::EmptyEngineRunning);
        co_return;
    }
    // Offset is added along the world axes and does not turn with the bike.
    if (!takeDamage(damage, transform().position() + Offset, false))
        co_return;
    co_await removeLater();
}

KARVOSSA_REFLECT(KillCars) {
    reflect::Class<KillCars>("KillCars")
        .base<Behaviour>()
        .field("Health", &KillCars::Health)
        .field("UpForce", &KillCars::UpForce)
        .field("CarDataParticles", &KillCars::CarDataParticles)
        .field("SmokePoint", &KillCars::SmokePoint)
        .field("Controller", &KillCars::Controller)
        .field("Agent", &KillCars::Agent)
        .field("DestroyScriptOnAI", &KillCars::DestroyScriptOnAI)
        .field("rigid", &KillCars::rigid)
        .field("Offset", &KillCars::Offset)
        .field("isDead", &KillCars::isDead)
        .field("vehicle", &KillCars::vehicle)
        .field("IsDoneInstiantiate", &KillCars::IsDoneInstiantiate)
        .field("TotalHealth", &KillCars::TotalHealth)
        .field("Obj", &KillCars::Obj)
        .op("KillAI", &KillCars::KillAI);
}

KARVOSSA_REFLECT(BikeKill) {
    reflect::Class<BikeKill>("BikeKill").base<KillCars>().field("bikeComponents", &BikeKill::bikeComponents);
}

} // namespace game
