// CarHealth: the health of the car the player drives in a chase, which stands in for the hidden
// player. Hits come through the human damage role (the enemy cars' shooters hand it their
// HitData); the health shows on the HUD's player slider, tweened with a bounce and punched on
// each hit, the blood overlay flashes and the camera shakes.
//
// A hit that takes the health below 0 (exactly 0 keeps it going) blows the car up, once:
// "MissionFailed" in the log, the wheel shapes and `Obj` gone, the car no longer driven, the
// explosion on it, a kick up and back with a spin about its right axis on a body of mass 1,
// the wreck burnt dark on the default layer, `OnDied`; its own shapes back on 1 s later, and
// the running activity failed 3 s after the explosion. Later hits are ignored.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/reflect/asset_ref.h"
#include "engine/tween/tween.h"
#include "game/combat/damage_able.h"
#include "game/vehicles/carkill_particles_scriptable.h"

namespace engine {
class GameObject;
class Image;
class Rigidbody;
class Slider;
} // namespace engine

namespace game {

class CarHealth : public engine::Behaviour, public IDamageAble {
public:
    float Health = 0.0f; // the starting health must be authored
    float UpForce = 3.0f;
    engine::Event OnDied;
    bool isDead = false;
    float TotalHealth = 0.0f;
    engine::Ref<engine::Rigidbody> rigid;
    engine::Ref<engine::GameObject> ObjjColliderWheel;
    engine::Ref<engine::GameObject> Obj;
    engine::Ref<engine::Slider> HealthSlider;
    engine::AssetRef<CarkillParticlesScriptable> CarDataParticles;
    engine::Ref<engine::Image> BloodImage; // optional; the HUD's blood overlay when not set

    void start() override;
    void Damage(HitData& Data) override;

    engine::Routine DestroyCar();
    engine::Routine bloodImgOff();

private:
    engine::Tween sliderTween_;
    engine::Tween punch_;
    engine::RoutineHandle bloodOff_;
};

} // namespace game
