// The business's sound player: one audio source that every screen of the phone app, the
// supplier and the customers play their clicks and alerts on. Its small record, the
// DrugSounds clips, lives here beside it.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/reflect/asset_ref.h"

namespace engine {
class AudioSource;
}

namespace game {

// The four clips of the business, held by the order generator.
struct DrugSounds {
    engine::AssetRef<engine::AudioClip> AppOpnClip;       // the phone app opened
    engine::AssetRef<engine::AudioClip> NotificationClip; // goods collected, delivery done
    engine::AssetRef<engine::AudioClip> ClickSound;       // button clicks
    engine::AssetRef<engine::AudioClip> ErrorSound;       // a wrong drop
};

class DrugMusic : public engine::Behaviour {
public:
    // The first one created keeps the place.
    static DrugMusic* instance();

    engine::Ref<engine::AudioSource> Audio;

    void awake() override;

    // Plays the clip once; nothing happens without a clip or an audio source.
    void PlayOnShotClips(const engine::AssetRef<engine::AudioClip>& clip);

    // Plays a clip on the published player, when there is one.
    static void play(const engine::AssetRef<engine::AudioClip>& clip);

private:
    static engine::Ref<DrugMusic> s_instance;
};

} // namespace game
