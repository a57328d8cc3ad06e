/*
 * Publishes one sound player and routes clips to it, so callers can use the static play without
 * checking whether a player is loaded.
 */
#include "game/business/drug_music.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"

namespace game {

engine::Ref<DrugMusic> DrugMusic::s_instance;

// Null until a player has run awake; play handles that case for its callers.
DrugMusic* DrugMusic::instance() {
    return s_instance.get();
}

void DrugMusic::awake() {
    if (!s_instance)
        s_instance = this;
}

void DrugMusic::PlayOnShotClips(const engine::AssetRef<engine::AudioClip>& clip) {
    if (!clip || !Audio)
        return;
    Audio->playOneShot(clip);
}

void DrugMusic::play(const engine::AssetRef<engine::AudioClip>& clip) {
    // Looked up on each call, so a player that appears later is used from then on.
    if (DrugMusic* music = instance()) {
        music->PlayOnShotClips(clip);
        return;
    }
    // Sounds are the only thing lost; say so once rather than on every click.
    static bool told = false;
    // A missing clip leaves the flag alone, so the one warning is kept for a sound that was really
    // lost.
    if (!told && clip) {
        told = true;
        engine::Log::warning("No DrugMusic is loaded: the drug business plays no sounds");
    }
}

namespace reflect = engine::reflect;

// DrugSounds is registered here because the record is declared beside DrugMusic, although the
// order generator holds it.
KARVOSSA_REFLECT(DrugMusic) {
    reflect::Record<DrugSounds>("DrugSounds")
        .field("AppOpnClip", &DrugSounds::AppOpnClip)
        .field("NotificationClip", &DrugSounds::NotificationClip)
        .field("ClickSound", &DrugSounds::ClickSound)
        .field("ErrorSound", &DrugSounds::ErrorSound);
    reflect::Class<DrugMusic>("DrugMusic").base<engine::Behaviour>().field("Audio", &DrugMusic::Audio);
}

} // namespace game
