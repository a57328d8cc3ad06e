/*
 * Runs one mission from the moment its object is switched on until it ends. Enabling leads to
 * Init, which places the player, sets what the traffic spawner may create and starts the routine
 * behind the start event. Completion and failure both show a HUD panel, set the time scale to zero
 * and raise their own event.
 */
#include "game/framework/activity.h"

#include "engine/core/time.h"
#include "engine/reflect/reflect.h"
#include "engine/traffic/traffic_spawner.h"
#include "game/framework/game_manager.h"
#include "game/framework/ui_manager.h"

namespace game {

using namespace engine;

void Activity::awake() {
    // No activity runs until the manager switches one on.
    if (!switchingOn_)
        gameObject().setActive(false);
}

void Activity::onEnable() { Init(); }

void Activity::Init() {
    // Completion and failure reach the HUD through this reference and skip their panel when it is
    // null.
    UI = UIManager::Instance();
    GameManager* gm = GameManager::Instance();
    if (PlayerInitPosition && gm)
        gm->SetPlayerPosition(PlayerInitPosition.get());
    // The traffic is set before the routine starts, so listeners of OnInit find the spawner
    // already configured, even with a delay of zero.
    AiCreator(aiCreator);
    if (gm)
        gm->GoogleAnalytic(gameObject().name + " Activity Start");
    startRoutine(delayedInit());
}

Routine Activity::delayedInit() {
    co_await waitSeconds(OnInitDelayTimer);
    OnInit.invoke();
}

// Runs the same delayed start as Init, so each call raises OnInit once more.
void Activity::OnActivityInit() { startRoutine(delayedInit()); }

Routine Activity::delayedComplete(float delay) {
    co_await waitSeconds(delay);
    ActivityComplete();
}

// The time scale is changed only by the overload without arguments, so this call lets play go on
// until the delay has passed.
void Activity::ActivityComplete(float delay) { startRoutine(delayedComplete(delay)); }

void Activity::ActivityComplete() {
    // Time stays stopped after this returns, until something sets the scale back as the scene
    // loader's loadRoutine does.
    Time::setTimeScale(0.0f);
    if (UIManager* ui = UI.get())
        ui->MissionComplete(Cash);
    if (GameManager* gm = GameManager::Instance())
        gm->GoogleAnalytic(gameObject().name + " Activity Completed");
    OnComplete.invoke();
}

// Sends no analytics itself; the manager's CurrentActivityFailed adds the report.
void Activity::ActivityFailed() {
    if (UIManager* ui = UI.get())
        ui->MissionFailed();
    Time::setTimeScale(0.0f);
    OnFailed.invoke();
}

void Activity::AiCreator(AICreator create) {
    GameManager* gm = GameManager::Instance();
    TrafficSpawner* spawner = gm ? gm->AICreator.get() : nullptr;
    if (!spawner)
        return;
    // Each case sets both switches, so nothing is left over from the previous choice: going from
    // Both to Human turns the vehicles off.
    switch (create) {
    case AICreator::None:
        spawner->setSpawnPedestrians(false);
        spawner->setSpawnVehicles(false);
        break;
    case AICreator::Human:
        spawner->setSpawnPedestrians(true);
        spawner->setSpawnVehicles(false);
        break;
    case AICreator::Vehicle:
        spawner->setSpawnPedestrians(false);
        spawner->setSpawnVehicles(true);
        break;
    case AICreator::Both:
        spawner->setSpawnPedestrians(true);
        spawner->setSpawnVehicles(true);
        break;
    }
}

KARVOSSA_REFLECT(Activity) {
    // These numbers repeat the enum's values in the header and must change together with them.
    reflect::Enum<AICreator>("AICreator", {{"None", 0}, {"Human", 1}, {"Vehicle", 2}, {"Both", 3}});
    reflect::Class<Activity>("Activity")
        .base<Behaviour>()
        .field("PlayerInitPosition", &Activity::PlayerInitPosition)
        .field("aiCreator", &Activity::aiCreator)
        .field("Cash", &Activity::Cash)
        .field("OnInitDelayTimer", &Activity::OnInitDelayTimer)
        .field("OnInit", &Activity::OnInit)
        .field("OnComplete", &Activity::OnComplete)
        .field("OnFailed", &Activity::OnFailed)
        .field("UI", &Activity::UI)
        .op("Init", &Activity::Init)
        .op("OnActivityInit", &Activity::OnActivityInit)
        .op("ActivityComplete", static_cast<void (Activity::*)(float)>(&Activity::ActivityComplete))
        .op("ActivityComplete", static_cast<void (Activity::*)()>(&Activity::ActivityComplete))
        .op("ActivityFailed", &Activity::ActivityFailed)
        .op("AiCreator", &Activity::AiCreator);
}

} // namespace game
