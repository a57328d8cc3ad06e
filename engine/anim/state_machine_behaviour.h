// State callbacks: registered classes attached to states of an animation graph. Every
// animator gets its own instance per state, made from the registered type with the field
// values the graph gives, and calls it when the state is entered, on every update while it
// plays, each time root motion has been evaluated, and when it is left.
//
// In one update of a layer: a transition that begins calls the destination's onStateEnter;
// one that completes calls the source's onStateExit (an instant switch calls the new
// state's enter, then the old state's exit); then onStateUpdate runs for the current state
// and, during a transition, the destination; onStateMove follows root motion.
#pragma once

#include "engine/core/component.h"

#include <string>
#include <string_view>

namespace engine {

class Animator;

struct AnimatorStateInfo {
    std::string name; // empty when there is no state (no graph, or no transition for "next")
    std::string tag;
    float normalizedTime = 0; // 0 at entry, 1 at the end of the first loop, then 2, 3...
    float length = 0;         // seconds of one loop at speed 1
    float speed = 1;
    bool loop = false;
    bool isName(std::string_view n) const { return name == n; }
    bool isTag(std::string_view t) const { return tag == t; }
};

// Registered with reflect::Class; the graph names a subclass by its registered name. It is
// a Component only so that the registry can make it by name: it is never attached to an
// object, so gameObject() must not be called; use the animator's.
class StateMachineBehaviour : public Component {
public:
    virtual void onStateEnter(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void onStateUpdate(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void onStateMove(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void onStateExit(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
};

} // namespace engine
