#include "game/vehicles/car_chase.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "game/framework/activity_manager.h"
#include "game/framework/game_manager.h"
#include "game/framework/ui_manager.h"

#include <algorithm>

namespace game {

using namespace engine;

namespace {

constexpr std::size_t kCarControls = 2; // the HUD's car-controls group among its Controls

GameObject* playerOnFoot() {
    GameManager* gm = GameManager::Instance();
    Animator* anim = gm ? gm->Player.get() : nullptr;
    return anim ? &anim->gameObject() : nullptr;
}

GameObject* carControls(const char* what) {
    UIManager* ui = UIManager::Instance();
    if (!ui || ui->Controls.size() <= kCarControls || !ui->Controls[kCarControls]) {
        Log::error(std::string("CarChase.") + what + ": the HUD has no car controls (Controls[2])");
        return nullptr;
    }
    return ui->Controls[kCarControls].get();
}

void removeCar(std::vector<Ref<GameObject>>& list, const GameObject* car) {
    std::erase_if(list, [&](const Ref<GameObject>& r) { return r.get() == car || !r; });
}

} // namespace

void CarChase::prune() {
    // A car removed some other way (a scene change) no longer chases or counts.
    removeCar(CurrentlyFollowCars, nullptr);
    removeCar(TotalFollowCars, nullptr);
}

void CarChase::StartGame() {
    if (GameObject* car = Player.get()) {
        car->transform().setParent(nullptr, true);
        car->setActive(true);
    } else {
        Log::error("CarChase.StartGame on " + gameObject().path() + ": no chase car (Player)");
    }
    for (Ref<GameObject>& r : CurrentlyFollowCars)
        if (GameObject* car = r.get()) {
            car->transform().setParent(nullptr, true);
            car->setActive(true);
        }
    UIManager* ui = UIManager::Instance();
    if (ui)
        for (Ref<GameObject>& c : ui->Controls)
            if (c)
                c->setActive(false);
    if (GameObject* onFoot = playerOnFoot())
        onFoot->setActive(false);
    if (GameObject* controls = carControls("StartGame")) {
        controls->setActive(true);
        if (ui && ui->CoolDownSlider)
            ui->CoolDownSlider->gameObject().setActive(true);
        // The chase's HUD keeps its own anchors and offsets in the group: it is laid out anew
        // for the HUD's canvas rather than held where it stood on the level's.
        if (GameObject* hud = CarLevelUI.get())
            hud->transform().setParent(&controls->transform(), false);
    }
    // The blood overlay is the HUD's unless the chase has one of its own.
    if (!BloodImg && ui)
        BloodImg = ui->BloodImage;
    for (GameObject* g : {CarCamera.get(), GunMachine.get(), BloodImg.get()})
        if (g)
            g->setActive(true);
    // The player's controls are a car's now: drive, and the mounted gun on the fire input.
    Input::system().setBaseContext("InCar");
    inCarControls_ = true;
    OnStart.invoke();
}

void CarChase::onDestroy() {
    // A chase left without its end (a restart, the menu) gives the player his controls on foot.
    if (inCarControls_)
        if (auto* input = gameObject().engine().findSubsystem<InputSystem>())
            input->setBaseContext("OnFoot");
}

void CarChase::OnDestroyCheck(GameObject* Obj) {
    removeCar(CurrentlyFollowCars, Obj);
    removeCar(TotalFollowCars, Obj);
    ++totalDestroyCars;
    if (totalDestroyCars > 2 && TotalFollowCars.empty() && !completionScheduled_) {
        completionScheduled_ = true;
        startRoutine(completeLater());
    }
}

Routine CarChase::completeLater() {
    co_await waitSeconds(3.0f);
    CompleteLevel();
}

void CarChase::CheckIfSpawnOrNot(GameObject* Obj) {
    prune();
    if (!Obj || CurrentlyFollowCars.size() >= kMaxChasing)
        return;
    // The same car offered twice (two triggers on its way) still takes one place.
    if (std::any_of(CurrentlyFollowCars.begin(), CurrentlyFollowCars.end(),
                    [&](const Ref<GameObject>& r) { return r.get() == Obj; }))
        return;
    Obj->setActive(true);
    CurrentlyFollowCars.emplace_back(Obj);
}

void CarChase::CheckTask() {
    prune();
    if (!CurrentlyFollowCars.empty())
        FailedLevel();
    else
        CompleteLevel();
}

void CarChase::TurnOffAllAI() {
    for (Ref<GameObject>& r : TotalFollowCars)
        if (GameObject* car = r.get())
            car->setActive(false);
}

void CarChase::FailedLevel() {
    if (judged_)
        return;
    judged_ = true;
    if (ActivityManager* activities = ActivityManager::Instance())
        activities->CurrentActivityFailed();
}

void CarChase::CompleteLevel() {
    if (judged_)
        return;
    judged_ = true;
    OnTaskEnd.invoke();
    if (GameObject* controls = carControls("CompleteLevel"))
        controls->setActive(false);
    if (GameObject* onFoot = playerOnFoot())
        onFoot->setActive(true);
    Input::system().setBaseContext("OnFoot");
    inCarControls_ = false;
}

KARVOSSA_REFLECT(CarChase) {
    reflect::Class<CarChase>("CarChase")
        .base<Behaviour>()
        .field("Player", &CarChase::Player)
        .field("TotalFollowCars", &CarChase::TotalFollowCars)
        .field("CurrentlyFollowCars", &CarChase::CurrentlyFollowCars)
        .field("CarCamera", &CarChase::CarCamera)
        .field("GunMachine", &CarChase::GunMachine)
        .field("totalDestroyCars", &CarChase::totalDestroyCars)
        .field("CarLevelUI", &CarChase::CarLevelUI)
        .field("BloodImg", &CarChase::BloodImg)
        .field("OnStart", &CarChase::OnStart)
        .field("OnTaskEnd", &CarChase::OnTaskEnd)
        .property("isJudged", &CarChase::isJudged)
        .op("StartGame", &CarChase::StartGame)
        .op("OnDestroyCheck", &CarChase::OnDestroyCheck)
        .op("CheckIfSpawnOrNot", &CarChase::CheckIfSpawnOrNot)
        .op("CheckTask", &CarChase::CheckTask)
        .op("TurnOffAllAI", &CarChase::TurnOffAllAI)
        .op("CompleteLevel", &CarChase::CompleteLevel)
        .op("FailedLevel", &CarChase::FailedLevel);
}

} // namespace game
