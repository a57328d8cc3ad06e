/*
 * Finds the player's control component and runs three callback lists that other behaviours join:
 * one at initialisation, one each frame and one each physics step. start resets the time scale and
 * then calls InitAllBehavior, so a callback has to be in the init list before that to be part of
 * the first run; Fading adds its own in awake for this reason. The other methods act on the player
 * through Player and Controller, or pass authored calls on to global services.
 */
#include "game/framework/game_manager.h"

#include "engine/anim/animator.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "engine/traffic/traffic_spawner.h"
#include "game/framework/instance.h"
#include "game/framework/player_control.h"
#include "game/framework/qv_methods.h"
#include "game/services/ads.h"
#include "game/services/analytics.h"

namespace game {

using namespace engine;

Ref<GameManager> GameManager::s_instance;

GameManager* GameManager::Instance() {
    return registeredOrFound(s_instance);
}

void GameManager::awake() {
    if (!s_instance)
        s_instance = this;
}

void GameManager::onDestroy() {
    if (s_instance.get() == this)
        s_instance = nullptr;
}

void GameManager::start() {
    Application::setSleepTimeout(-1);
    // The time scale is global, so a value left over from earlier play would otherwise carry on
    // into this scene.
    Time::setTimeScale(1.0f);
    InitAllBehavior();
}

void GameManager::InitAllBehavior() {
    Application::setTargetFrameRate(60);
    // The lookup is by interface, but the Ref holds a Component, hence the cast; playerControl
    // casts back. Without a Player, Controller keeps the value it already had.
    if (Animator* p = Player.get())
        Controller = dynamic_cast<Component*>(p->gameObject().getComponent<IPlayerControl>());
    // Not fatal: the init callbacks below still run, and SetControlls then does nothing.
    if (!Controller)
        Log::error(
            "GameManager: the Player has no ControllerInputManager; player control cannot be switched");
    if (!m_InitAllBehavior.empty())
        m_InitAllBehavior.invoke();
}

void GameManager::update() {
    if (!m_TickUpdate.empty())
        m_TickUpdate.invoke();
}

void GameManager::fixedUpdate() {
    if (!m_FixedTickUpdate.empty())
        m_FixedTickUpdate.invoke();
}

void GameManager::SetControlls(bool value) {
    if (IPlayerControl* c = playerControl())
        c->setCanControl(value);
}

IPlayerControl* GameManager::playerControl() const {
    return dynamic_cast<IPlayerControl*>(Controller.get());
}

// The Ref is read anew on each call, so a destroyed player gives null and callers must check for
// it.
Transform* GameManager::playerTransform() const {
    Animator* p = Player.get();
    return p ? &p->transform() : nullptr;
}

void GameManager::SetPlayerPosition(Transform* t) {
    Qv::QvMethods::Align(playerTransform(), t);
}

void GameManager::TimeScale(float time) {
    Time::setTimeScale(time);
}

void GameManager::Ads() {
    game::Ads::instance().showInterstitial();
}

void GameManager::GoogleAnalytic(std::string str) {
    Analytics::instance().screenView(str);
    Log::info(str);
}

KARVOSSA_REFLECT(GameManager) {
    reflect::Class<GameManager>("GameManager")
        .base<Behaviour>()
        .field("Player", &GameManager::Player)
        .field("PlayerMesh", &GameManager::PlayerMesh)
        .field("shooting", &GameManager::shooting)
        .field("Controller", &GameManager::Controller)
        .field("AICreator", &GameManager::AICreator)
        .field("CanDrive", &GameManager::CanDrive)
        .op("InitAllBehavior", &GameManager::InitAllBehavior)
        .op("SetControlls", &GameManager::SetControlls)
        .op("SetPlayerPosition", &GameManager::SetPlayerPosition)
        .op("TimeScale", &GameManager::TimeScale)
        .op("Ads", &GameManager::Ads)
        .op("GoogleAnalytic", &GameManager::GoogleAnalytic);
}

} // namespace game
