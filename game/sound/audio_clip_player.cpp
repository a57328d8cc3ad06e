/*
 * Plays a given clip once through the Audio source, and does nothing when either the clip or the
 * source is missing.
 */
#include "game/sound/audio_clip_player.h"

#include "engine/audio/audio_source.h"
#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

void AudioClipPlayer::PlayerWoshSound(const AssetRef<AudioClip>& Clip) {
    if (Clip && Audio)
        Audio->playOneShot(Clip);
}

KARVOSSA_REFLECT(AudioClipPlayer) {
    reflect::Class<AudioClipPlayer>("AudioClipPlayer").base<Behaviour>().field("Audio", &AudioClipPlayer::Audio);
}

} // namespace game
