/*
 * Applies one on/off switch to a character's hand effectors, its finger posers and the object's
 * position lerp. SetIk does all of the work: enabling and disabling call it unless Manual is set,
 * and Reset calls it before restoring the pose that awake stored. References that were not
 * authored are looked up inside SetIk and kept for later calls.
 */
#include "game/player/state_ik.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ik/full_body_ik.h"
#include "engine/ik/hand_poser.h"
#include "engine/reflect/reflect.h"
#include "game/player/player_links.h"
#include "game/player/transform_position_lerp.h"

namespace game {

using namespace engine;

namespace {

// The target is assigned whatever the weight, so switching off leaves it in place and only lowers
// the weight. A channel whose flag is false keeps the weight it had.
void setEffector(IKEffector& effector, Transform* target, float weight, bool position, bool rotation) {
    effector.target = target;
    if (position)
        effector.positionWeight = weight;
    if (rotation)
        effector.rotationWeight = weight;
}

// Switching off also drops the pose root, so a poser that is enabled again by other means does not
// start from this object's pose.
void setPoser(HandPoser* poser, Transform* poseRoot, bool status) {
    if (!poser)
        return;
    poser->poseRoot = status ? poseRoot : nullptr;
    poser->setEnabled(status);
}

} // namespace

void StateIK::awake() {
    // Local values, so Reset puts the object back relative to whatever parent it has at that time.
    DefaultPos = transform().localPosition();
    DefaultRot = transform().localRotation();
}

void StateIK::onEnable() {
    if (!Manual)
        SetIk(true);
}

void StateIK::onDisable() {
    if (!Manual)
        SetIk(false);
}

void StateIK::SetIk(bool status) {
    // Both lookups repeat on each call until they succeed, so a player that appears later is still
    // found.
    if (!m_lerp)
        m_lerp = gameObject().getComponent<TransformPositionLerp>();
    // An authored Body is kept even when IsPlayer is set.
    if (IsPlayer && !Body)
        if (Animator* player = gameManagerPlayer())
            Body = player->gameObject().getComponentInChildren<FullBodyIK>();
    const float weight = status ? 1.0f : 0.0f;
    if (TransformPositionLerp* lerp = m_lerp.get())
        lerp->StartLerp(status);
    FullBodyIK* body = Body.get();
    // Only the hand effectors need the full-body IK; the lerp and the posers are switched even
    // when it is absent.
    if (!body && (LeftHand || RightHand))
        Log::warning("StateIK on '" + gameObject().path() + "': no full-body IK (Body) for the hand targets");
    if (body && LeftHand)
        setEffector(body->leftHand, LeftHand.get(), weight, EffectPostion, EffectRotation);
    if (body && RightHand)
        setEffector(body->rightHand, RightHand.get(), weight, EffectPostion, EffectRotation);
    setPoser(RightHandPoser.get(), RightHandPoseTransfrom.get(), status);
    setPoser(LeftHandPoser.get(), LeftHandPoseTransForm.get(), status);
}

void StateIK::Reset() {
    // The switch comes first because it starts the lerp's way back; the home pose is then written
    // directly, without waiting for it.
    SetIk(false);
    transform().setLocalPositionAndRotation(DefaultPos, DefaultRot);
}

KARVOSSA_REFLECT(StateIK) {
    reflect::Class<StateIK>("StateIK")
        .base<Behaviour>()
        .field("Manual", &StateIK::Manual)
        .field("IsPlayer", &StateIK::IsPlayer)
        .field("Body", &StateIK::Body)
        .field("EffectPostion", &StateIK::EffectPostion)
        .field("EffectRotation", &StateIK::EffectRotation)
        .field("RightHand", &StateIK::RightHand)
        .field("LeftHand", &StateIK::LeftHand)
        .field("RightHandPoser", &StateIK::RightHandPoser)
        .field("LeftHandPoser", &StateIK::LeftHandPoser)
        .field("RightHandPoseTransfrom", &StateIK::RightHandPoseTransfrom)
        .field("LeftHandPoseTransForm", &StateIK::LeftHandPoseTransForm)
        .field("m_lerp", &StateIK::m_lerp)
        .field("DefaultPos", &StateIK::DefaultPos)
        .field("DefaultRot", &StateIK::DefaultRot)
        .op("SetIk", &StateIK::SetIk)
        .op("Reset", &StateIK::Reset);
}

} // namespace game
