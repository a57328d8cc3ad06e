/*
 * Holds the health of the player's car in a chase, shows it on the HUD and plays out the car's
 * destruction. Damage is the way in: it lowers the health, restarts the slider and blood overlay
 * tweens and shakes the camera, and once the health falls below zero it starts DestroyCar. That
 * routine wrecks the car at once, tells its listeners, and reports the failed activity after a
 * delay.
 */
#include "game/vehicles/car_health.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/cameras/camera_manager.h"
#include "game/combat/hit_data.h"
#include "game/framework/activity_manager.h"
#include "game/framework/ui_manager.h"
#include "game/vehicles/vehicle_wreck.h"

namespace game {

using namespace engine;

namespace {

void shake(float force) {
    if (CameraManager* cam = CameraManager::Instance())
        cam->Shake(force);
}

} // namespace

void CarHealth::start() {
    UIManager* ui = UIManager::Instance();
    if (ui)
        HealthSlider = ui->PlayerSlider;
    // Without an overlay of its own the car flashes the HUD's blood overlay, clear between hits.
    if (!BloodImage && ui && ui->BloodImage)
        if (Image* hudBlood = ui->BloodImage->getComponent<Image>()) {
            BloodImage = hudBlood;
            hudBlood->color.a = 0.0f;
        }
    TotalHealth = Health;
    if (Slider* s = HealthSlider.get()) {
        // The maximum is set first, so that the value copied from it is a full bar for this car's
        // health.
        s->setMaxValue(Health);
        s->setValue(s->maxValue());
    } else {
        Log::warning("CarHealth on " + gameObject().path() +
                     ": no HUD player slider to show the car's health on");
    }
}

void CarHealth::Damage(HitData& Data) {
    // Hits on a wreck are ignored, so DestroyCar and OnDied do not run again.
    if (isDead)
        return;
    Health -= Data.Damage;
    if (Slider* s = HealthSlider.get()) {
        // Each hit heads for the latest health; a punch still running ends at its start scale
        // first, so quick hits never leave the slider grown.
        sliderTween_.kill();
        sliderTween_ = tween::value(*s, Health, 1.0f).setEase(Ease::InBounce).setSnapping(false);
        punch_.kill(true);
        punch_ = tween::punchScale(s->transform(), Vec3(0.1f), 0.5f, 10, 1.0f);
    }
    if (Image* blood = BloodImage.get()) {
        // An earlier hit may still be waiting to clear the overlay or be fading it; both are
        // stopped, or they would cut the new flash short.
        bloodOff_.stop();
        tween::killTweensOf(*blood);
        // The fade can outlast the car, so the callback checks its reference before touching the
        // component. An undisturbed flash takes 0.3 s in, 1 s held and 0.3 s out.
        tween::fade(*blood, 0.25f, 0.3f).onComplete([this, ref = Ref<CarHealth>(this)] {
            if (ref)
                bloodOff_ = startRoutine(bloodImgOff());
        });
    }
    shake(1.0f);
    if (Health < 0.0f)
        startRoutine(DestroyCar());
}

Routine CarHealth::bloodImgOff() {
    co_await waitSeconds(1.0f);
    if (Image* blood = BloodImage.get())
        tween::fade(*blood, 0.0f, 0.3f);
}

Routine CarHealth::DestroyCar() {
    // Set before the first wait, so that hits landing during the pauses below find the car already
    // dead.
    isDead = true;
    Log::info("MissionFailed");
    GameObject& car = gameObject();
    if (GameObject* o = Obj.get())
        car.engine().destroy(o);
    wreck::stopDriving(car);
    if (GameObject* wheels = ObjjColliderWheel.get())
        car.engine().destroy(wheels);
    shake(2.0f);
    if (CarDataParticles)
        wreck::spawnEffect(CarDataParticles->ExplodeParticles, transform().position(), &transform());
    rigid = car.getComponent<Rigidbody>();
    if (Rigidbody* body = rigid.get())
        wreck::kickUp(*body, transform(), UpForce, 4.0f);
    car.layer = 0;
    wreck::darken(car);
    OnDied.invoke();

    // Listeners have been told by now. The car's own colliders are switched 1 s after the
    // explosion, and the activity fails 2 s after that, 3 s in all.
    co_await waitSeconds(1.0f);
    wreck::setOwnColliders(gameObject(), true);
    co_await waitSeconds(2.0f);
    if (ActivityManager* activities = ActivityManager::Instance())
        activities->CurrentActivityFailed();
}

KARVOSSA_REFLECT(CarHealth) {
    reflect::Class<CarHealth>("CarHealth")
        .base<Behaviour>()
        .field("Health", &CarHealth::Health)
        .field("UpForce", &CarHealth::UpForce)
        .field("OnDied", &CarHealth::OnDied)
        .field("isDead", &CarHealth::isDead)
        .field("TotalHealth", &CarHealth::TotalHealth)
        .field("rigid", &CarHealth::rigid)
        .field("ObjjColliderWheel", &CarHealth::ObjjColliderWheel)
        .field("Obj", &CarHealth::Obj)
        .field("HealthSlider", &CarHealth::HealthSlider)
        .field("CarDataParticles", &CarHealth::CarDataParticles)
        .field("BloodImage", &CarHealth::BloodImage);
}

} // namespace game
