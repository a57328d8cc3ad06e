// The level's activity list: the ActivityManager switches on the activity named by the stored
// "Activity" and reports the current one as complete or failed. Its small record, the
// ActivityData entry (level index and activity), lives here beside it.
#pragma once

#include "engine/core/component.h"
#include "game/framework/activity.h"

#include <vector>

namespace game {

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
