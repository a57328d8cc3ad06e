/*
 * Drives a post-processing setting from a looping tween in two steps: the tween writes
 * NormalizeValue through EffectValue, and update copies that number into the chromatic aberration.
 * onEnable starts the tween; onDisable kills it and clears the setting, so the two must stay
 * paired.
 */
#include "game/combat/injured_volume.h"

#include "engine/camera/post_process_volume.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

ChromaticAberration* InjuredVolume::Chromatic() const {
    PostProcessVolume* volume = GlobalVolume.get();
    return volume ? volume->findChromaticAberration() : nullptr;
}

void InjuredVolume::onEnable() {
    if (!Chromatic())
        Log::warning("InjuredVolume on '" + gameObject().path() + "': no GlobalVolume to pulse");
    // A loop count of -1 never ends by itself, so the handle is kept for onDisable. With Yoyo the
    // value is 0.5 after 1.5 s, 0 after 3 s and 0.5 again after 4.5 s.
    pulse_ = tween::to([this](float v) { EffectValue(v); }, 1.0f, 0.0f, 3.0f)
                 .setEase(Ease::Linear)
                 .setLoops(-1, LoopType::Yoyo)
                 .setLink(this);
}

void InjuredVolume::onDisable() {
    pulse_.kill();
    if (ChromaticAberration* c = Chromatic())
        c->intensity = 0.0f;
}

void InjuredVolume::update() {
    if (ChromaticAberration* c = Chromatic())
        c->intensity = NormalizeValue;
}

void InjuredVolume::EffectValue(float val) {
    NormalizeValue = val;
}

KARVOSSA_REFLECT(InjuredVolume) {
    reflect::Class<InjuredVolume>("InjuredVolume")
        .base<Behaviour>()
        .field("GlobalVolume", &InjuredVolume::GlobalVolume)
        .field("effectStarting", &InjuredVolume::effectStarting)
        .field("NormalizeValue", &InjuredVolume::NormalizeValue)
        .op("EffectValue", &InjuredVolume::EffectValue);
}

} // namespace game
