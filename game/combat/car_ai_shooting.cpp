/*
 * Fires at a vehicle on a timer of its own, using the base shooter's hit test, bullet launch and
 * shot pacing. Each time the timer runs out, update resets the burst count, points Target at
 * TargetCar and calls firing, which hands over to nextShot.
 */
#include "game/combat/car_ai_shooting.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_effect.h"
#include "engine/reflect/reflect.h"
#include "game/combat/damage_able.h"
#include "game/combat/hit_data.h"

namespace game {

using namespace engine;

void CarAIShooting::start() {
    EnemyAIShooting::start();
}

void CarAIShooting::update() {
    TempAttactTime += Time::deltaTime();
    if (TempAttactTime < AttackTime)
        return;
    BurstCount = 0;
    Target = TargetCar;
    firing();
    // Restarts from zero and drops the overshoot: with AttackTime 2, a burst fired at 2.03 puts
    // the next one at least 2 s after that frame.
    TempAttactTime = 0.0f;
}

void CarAIShooting::firing() {
    Transform* target = Target.get();
    Transform* car = TargetCar.get();
    if (!target || !car)
        return; // nothing to shoot at: the burst ends
    if (!shotLands(*target, car->position())) {
        // The radius is the limit of the scatter: 12 puts the aim point anywhere within 12 m of
        // the car.
        const float radius = static_cast<float>(Random::global().range(10, 20));
        InstiateBullet(car->position() + Random::global().insideUnitSphere() * radius);
    }
    nextShot();
}

// Dir is a world position to aim at, not a direction. Without a ShootPoint the bullet starts at
// this object.
void CarAIShooting::InstiateBullet(Vec3 Dir) {
    const Transform* from = ShootPoint ? ShootPoint.get() : &transform();
    launchBullet(from->position(), Dir);
}

KARVOSSA_REFLECT(CarAIShooting) {
    reflect::Class<CarAIShooting>("CarAIShooting")
        .base<EnemyAIShooting>()
        .field("TargetCar", &CarAIShooting::TargetCar)
        .field("ShootPoint", &CarAIShooting::ShootPoint);
}

} // namespace game
