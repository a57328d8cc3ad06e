/*
 * Pulls an object toward a character's bone on each game manager tick. Enabling and disabling the
 * component add and remove TickUpdate in the manager's m_TickUpdate list, while StartLerp sets
 * LerpPosition and restarts the speed ramp. The follow runs only while the component is in that
 * list, LerpPosition is true and an animator is set.
 */
#include "game/player/transform_position_lerp.h"

#include "engine/anim/animator.h"
#include "engine/core/callback_list.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"
#include "game/framework/game_manager.h"
#include "game/player/player_links.h"

namespace game {

using namespace engine;

void TransformPositionLerp::onEnable() {
    AddUpdate();
}
void TransformPositionLerp::onDisable() {
    RemoveUpdate();
}

void TransformPositionLerp::AddUpdate() {
    GameManager* gm = GameManager::Instance();
    const auto entry = CallbackList::entry(this, &TransformPositionLerp::TickUpdate);
    // The contains check keeps a repeated AddUpdate from ticking the object twice per frame.
    if (gm && !gm->m_TickUpdate.contains(entry))
        gm->m_TickUpdate = gm->m_TickUpdate + entry;
}

void TransformPositionLerp::RemoveUpdate() {
    if (GameManager* gm = GameManager::Instance())
        gm->m_TickUpdate = gm->m_TickUpdate - CallbackList::entry(this, &TransformPositionLerp::TickUpdate);
}

void TransformPositionLerp::StartLerp(bool value) {
    // An animator that is already set wins; the player's is fetched only when there is none.
    if (IsPlayer && !m_Animator)
        m_Animator = gameManagerPlayer();
    LerpPosition = value;
    if (MakeChild) {
        if (value) {
            // The old parent must be saved before setParent replaces it, because StartLerp(false)
            // puts the object back there.
            if (Transform* parent = transform().parent())
                currentParent = parent;
            if (Animator* character = m_Animator.get())
                transform().setParent(&character->transform(), true);
        } else if (Transform* parent = currentParent.get()) {
            transform().setParent(parent, true);
        }
    }
    speed = 0.0f;
    PositionLerpTimer = 0.0f;
}

void TransformPositionLerp::TickUpdate() {
    Animator* character = m_Animator.get();
    if (!character || !LerpPosition)
        return;
    const float dt = Time::deltaTime();
    PositionLerpTimer += dt;
    // Speed is 250 after a quarter of a second and holds at 1000 from one second on.
    if (PositionLerpTimer < 100.0f)
        speed = 1000.0f * clamp01(PositionLerpTimer);
    Transform& t = transform();
    const Transform* bone = character->boneTransform(BoneToFollow);
    if (!bone)
        return;
    const Vec3 target = bone->position() + t.rotation() * PositionOffset;
    // With 0.02 s ticks the share of the gap closed is 0.02 * 20 = 0.4 on the first tick, 0.8 on
    // the second and, clamped, 1 from the third.
    t.setPosition(lerp(t.position(), target, clamp01(dt * speed)));
    // Rotation is set outright rather than eased, and the target above was worked out with the
    // rotation held before this line.
    t.setRotation(character->transform().rotation() * euler(RotationOffset));
}

KARVOSSA_REFLECT(TransformPositionLerp) {
    reflect::Class<TransformPositionLerp>("TransformPositionLerp")
        .base<Behaviour>()
        .field("IsPlayer", &TransformPositionLerp::IsPlayer)
        .field("MakeChild", &TransformPositionLerp::MakeChild)
        .field("m_Animator", &TransformPositionLerp::m_Animator)
        .field("BoneToFollow", &TransformPositionLerp::BoneToFollow)
        .field("PositionOffset", &TransformPositionLerp::PositionOffset)
        .field("RotationOffset", &TransformPositionLerp::RotationOffset)
        .field("LerpPosition", &TransformPositionLerp::LerpPosition)
        .field("PositionLerpTimer", &TransformPositionLerp::PositionLerpTimer)
        .field("currentParent", &TransformPositionLerp::currentParent)
        .field("speed", &TransformPositionLerp::speed)
        .op("StartLerp", &TransformPositionLerp::StartLerp)
        .op("AddUpdate", &TransformPositionLerp::AddUpdate)
        .op("RemoveUpdate", &TransformPositionLerp::RemoveUpdate)
        .op("TickUpdate", &TransformPositionLerp::TickUpdate);
}

} // namespace game
