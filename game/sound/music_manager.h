// The background music: one manager plays across scene changes (a later scene's copy removes
// itself), with the interface's click, completion and failure sounds played over it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/reflect/asset_ref.h"

#include <vector>

namespace engine {
class AudioClip;
class AudioSource;
} // namespace engine

namespace game {

class MusicManager : public engine::Behaviour {
public:
    static MusicManager* instance();

    std::vector<engine::AssetRef<engine::AudioClip>> BgClips;
    engine::AssetRef<engine::AudioClip> Onclick;
    engine::AssetRef<engine::AudioClip> OnComplete;
    engine::AssetRef<engine::AudioClip> OnFailed;
    engine::Ref<engine::AudioSource> Audio;

    void awake() override;
    void start() override;
    void onDestroy() override;

    void PlayBgClip(int i);
    void PlayCurrentBgClip();
    void StopBgClip();
    void onComplete();
    void onFailed();
    void onbtnClick();

private:
    static engine::Ref<MusicManager> s_instance;
};

} // namespace game
