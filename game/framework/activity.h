// Missions of a level: an Activity places the player, sets the traffic, reports itself and
// fires its start event after a delay; completion and failure freeze time behind the HUD's
// panels. The ActivityManager switches on the activity named by the stored "Activity".
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/transform.h"

#include <string>
#include <vector>

namespace game {

class UIManager;

enum class AICreator { None = 0, Human = 1, Vehicle = 2, Both = 3 };

class Activity : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> PlayerInitPosition;
    AICreator aiCreator = AICreator::None;
    int Cash = 100;
    float OnInitDelayTimer = 0.0f;
    engine::Event OnInit;
    engine::Event OnComplete;
    engine::Event OnFailed;
    engine::Ref<UIManager> UI;

    void awake() override;
    void onEnable() override;

    void Init();
    void OnActivityInit();
    void ActivityComplete(float delay);
    void ActivityComplete();
    void ActivityFailed();
    void AiCreator(AICreator create);

    // Set by the manager while it switches the activity on, so that an activity authored as
    // switched off is not switched off again by its first awake.
    bool switchingOn_ = false;

private:
    engine::Routine delayedInit();
    engine::Routine delayedComplete(float delay);
};

struct ActivityData {
    int LevelIndex = 0;
    engine::Ref<Activity> m_Activity;
};

class ActivityManager : public engine::Behaviour {
public:
    // Plain lookup: no scene search.
    static ActivityManager* Instance();

    std::vector<ActivityData> Activity;
    engine::Ref<game::Activity> currentActivity;

    void awake() override;
    void onDestroy() override;

    void Init();
    void NextActivity();
    void CurrentActivityComplete();
    void CurrentActivityFailed();
    void NexActivityUnlock();

private:
    static engine::Ref<ActivityManager> s_instance;
};

} // namespace game
