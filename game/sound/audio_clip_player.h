// AudioClipPlayer: a character's one-shot sound player (whooshes of moves and the like).
#pragma once

#include "engine/core/component.h"
#include "engine/reflect/asset_ref.h"

namespace engine {
class AudioClip;
class AudioSource;
} // namespace engine

namespace game {

class AudioClipPlayer : public engine::Behaviour {
public:
    engine::Ref<engine::AudioSource> Audio;
    void PlayerWoshSound(const engine::AssetRef<engine::AudioClip>& Clip);
};

} // namespace game
