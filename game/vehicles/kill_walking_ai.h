// KillWalkingAI: the health of a wandering pedestrian. Any hit kills it, whatever it carries:
// "Death" plays, its wandering controller and navigation agent are removed, and 4 s later its
// root (as the traffic kit's clean-up records it; the pedestrian itself when nothing is
// recorded) is removed, which is when the kit's live-pedestrian count falls by one. A dead
// pedestrian ignores further hits, so it plays "Death" and is removed once.
//
// The character health's own start-up (health bar, camera rig, parts) does not run for
// pedestrians.
#pragma once

#include "game/combat/character_health.h"

namespace engine {
class Animator;
class Behaviour;
class Component;
class NavMeshAgent;
} // namespace engine

namespace game {

class KillWalkingAI : public CharacterHealth {
public:
    engine::Ref<engine::Animator> Anim;
    engine::Ref<engine::Behaviour> Controller; // the pedestrian's AICharacterControl
    engine::Ref<engine::NavMeshAgent> Agent;
    engine::Ref<engine::Component> DestroyScriptOnAI;
    bool isDead = false;
    // Whether this is counted among the kit's live pedestrians. The count falls with the kit's
    // clean-up when the root goes; the flag is kept for the scenes that author it.
    bool human = false;

    void awake() override;
    void start() override {}
    void Damage(HitData& Data) override;
    engine::Routine Kill();
};

} // namespace game
