/*
 * Ties cut-scene mode to the enabled state of this component: enabling runs enter() and disabling
 * runs leave(). Both work through TimelineManager for the mode as a whole and act directly on the
 * cut-scene's cameras, characters, music and the player's mesh. Each collaborator is optional, so
 * a missing manager or music player skips only its own step and the events still fire.
 */
#include "game/cameras/timeline_events.h"

#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/timeline/timeline_player.h"
#include "game/cameras/timeline_handler.h"
#include "game/cameras/timeline_manager.h"
#include "game/framework/game_manager.h"
#include "game/sound/music_manager.h"

namespace game {

using namespace engine;

void TimelineEvents::onEnable() {
    enter();
}

void TimelineEvents::onDisable() {
    leave();
}

void TimelineEvents::enter() {
    TimelineManager* manager = TimelineManager::Instance();
    // A cut-scene switched on by an authored event, not through PlayFromTimelines, is the
    // current one all the same: cut-scene mode switches its object, never an older one.
    if (manager)
        if (auto* director = gameObject().getComponent<TimelinePlayer>())
            manager->setCurrent(director);
    if (GameObject* cams = Cameras.get())
        cams->setActive(true);
    for (const Ref<TimelineHandler>& h : OtherCharacters)
        if (TimelineHandler* handler = h.get())
            handler->IsTimeLine(true);
    if (manager) {
        // The button's visibility is decided here for each cut-scene, as isTimeLine() does not
        // touch it.
        manager->SkipButtonHandler(SkipAble);
        manager->isTimeLine(true);
    }
    if (MusicManager* music = MusicManager::instance())
        music->StopBgClip();
    OnTimelineStart.invoke();
    // The mesh is hidden after the start event, so listeners of OnTimelineStart run before it
    // disappears.
    SetPlayerMesh(false);
}

void TimelineEvents::leave() {
    if (GameObject* cams = Cameras.get())
        cams->setActive(false);
    for (const Ref<TimelineHandler>& h : OtherCharacters)
        if (TimelineHandler* handler = h.get())
            handler->IsTimeLine(false);
    if (TimelineManager* manager = TimelineManager::Instance()) {
        // The button is hidden whatever SkipAble says, so it cannot outlast the cut-scene.
        manager->SkipButtonHandler(false);
        // This also deactivates the object of the manager's current timeline.
        manager->isTimeLine(false);
    }
    SetPlayerMesh(true);
    if (MusicManager* music = MusicManager::instance())
        music->PlayCurrentBgClip();
    // The end event comes last, so its listeners find the mesh shown again, the characters handed
    // back and cut-scene mode off.
    OnTimelineEnd.invoke();
}

void TimelineEvents::SetPlayerMesh(bool Status) {
    if (GameManager* gm = GameManager::Instance())
        if (GameObject* mesh = gm->PlayerMesh.get())
            mesh->setActive(Status);
}

KARVOSSA_REFLECT(TimelineEvents) {
    reflect::Class<TimelineEvents>("TimelineEvents")
        .base<Behaviour>()
        .field("SkipAble", &TimelineEvents::SkipAble)
        .field("Cameras", &TimelineEvents::Cameras)
        .field("OtherCharacters", &TimelineEvents::OtherCharacters)
        .field("OnTimelineStart", &TimelineEvents::OnTimelineStart)
        .field("OnTimelineEnd", &TimelineEvents::OnTimelineEnd)
        .op("SetPlayerMesh", &TimelineEvents::SetPlayerMesh);
}

} // namespace game
