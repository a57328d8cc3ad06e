/*
 * Keeps track of the current cut-scene and switches the game in and out of cut-scene mode.
 * PlayFromTimelines() records the director, activates its object and plays it; isTimeLine() then
 * applies the mode to the controls, player, HUD and camera, and is normally called by the
 * cut-scene's TimelineEvents. Init() must have run for the player's part to work, because it is
 * what finds the player's handler.
 */
#include "game/cameras/timeline_manager.h"

#include "engine/anim/animator.h"
#include "engine/camera/camera_brain.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ik/look_at_ik.h"
#include "engine/input/input.h"
#include "engine/reflect/reflect.h"
#include "engine/timeline/timeline_player.h"
#include "engine/ui/controls.h"
#include "game/cameras/camera_manager.h"
#include "game/cameras/timeline_handler.h"
#include "game/framework/game_manager.h"
#include "game/framework/ui_manager.h"

#include <algorithm>

namespace game {

using namespace engine;

Ref<TimelineManager> TimelineManager::s_instance;

TimelineManager* TimelineManager::Instance() {
    return s_instance.get();
}

void TimelineManager::awake() {
    // The first instance to wake is registered, and a later one does not displace it.
    if (!s_instance)
        s_instance = this;
    // The flag picks one of two moments for Init(): from the game manager's list, or in start()
    // when the flag is off.
    if (InitFromGameManager)
        if (GameManager* gm = GameManager::Instance())
            gm->m_InitAllBehavior = gm->m_InitAllBehavior + CallbackList::entry(this, &TimelineManager::Init);
}

void TimelineManager::start() {
    if (!InitFromGameManager)
        Init();
}

void TimelineManager::onDestroy() {
    // Only the registered instance clears the slot, so destroying a duplicate leaves the
    // registered one reachable.
    if (s_instance.get() == this)
        s_instance = nullptr;
    // Releases the "CutScene" controls in case the manager is destroyed during a cut-scene.
    holdControls(false);
}

void TimelineManager::holdControls(bool on) {
    // The same inputContext_ goes with the hold and the release, so the two calls belong together.
    // Without an input system nothing happens.
    if (InputSystem* in = gameObject().engine().findSubsystem<InputSystem>())
        in->holdContext(inputContext_, kControls, on);
}

void TimelineManager::Init() {
    GameManager* gm = GameManager::Instance();
    Animator* player = gm ? gm->Player.get() : nullptr;
    Player = player ? player->gameObject().getComponent<TimelineHandler>() : nullptr;
    // The error is for a player that exists but lacks the handler; having no player at all is
    // accepted silently.
    if (player && !Player)
        Log::error("TimelineManager: the player '" + player->gameObject().path() +
                   "' has no TimelineHandler; cut-scenes cannot hand its animation over");
    LIK = Player ? Player->gameObject().getComponentInChildren<LookAtIK>(true) : nullptr;
    // Both buttons start hidden. Later TimelineEvents decides on the skip button and isTimeLine()
    // on the pause button.
    SkipButtonHandler(false);
    if (GameObject* pause = PauseButton.get())
        pause->setActive(false);
}

void TimelineManager::PlayFromTimelines(TimelinePlayer* m_Director) {
    if (!m_Director)
        return;
    // This is set before the activation because switching the object on can run
    // TimelineEvents::enter(), whose isTimeLine(true) acts on current_.
    current_ = m_Director;
    m_Director->gameObject().setActive(true);
    m_Director->play();
    if (Button* skip = SkipButton.get()) {
        // Only the newest cut-scene is skipped: its skip replaces every other listener.
        skip->onClick.removeAllListeners();
        // The listener keeps a Ref and tests it at each click instead of relying on a raw pointer
        // to the manager.
        Ref<TimelineManager> self(this);
        skip->onClick.addListener([self] {
            if (TimelineManager* m = self.get())
                m->SkipCutscene();
        });
    }
}

void TimelineManager::SkipCutscene() {
    // A cut-scene of 12 s jumps to 11.9 s. One of 0.05 s would give a negative time, so it is
    // clamped to 0.
    if (TimelinePlayer* d = current_.get())
        d->setTime(std::max(0.0, d->duration() - kSkipLead));
}

void TimelineManager::SkipButtonHandler(bool skiable) {
    if (Button* skip = SkipButton.get())
        skip->gameObject().setActive(skiable);
}

void TimelineManager::isTimeLine(bool status) {
    playing_ = status;
    holdControls(status);
    if (TimelinePlayer* d = current_.get())
        d->gameObject().setActive(status);
    // The look-up is repeated at each switch, so a LookAtIK added under the player after Init() is
    // found as well.
    LIK = Player ? Player->gameObject().getComponentInChildren<LookAtIK>(true) : nullptr;
    if (LookAtIK* lik = LIK.get())
        lik->setEnabled(!status);
    if (TimelineHandler* p = Player.get())
        p->IsTimeLine(status);
    if (UIManager* ui = UIManager::Instance())
        ui->Focus(status);
    // Leaving sets PhysicsStep outright; the mode in force before the cut-scene is not remembered.
    if (CameraManager* rig = CameraManager::Instance())
        rig->ChangeCameraUpdateMode(status ? CameraUpdateMethod::Smart : CameraUpdateMethod::PhysicsStep);
    if (GameObject* pause = PauseButton.get())
        pause->setActive(status);
}

KARVOSSA_REFLECT(TimelineManager) {
    reflect::Class<TimelineManager>("TimelineManager")
        .base<Behaviour>()
        .field("InitFromGameManager", &TimelineManager::InitFromGameManager)
        .field("SkipButton", &TimelineManager::SkipButton)
        .field("PauseButton", &TimelineManager::PauseButton)
        .property("CurrentTimeline", &TimelineManager::CurrentTimeline)
        .property("IsTimelinePlaying", &TimelineManager::IsTimelinePlaying)
        .field("Player", &TimelineManager::Player)
        .field("LIK", &TimelineManager::LIK)
        .op("Init", &TimelineManager::Init)
        .op("PlayFromTimelines", &TimelineManager::PlayFromTimelines)
        .op("SkipCutscene", &TimelineManager::SkipCutscene)
        .op("SkipButtonHandler", &TimelineManager::SkipButtonHandler)
        .op("isTimeLine", &TimelineManager::isTimeLine);
}

} // namespace game
