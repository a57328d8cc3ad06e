// The cut-scene side of a character that takes part in cut-scenes (the player included): while
// a cut-scene plays, the character's own animation set-up is put aside (its controller and
// foot grounding), the model the cut-scene animates is detached from the character, and the
// character's root follows the model after animation; afterwards the model is the
// character's child again, in place, and the set-up is back.
//
// The player's model is the player's own animator (the motor's character): there is nothing to
// detach, and its graph stays, since the cut-scene's "Player" track poses it through that graph
// (the track pauses the animator while it plays).
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <memory>

namespace engine {
class Animator;
class AnimatorController;
class GrounderIK;
} // namespace engine

namespace game {

class TimelineManager;

class TimelineHandler : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> m_Character; // the model the cut-scene animates
    engine::Ref<engine::Animator> m_Animator;  // on the handler's own object, if any
    engine::Ref<engine::GrounderIK> m_Grounder;
    engine::Ref<TimelineManager> m_TimelineManager;
    bool isInit = false;

    // The handler's own animation controller, saved at init.
    std::shared_ptr<engine::AnimatorController> savedController() const { return saved_; }
    // Handed to a cut-scene (between IsTimeLine(true) and IsTimeLine(false)).
    bool inTimeline() const { return inTimeline_; }

    void lateUpdate() override;

    void Init();
    void IsTimeLine(bool timeline);

private:
    // The model is the handler's own object (the player): nothing to move between parents.
    bool modelIsSelf() const;

    std::shared_ptr<engine::AnimatorController> saved_;
    bool inTimeline_ = false;
};

} // namespace game
