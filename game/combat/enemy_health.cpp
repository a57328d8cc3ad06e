/*
 * Takes hits off a running health value, shows the rest on a bar and plays either a hit reaction
 * or a death. Damage is the way in; once health drops below zero it sets IsDead and hands over to
 * the dying routine, which shuts the character down, tells the OnDead listeners and later removes
 * the object.
 */
#include "game/combat/enemy_health.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/graphic.h"
#include "game/combat/enemy.h"
#include "game/combat/hit_data.h"

namespace game {

using namespace engine;

void EnemyHealth::start() {
    GameObject& self = gameObject();
    Anim = self.getComponent<Animator>();
    AI = self.getComponent<Enemy>();
    Audio = self.getComponent<AudioSource>();
    Collider = self.getComponent<CapsuleCollider>();
    showHealth();
}

// The bar is scaled to 100 whatever the starting health: 150 shows full until it falls below 100,
// and 40 fills 0.4.
void EnemyHealth::showHealth() {
    if (Image* bar = HealthImage.get())
        bar->fillAmount = clamp01(MaxHealth / 100.0f);
}

void EnemyHealth::Damage(HitData& Data) {
    // Its capsule goes off as it starts dying; a hit that still arrives (a volume found before
    // that in the same query) changes nothing.
    if (IsDead)
        return;
    MaxHealth -= Data.Damage;
    showHealth();
    if (Enemy* ai = AI.get(); ai && !ai->Damaged)
        ai->SetDetectionAfterHit();
    // IsDead is set before the routine starts, so a hit caused by an OnDead listener is already
    // refused.
    if (MaxHealth < 0.0f) {
        IsDead = true;
        startRoutine(dying());
        if (Animator* a = Anim.get())
            a->crossFadeInFixedTime("Die", 0.3f);
        return;
    }
    // A hit landing while "hit" is the current state does not restart the animation, though its
    // damage has been taken.
    if (Animator* a = Anim.get(); a && a->currentStateInfo(0).name != "hit")
        a->crossFadeInFixedTime("hit", 0.0f);
}

// The wait keeps the object alive so that "Die" can be seen before removal.
Routine EnemyHealth::dying() {
    if (Enemy* ai = AI.get())
        ai->StopAgent();
    if (CapsuleCollider* capsule = Collider.get())
        capsule->setEnabled(false);
    if (Audio && DieSound)
        Audio->playOneShot(DieSound);
    OnDead.invoke();
    co_await waitSeconds(3.0f);
    gameObject().engine().destroy(&gameObject());
}

KARVOSSA_REFLECT(EnemyHealth) {
    reflect::Class<EnemyHealth>("EnemyHealth")
        .base<CharacterHealth>()
        .field("DieSound", &EnemyHealth::DieSound)
        .field("Anim", &EnemyHealth::Anim)
        .field("HealthImage", &EnemyHealth::HealthImage)
        .field("Collider", &EnemyHealth::Collider);
}

} // namespace game
