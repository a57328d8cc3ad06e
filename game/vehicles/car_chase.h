// CarChase: the controller of a chase activity. StartGame swaps the player on foot for the
// chase car (`Player`, with its CarHealth): the car and the cars already chasing are taken out
// of their holders and switched on, the HUD shows only its car controls (Controls[2]) with the
// heat gauge and the chase's own HUD, and the chase camera, the turret gun and the blood
// overlay (the HUD's, unless the chase names its own) come on; the controls are a car's (the
// mounted gun on the fire input) until the chase completes or its scene goes.
//
// At most two enemy cars chase at once: CheckIfSpawnOrNot lets an offered car join only while
// fewer than two are after the player. Each destroyed car (its OnDied calls OnDestroyCheck)
// counts; a kill that is the third or later and leaves no counted car completes the chase 3 s
// later. The chase fails when the player's car is destroyed (CarHealth) or when CheckTask, at
// the chase's end point, finds a car still chasing; with none it completes at once.
//
// A chase is judged once: after it has completed or failed, later judgements (a delayed
// completion, a second trigger at the end point) change nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

#include <vector>

namespace engine {
class GameObject;
}

namespace game {

class CarChase : public engine::Behaviour {
public:
    static constexpr std::size_t kMaxChasing = 2;

    engine::Ref<engine::GameObject> Player;
    std::vector<engine::Ref<engine::GameObject>> TotalFollowCars;
    std::vector<engine::Ref<engine::GameObject>> CurrentlyFollowCars;
    engine::Ref<engine::GameObject> CarCamera;
    engine::Ref<engine::GameObject> GunMachine;
    int totalDestroyCars = 0;
    engine::Ref<engine::GameObject> CarLevelUI;
    engine::Ref<engine::GameObject> BloodImg;
    engine::Event OnStart;
    engine::Event OnTaskEnd;

    void StartGame();
    void OnDestroyCheck(engine::GameObject* Obj);
    void CheckIfSpawnOrNot(engine::GameObject* Obj);
    void CheckTask();
    void TurnOffAllAI();
    void CompleteLevel();
    void FailedLevel();

    void onDestroy() override;

    bool isJudged() const { return judged_; }
    int chasingCount() const { return static_cast<int>(CurrentlyFollowCars.size()); }

private:
    engine::Routine completeLater();
    void prune();
    bool judged_ = false;
    bool completionScheduled_ = false;
    bool inCarControls_ = false;
};

} // namespace game
