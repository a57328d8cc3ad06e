/*
 * Keeps a single music manager alive and plays background tracks and interface sounds through its
 * one AudioSource. awake settles which instance owns s_instance and finds the source; start then
 * plays the first track and makes the object persistent. The playback methods do nothing while
 * there is no source.
 */
#include "game/sound/music_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

Ref<MusicManager> MusicManager::s_instance;

MusicManager* MusicManager::instance() { return s_instance.get(); }

void MusicManager::awake() {
    // The first manager survives; a later scene's copy removes itself, so the music never
    // restarts on a scene change.
    if (MusicManager* live = s_instance.get(); live && live != this) {
        gameObject().engine().destroy(&gameObject());
        // Returning here leaves s_instance with the live manager and this copy's Audio as it was.
        return;
    }
    s_instance = this;
    Audio = gameObject().getComponent<AudioSource>();
}

void MusicManager::start() {
    // Keeps a copy that lost in awake from starting music or becoming persistent, should its start
    // still run.
    if (s_instance.get() != this)
        return;
    PlayBgClip(0);
    gameObject().engine().markPersistent(gameObject());
}

void MusicManager::onDestroy() {
    // Only the owner clears the pointer; a duplicate being destroyed must not unregister the live
    // manager.
    if (s_instance.get() == this)
        s_instance = nullptr;
}

void MusicManager::PlayBgClip(int i) {
    AudioSource* a = Audio.get();
    if (!a)
        return;
    // An index outside the list, including 0 when BgClips is empty, logs an error and leaves the
    // current track alone.
    if (i < 0 || i >= static_cast<int>(BgClips.size())) {
        Log::error("MusicManager: there is no background track " + std::to_string(i));
        return;
    }
    a->setClip(BgClips[static_cast<std::size_t>(i)]);
    a->play();
}

void MusicManager::PlayCurrentBgClip() {
    if (AudioSource* a = Audio.get())
        a->play();
}

void MusicManager::StopBgClip() {
    // Pauses and leaves the clip set, so PlayCurrentBgClip can play it without choosing a track
    // again.
    if (AudioSource* a = Audio.get())
        a->pause();
}

void MusicManager::onComplete() {
    // A one-shot sounds without replacing the clip that PlayBgClip set.
    if (AudioSource* a = Audio.get())
        a->playOneShot(OnComplete);
}

void MusicManager::onFailed() {
    if (AudioSource* a = Audio.get())
        a->playOneShot(OnFailed);
}

void MusicManager::onbtnClick() {
    if (AudioSource* a = Audio.get())
        a->playOneShot(Onclick);
}

KARVOSSA_REFLECT(MusicManager) {
    reflect::Class<MusicManager>("MusicManager")
        .base<Behaviour>()
        .field("BgClips", &MusicManager::BgClips)
        .field("Onclick", &MusicManager::Onclick)
        .field("OnComplete", &MusicManager::OnComplete)
        .field("OnFailed", &MusicManager::OnFailed)
        .field("Audio", &MusicManager::Audio)
        .op("PlayBgClip", &MusicManager::PlayBgClip)
        .op("PlayCurrentBgClip", &MusicManager::PlayCurrentBgClip)
        .op("StopBgClip", &MusicManager::StopBgClip)
        .op("onComplete", &MusicManager::onComplete)
        .op("onFailed", &MusicManager::onFailed)
        .op("onbtnClick", &MusicManager::onbtnClick);
}

} // namespace game
