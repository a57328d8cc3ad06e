/*
 * Passes the listener volume through to the current engine's mixer and keeps the mixer's list of
 * listeners in step with enabling and disabling.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio_mixer.h"
#include "engine/core/engine.h"
#include "engine/reflect/reflect.h"

namespace engine {

// Without a current engine this reads as 1, and setVolume() drops its value rather than keeping
// it.
float AudioListener::volume() {
    if (!Engine::hasCurrent())
        return 1.0f;
    return Engine::current().subsystem<AudioMixer>().listenerVolume();
}

void AudioListener::setVolume(float value) {
    if (Engine::hasCurrent())
        Engine::current().subsystem<AudioMixer>().setListenerVolume(value);
}

void AudioListener::onEnable() {
    gameObject().engine().subsystem<AudioMixer>().add(*this);
}

void AudioListener::onDisable() {
    if (auto* m = gameObject().engine().findSubsystem<AudioMixer>())
        m->remove(*this);
}

KARVOSSA_REFLECT(AudioListener) {
    reflect::Class<AudioListener>("AudioListener").base<Behaviour>();
}

} // namespace engine
