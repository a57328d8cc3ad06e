/*
 * Takes damage for a chase car and plays out its destruction in a single routine. Each KillAI call
 * starts its own Kill, so several may overlap, and they share the health, the smoke flag and
 * isDead. Most of them end at once; the killing one goes on through the explosion and a one-second
 * wait.
 */
#include "game/vehicles/follow_car_blast.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"
#include "game/cameras/camera_manager.h"
#include "game/vehicles/vehicle_wreck.h"

namespace game {

using namespace engine;

void FollowCarBlast::start() {
    TotalHealth = Health;
}

void FollowCarBlast::KillAI(float damage) {
    startRoutine(Kill(damage));
}

Routine FollowCarBlast::Kill(float damage) {
    // A hit that lands while the killing routine is still waiting stops here, so the explosion and
    // OnDied are not repeated.
    if (isDead)
        co_return;
    // A hit before the first frame (the car just switched on) still measures half health
    // against the health it started with.
    if (!started())
        TotalHealth = Health;
    Health -= damage;
    GameObject& car = gameObject();
    // With 200 health and hits of 60, the first leaves 140 and the second 80, which is under 100
    // and starts the smoke.
    if (Health <= TotalHealth * 0.5f && !IsDoneInstiantiate && CarDataParticles) {
        Transform* at = SmokePoint ? SmokePoint.get() : &transform();
        Obj = wreck::spawnEffect(CarDataParticles->SmokeParticles, at->position(), at);
        IsDoneInstiantiate = true;
    }
    if (Health > 0.0f)
        co_return;

    if (GameObject* smoke = Obj.get())
        car.engine().destroy(smoke);
    wreck::stopDriving(car);
    if (GameObject* wheels = ObjjColliderWheel.get())
        car.engine().destroy(wheels);
    wreck::setOwnColliders(car, false);
    // The delay outlasts the one-second wait below, so the car is still there when its shapes come
    // back on.
    car.engine().destroy(&car, 5.0f);
    if (CameraManager* cam = CameraManager::Instance())
        cam->Shake(1.5f);
    if (CarDataParticles)
        wreck::spawnEffect(CarDataParticles->ExplodeParticles, transform().position(), &transform());
    rigid = car.getComponent<Rigidbody>();
    if (Rigidbody* body = rigid.get())
        wreck::kickUp(*body, transform(), UpForce, 3.0f);
    // Set before OnDied is invoked, so a listener that hits this car again finds it already dead.
    isDead = true;
    car.layer = 0;
    wreck::darken(car);
    OnDied.invoke();

    co_await waitSeconds(1.0f);
    wreck::setOwnColliders(gameObject(), true);
}

KARVOSSA_REFLECT(FollowCarBlast) {
    reflect::Class<FollowCarBlast>("FollowCarBlast")
        .base<Behaviour>()
        .field("Health", &FollowCarBlast::Health)
        .field("UpForce", &FollowCarBlast::UpForce)
        .field("OnDied", &FollowCarBlast::OnDied)
        .field("rigid", &FollowCarBlast::rigid)
        .field("IsDoneInstiantiate", &FollowCarBlast::IsDoneInstiantiate)
        .field("TotalHealth", &FollowCarBlast::TotalHealth)
        .field("Obj", &FollowCarBlast::Obj)
        .field("ObjjColliderWheel", &FollowCarBlast::ObjjColliderWheel)
        .field("isDead", &FollowCarBlast::isDead)
        .field("SmokePoint", &FollowCarBlast::SmokePoint)
        .field("CarDataParticles", &FollowCarBlast::CarDataParticles)
        .op("KillAI", &FollowCarBlast::KillAI);
}

} // namespace game
