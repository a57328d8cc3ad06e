// A mission of a level: an Activity places the player, sets the traffic, reports itself and
// fires its start event after a delay; completion and failure freeze time behind the HUD's
// panels. The ActivityManager (activity_manager.h) switches one on.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/transform.h"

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

} // namespace game
