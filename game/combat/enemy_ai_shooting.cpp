/*
 * Turns a per-step stream of Fire calls into timed bursts of shots whose hits are decided by a
 * roll. Fire gathers time and, when enough has passed, stores the target and calls firing, which
 * resolves one shot through shotLands and then asks nextShot for another. That one comes back into
 * firing through the shotLater routine, so a burst is a chain of routines and not a loop. Target
 * and BurstCount are the state the chain shares with Fire.
 */
#include "game/combat/enemy_ai_shooting.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/instantiate.h"
#include "game/combat/damage_able.h"
#include "game/combat/hit_data.h"

namespace game {

using namespace engine;

namespace {

constexpr float kBulletImpulse = 200.0f;
constexpr float kBulletLife = 1.0f;
constexpr float kShotInterval = 0.3f;

} // namespace

// Each gun starts with a record of its own, so Data is set even when nothing has been authored for
// it.
EnemyAIShooting::EnemyAIShooting() : Data(std::make_shared<HitData>()) {}

void EnemyAIShooting::start() {
    Audio = gameObject().getComponent<AudioSource>();
    Anim = gameObject().getComponent<Animator>();
    if (!muzzle)
        Log::warning("EnemyAIShooting on '" + gameObject().path() +
                     "': no muzzle effect; its shots flash nothing and its bullets start at its chest");
}

// The timer restarts at a burst's first shot, not its last, so AttackTime must outlast the burst
// (0.9 s for four shots): a new burst resets the BurstCount that a running chain still counts on.
void EnemyAIShooting::Fire(GameObject* target) {
    Animator* anim = Anim.get();
    if (anim && anim->getBool("DamageReceiving")) {
        TempAttactTime = 0.0f;
        return;
    }
    TempAttactTime += Time::deltaTime();
    if (TempAttactTime < AttackTime)
        return;
    BurstCount = 0;
    Target = target ? &target->transform() : nullptr;
    firing();
    TempAttactTime = 0.0f;
}

bool EnemyAIShooting::hitRoll() const {
    return Random::global().value() > 1.0f - HitAccuracy;
}

// A target without a damage receiver still counts as hit: the error is logged and true comes back,
// so firing does not send a second bullet.
bool EnemyAIShooting::shotLands(Transform& target, Vec3 hitAt) {
    if (Audio && gunSound)
        Audio->playOneShot(gunSound);
    if (Animator* anim = Anim.get())
        anim->crossFadeInFixedTime("Shoot", 0.1f);
    if (ParticleEffect* flash = muzzle.get())
        flash->play();
    if (!hitRoll())
        return false;
    IDamageAble* receiver = target.gameObject().getComponent<IDamageAble>();
    InstiateBullet(hitAt);
    if (receiver && Data)
        receiver->Damage(*Data);
    else if (!receiver)
        Log::error("Health Script is Not Attached To Player");
    return true;
}

void EnemyAIShooting::firing() {
    Transform* target = Target.get();
    if (!target)
        return; // the target is gone: the burst ends
    if (!shotLands(*target, target->position())) {
        // Only the horizontal part of the offset is used. With radius 2 and a unit offset of (0.5,
        // y, -0.25), a target at (10, 0, 4) is missed at (11, 1, 3.5).
        const float radius = static_cast<float>(Random::global().range(1, 3));
        const Vec3 offset = Random::global().insideUnitSphere() * radius;
        const Vec3 at = target->position();
        InstiateBullet({at.x + offset.x, 1.0f, at.z + offset.z});
    }
    nextShot();
}

// With TotalBurstCount 3 the count goes 1, 2, 3 and each starts another shot; the fourth shot
// makes it 4 and the chain stops.
void EnemyAIShooting::nextShot() {
    BurstCount += 1;
    if (BurstCount <= TotalBurstCount)
        startRoutine(shotLater());
}

// The gun may have been switched off during the wait, so that is checked again here; skipping
// firing also ends the chain, as nothing else would call nextShot.
Routine EnemyAIShooting::shotLater() {
    co_await waitSeconds(kShotInterval);
    if (isActiveAndEnabled())
        firing();
}

void EnemyAIShooting::InstiateBullet(Vec3 Dir) {
    const Vec3 from =
        muzzle ? muzzle->transform().position() : transform().position() + Vec3(0.0f, 1.4f, 0.0f);
    launchBullet(from, Dir);
}

void EnemyAIShooting::launchBullet(Vec3 from, Vec3 to) {
    if (!Bullet)
        return;
    GameObject* bullet = instantiate(Bullet, from, Quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!bullet)
        return;
    // Dividing by a length near zero would give the body an invalid impulse, so that case gets
    // none. Otherwise only the direction counts: an offset of (3, 0, 4) has length 5 and gives
    // (120, 0, 160).
    const Vec3 d = to - from;
    const float length = glm::length(d);
    if (Rigidbody* body = bullet->getComponent<Rigidbody>())
        body->addForce(length < 1e-5f ? Vec3(0.0f) : d / length * kBulletImpulse, ForceMode::Impulse);
    bullet->engine().destroy(bullet, kBulletLife);
}

KARVOSSA_REFLECT(EnemyAIShooting) {
    registerHitData();
    reflect::Class<EnemyAIShooting>("EnemyAIShooting")
        .base<Behaviour>()
        .field("muzzle", &EnemyAIShooting::muzzle)
        .field("AttackTime", &EnemyAIShooting::AttackTime)
        .field("Anim", &EnemyAIShooting::Anim)
        .field("HitAccuracy", &EnemyAIShooting::HitAccuracy)
        .field("damage", &EnemyAIShooting::damage)
        .field("Audio", &EnemyAIShooting::Audio)
        .field("gunSound", &EnemyAIShooting::gunSound)
        .field("Data", &EnemyAIShooting::Data)
        .field("Target", &EnemyAIShooting::Target)
        .field("TempAttactTime", &EnemyAIShooting::TempAttactTime)
        .field("TotalBurstCount", &EnemyAIShooting::TotalBurstCount)
        .field("BurstCount", &EnemyAIShooting::BurstCount)
        .field("Bullet", &EnemyAIShooting::Bullet)
        .op("Fire", &EnemyAIShooting::Fire)
        .op("firing", &EnemyAIShooting::firing);
}

} // namespace game
