/*
 * Gives authored events a single place from which to steer the player, camera, music, interface
 * and time. The operations keep no state of their own: each finds its target when called, mostly
 * through another manager's shared instance. Where a target is missing, that step is skipped, and
 * only the placing of the player logs an error about it.
 */
#include "game/menus/manager.h"

#include "engine/anim/animator.h"
#include "engine/camera/target_group.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "game/cameras/camera_manager.h"
#include "game/framework/game_manager.h"
#include "game/framework/player_control.h"
#include "game/framework/ui_manager.h"
#include "game/player/align.h"
#include "game/sound/music_manager.h"

namespace game {

using namespace engine;

Ref<Manager> Manager::s_instance;

Manager* Manager::instance() {
    return s_instance.get();
}

void Manager::awake() {
    if (!s_instance)
        s_instance = this;
}

// A second Manager that never registered must not clear the first one's place.
void Manager::onDestroy() {
    if (s_instance.get() == this)
        s_instance = nullptr;
}

namespace {

// Gives the player's animator, or null when there is no GameManager or it has no player. Callers
// test the result before use.
Animator* player() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->Player.get() : nullptr;
}

} // namespace

// Placing goes through the Align on the animator's own object, so a player without one stays where
// it is.
void Manager::PlayerPostionYouWantToSet(Transform* T) {
    Animator* p = player();
    Align* align = p ? p->gameObject().getComponent<Align>() : nullptr;
    if (!align) {
        Log::error("Manager: the player has no Align to be placed with");
        return;
    }
    align->AlignTransform(T);
}

void Manager::AnimationsWantToPlay(std::string T) {
    if (Animator* p = player())
        p->crossFadeInFixedTime(T, 0.1f);
}

void Manager::ChangeScene(std::string Str) {
    if (UIManager* ui = UIManager::Instance())
        ui->LoadScene(std::move(Str));
}

void Manager::PlayBgClip(int no) {
    if (MusicManager* music = MusicManager::instance())
        music->PlayBgClip(no);
}

// Visibility and control change together: false hides the mesh and takes control away, true
// restores both. A missing mesh does not stop the control from being switched.
void Manager::PlayerMesh(bool b) {
    GameManager* gm = GameManager::Instance();
    if (!gm)
        return;
    if (GameObject* mesh = gm->PlayerMesh.get())
        mesh->setActive(b);
    if (IPlayerControl* control = gm->playerControl())
        control->setCanControl(b);
}

void Manager::Focus(bool B) {
    if (UIManager* ui = UIManager::Instance())
        ui->Focus(B);
}

void Manager::TimeScale(int i) {
    Time::setTimeScale(static_cast<float>(i));
}

// Puts the current player in the group's first place, for a group that was set up without knowing
// which player would be active.
void Manager::ChangeTargetGroup(TargetGroup* group) {
    Animator* p = player();
    if (group && p)
        group->setFirstTarget(&p->transform());
}

// The three effects are independent, so a scene without the interface or camera manager still gets
// the others. Nothing in this class lowers the layer weight or hides the blood image again.
void Manager::SetPlayerInjured() {
    if (Animator* p = player())
        p->setLayerWeight(kInjuredLayer, 1.0f);
    if (UIManager* ui = UIManager::Instance())
        if (GameObject* blood = ui->BloodImage.get())
            blood->setActive(true);
    if (CameraManager* rig = CameraManager::Instance())
        rig->CameraResetBack();
}

KARVOSSA_REFLECT(Manager) {
    reflect::Class<Manager>("Manager")
        .base<Behaviour>()
        .op("PlayerPostionYouWantToSet", &Manager::PlayerPostionYouWantToSet)
        .op("AnimationsWantToPlay", &Manager::AnimationsWantToPlay)
        .op("ChangeScene", &Manager::ChangeScene)
        .op("PlayBgClip", &Manager::PlayBgClip)
        .op("PlayerMesh", &Manager::PlayerMesh)
        .op("Focus", &Manager::Focus)
        .op("TimeScale", &Manager::TimeScale)
        .op("ChangeTargetGroup", &Manager::ChangeTargetGroup)
        .op("SetPlayerInjured", &Manager::SetPlayerInjured);
}

} // namespace game
