/*
 * Watches the player's health and answers on the HUD. Each update compares the health with the
 * last sample: a drop starts a flash of the blood image, and a change of the hurt state switches
 * the injured effect. Flash remembers how the image stood before the first of several overlapping
 * flashes, and the flash routine puts it back that way at the end.
 */
#include "game/combat/damage_feedback.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "game/combat/character_health.h"
#include "game/framework/game_manager.h"
#include "game/framework/ui_manager.h"

namespace game {

using namespace engine;

void DamageFeedback::update() {
    if (!Health)
        if (GameManager* gm = GameManager::Instance())
            if (Animator* player = gm->Player.get())
                Health = player->gameObject().getComponent<CharacterHealth>();
    CharacterHealth* health = Health.get();
    // Sampling begins after the health's own start, so that values set during it do not pass for a
    // wound.
    if (!health || !health->started())
        return;
    // The initial -1 means no sample yet, so the first one flashes nothing. Healing only moves the
    // mark: 100, 80, 90, 85 flashes at 80 and at 85.
    if (lastHealth_ >= 0.0f && health->currentHealth < lastHealth_)
        Flash();
    lastHealth_ = health->currentHealth;
    // Only a change of the player's state switches the effect, so that what else switches it
    // (a mission's injured state) is left alone in between.
    const bool hurt = health->IsDead ||
                      (health->MaxHealth > 0.0f && health->currentHealth < InjuredBelow * health->MaxHealth);
    if (hurt != wasHurt_) {
        wasHurt_ = hurt;
        if (GameObject* injured = InjuredEffect.get())
            injured->setActive(hurt);
    }
}

void DamageFeedback::Flash() {
    if (!BloodImage)
        if (UIManager* hud = UIManager::Instance())
            BloodImage = hud->BloodImage;
    GameObject* blood = BloodImage.get();
    Image* image = blood ? blood->getComponent<Image>() : nullptr;
    if (!image)
        return;
    // A flash over a running one starts from where that one is; an image the injured state
    // shows already stays shown at its own alpha afterwards.
    if (flashing_) {
        // The remembered values are kept here: read again in mid-flash, the image would appear as
        // shown by others and its passing alpha as its resting one.
        stopRoutine(flashing_);
    } else {
        shownByFlash_ = !blood->activeSelf();
        restAlpha_ = image->color.a;
    }
    flashing_ = startRoutine(flash(Ref<Image>(image), shownByFlash_, restAlpha_));
}

Routine DamageFeedback::flash(Ref<Image> image, bool hideAfter, float restAlpha) {
    if (!image)
        co_return;
    tween::killTweensOf(*image);
    if (hideAfter) {
        // Cleared before it is shown, so that it does not pop up at its resting alpha.
        image->color.a = 0.0f;
        image->gameObject().setActive(true);
    }
    tween::fade(*image, FlashAlpha, 0.15f);
    co_await waitSeconds(1.15f);
    // The image may have been destroyed during the wait.
    if (!image)
        co_return;
    tween::fade(*image, hideAfter ? 0.0f : restAlpha, 0.4f);
    // Slightly longer than the 0.4 s fade, so that the tween is over before the alpha is written
    // back below.
    co_await waitSeconds(0.45f);
    if (!image)
        co_return;
    if (hideAfter) {
        image->gameObject().setActive(false);
        image->color.a = restAlpha;
    }
}

KARVOSSA_REFLECT(DamageFeedback) {
    reflect::Class<DamageFeedback>("DamageFeedback")
        .base<Behaviour>()
        .field("Health", &DamageFeedback::Health)
        .field("BloodImage", &DamageFeedback::BloodImage)
        .field("InjuredEffect", &DamageFeedback::InjuredEffect)
        .field("FlashAlpha", &DamageFeedback::FlashAlpha)
        .field("InjuredBelow", &DamageFeedback::InjuredBelow)
        .op("Flash", &DamageFeedback::Flash);
}

} // namespace game
