/*
 * Reacts to the enter, update and exit events of animation states by writing a named animator bool
 * or pushing a rigidbody. The window-based callbacks share one test, inside, on the state's
 * normalised time. The bool writers keep nothing between events, whereas the force callback looks
 * its body up on entry and uses it in the updates that follow.
 */
#include "game/player/state_callbacks.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

namespace {

// Both ends are excluded: with the range 0 to 1, time 0 fails, 0.5 passes and 1 fails. Time keeps
// counting over loops, so 1.5, halfway through a second loop, fails too.
bool inside(const MinMax& range, float t) {
    return range.min < t && t < range.max;
}

} // namespace

void m_AnimatorExitBool::onStateExit(Animator& animator, const AnimatorStateInfo&, int) {
    animator.setBool(BoolString, false);
}

void m_AnimatorSetBool::onStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
    animator.setBool(BoolString, BoolEnterValue);
}

void m_AnimatorSetBool::onStateUpdate(Animator& animator, const AnimatorStateInfo&, int) {
    animator.setBool(BoolString, BoolUpdate);
}

void m_AnimatorSetBool::onStateExit(Animator& animator, const AnimatorStateInfo&, int) {
    animator.setBool(BoolString, BoolExitValue);
}

void m_AnimatorBool_Range::onStateUpdate(Animator& animator, const AnimatorStateInfo& state, int) {
    animator.setBool(BoolName, inside(Range, state.normalizedTime));
}

// Leaving the state in the middle of the window brings no further update to clear the bool, so it
// is cleared here.
void m_AnimatorBool_Range::onStateExit(Animator& animator, const AnimatorStateInfo&, int) {
    animator.setBool(BoolName, false);
}

void m_Animator_Force::onStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
    // Looked up again on each entry; an animator without a Rigidbody on its own object leaves this
    // null and the updates then do nothing.
    body_ = animator.gameObject().getComponent<Rigidbody>();
}

void m_Animator_Force::onStateUpdate(Animator&, const AnimatorStateInfo& state, int) {
    Rigidbody* body = body_.get();
    // Direction is given in the body's own axes, so it is rotated into world space before the
    // push, which is repeated on each update inside the window.
    if (body && inside(Range, state.normalizedTime))
        body->addForce(body->rotation() * Direction, m_ForceMode);
}

KARVOSSA_REFLECT(StateCallbacks) {
    // Two of the classes below have a MinMax field, so that type is registered ahead of them.
    registerMinMax();
    reflect::Class<m_AnimatorExitBool>("m_AnimatorExitBool")
        .base<StateMachineBehaviour>()
        .field("BoolString", &m_AnimatorExitBool::BoolString);
    reflect::Class<m_AnimatorSetBool>("m_AnimatorSetBool")
        .base<StateMachineBehaviour>()
        .field("BoolString", &m_AnimatorSetBool::BoolString)
        .field("BoolEnterValue", &m_AnimatorSetBool::BoolEnterValue)
        .field("BoolUpdate", &m_AnimatorSetBool::BoolUpdate)
        .field("BoolExitValue", &m_AnimatorSetBool::BoolExitValue);
    reflect::Class<m_AnimatorBool_Range>("m_AnimatorBool_Range")
        .base<StateMachineBehaviour>()
        .field("BoolName", &m_AnimatorBool_Range::BoolName)
        .field("Range", &m_AnimatorBool_Range::Range);
    reflect::Class<m_Animator_Force>("m_Animator_Force")
        .base<StateMachineBehaviour>()
        .field("Range", &m_Animator_Force::Range)
        .field("m_ForceMode", &m_Animator_Force::m_ForceMode)
        .field("Direction", &m_Animator_Force::Direction);
}

} // namespace game
