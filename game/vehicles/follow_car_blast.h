// FollowCarBlast: an enemy car of a chase that the player shoots. Guns hurt it through the
// vehicle damage role (KillAI). At half its starting health or below it starts smoking at
// `SmokePoint`, once; at 0 or below it explodes, once: the smoke, the wheel shapes and the
// vehicle kit's driver and controller go, its own shapes switch off for a second, the camera
// shakes, the explosion hangs on it, it is kicked up and back with a spin about its right
// axis on a body of mass 1, burnt dark on the default layer, and `OnDied` lets the chase count
// it. The wreck is removed 5 s after the explosion. Hits on a wreck change nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/reflect/asset_ref.h"
#include "game/combat/damage_able.h"
#include "game/vehicles/carkill_particles_scriptable.h"

namespace engine {
class GameObject;
class Rigidbody;
class Transform;
} // namespace engine

namespace game {

class FollowCarBlast : public engine::Behaviour, public IDamageAbleCar {
public:
    float Health = 200.0f;
    float UpForce = 3.0f;
    engine::Event OnDied;
    engine::Ref<engine::Rigidbody> rigid;
    bool IsDoneInstiantiate = false;
    float TotalHealth = 0.0f;
    engine::Ref<engine::GameObject> Obj; // the smoke
    engine::Ref<engine::GameObject> ObjjColliderWheel;
    bool isDead = false;
    engine::Ref<engine::Transform> SmokePoint;
    engine::AssetRef<CarkillParticlesScriptable> CarDataParticles;

    void start() override;
    // Applies the damage at once (the first step of Kill runs before this returns).
    void KillAI(float damage) override;
    engine::Routine Kill(float damage);
};

} // namespace game
