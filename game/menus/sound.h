// The game's own sound handling: background music that plays across scene changes with the
// interface sounds over it, the stored sound on/off switch, and a character's one-shot player.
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

class Volume : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> OnBtn;
    engine::Ref<engine::GameObject> OffBtn;

    void start() override;
    void VolumeOn();
    void VolumeOff();
    void AutoVolumeDetect();
};

class AudioClipPlayer : public engine::Behaviour {
public:
    engine::Ref<engine::AudioSource> Audio;
    void PlayerWoshSound(const engine::AssetRef<engine::AudioClip>& Clip);
};

} // namespace game
