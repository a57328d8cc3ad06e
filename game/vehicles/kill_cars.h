// KillCars and BikeKill: the traffic's cars and motorbikes can be shot (the vehicle damage
// role). A car smokes from half its starting health (once) and explodes at 0: the explosion
// hangs on it, a kick of UpForce × 10000 throws it up, it is left empty with its engine
// running, the traffic kit's driver and the car's controller are removed, the wreck is burnt
// dark, and 3 s later the AI's root (as the kit's clean-up records it; the car itself when
// nothing is recorded) is removed. The kit's live-vehicle count falls by one then, through
// the clean-up's own unregistration: nothing here lowers a counter by hand.
//
// A motorbike's first shot only throws its rider off (a ragdoll, removed 10 s later by the
// bike) and leaves the bike empty with its engine running; from then on it takes damage as a
// car does, smoking at its own position plus `Offset`.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"
#include "game/combat/damage_able.h"
#include "game/vehicles/carkill_particles_scriptable.h"

namespace engine {
class AIDriver;
class CarController;
class Component;
class GameObject;
class Motorbike;
class Rigidbody;
class Transform;
} // namespace engine

namespace game {

class KillCars : public engine::Behaviour, public IDamageAbleCar {
public:
    float Health = 200.0f;
    float UpForce = 3.0f;
    engine::AssetRef<CarkillParticlesScriptable> CarDataParticles;
    engine::Ref<engine::Transform> SmokePoint;
    engine::Ref<engine::AIDriver> Controller;         // the kit's AI driving
    engine::Ref<engine::CarController> Agent;         // the car itself
    engine::Ref<engine::Component> DestroyScriptOnAI; // the kit's clean-up, when it has one
    engine::Ref<engine::Rigidbody> rigid;
    engine::Vec3 Offset{0.0f}; // the smoke's offset; motorbikes only
    bool isDead = false;
    // Whether this is counted among the kit's live vehicles. The count itself falls with the
    // kit's clean-up when the root goes; the flag is kept for the scenes that author it.
    bool vehicle = true;
    bool IsDoneInstiantiate = false;
    float TotalHealth = 0.0f;
    engine::Ref<engine::GameObject> Obj; // the smoke

    void awake() override;
    void KillAI(float damage) override;
    virtual engine::Routine Kill(float damage);

protected:
    // The damage steps shared by cars and bikes; true when this hit killed it.
    bool takeDamage(float damage, engine::Vec3 smokeAt, bool setEmptyStatus);
    engine::Routine removeLater();
};

class BikeKill : public KillCars {
public:
    engine::Ref<engine::Motorbike> bikeComponents;

    void awake() override;
    engine::Routine Kill(float damage) override;
};

} // namespace game
