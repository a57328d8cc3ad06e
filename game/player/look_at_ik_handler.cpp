/*
 * Measures on each tick how far the camera lies off this object's forward axis and moves the
 * weight of the object's LookAtIK towards 1 or 0 accordingly. start resolves the references, while
 * enabling and disabling add and remove TickUpdate in the game manager's callback list. The fade
 * lives in w, which carries over between ticks, so a camera crossing the threshold midway turns
 * the fade round from its current value.
 */
#include "game/player/look_at_ik_handler.h"

#include "engine/anim/animator.h"
#include "engine/camera/camera.h"
#include "engine/core/callback_list.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ik/look_at_ik.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/reflect.h"
#include "game/framework/game_manager.h"
#include "game/player/player_links.h"

namespace game {

using namespace engine;

void LookAtIKHandler::start() {
    LIK = gameObject().getComponent<LookAtIK>();
    if (Animator* player = gameManagerPlayer())
        m_RigidBody = player->gameObject().getComponent<Rigidbody>();
    if (!m_RigidBody)
        m_RigidBody = gameObject().getComponentInParent<Rigidbody>();
    if (!camera)
        camera = rigCamera();
    if (!LIK)
        Log::warning("LookAtIKHandler on '" + gameObject().path() + "': no LookAtIK on the object");
    if (!camera)
        Log::warning("LookAtIKHandler on '" + gameObject().path() + "': no camera to compare against");
}

void LookAtIKHandler::onEnable() {
    AddUpdate();
}
void LookAtIKHandler::onDisable() {
    RemoveUpdate();
}

void LookAtIKHandler::AddUpdate() {
    GameManager* gm = GameManager::Instance();
    const auto entry = CallbackList::entry(this, &LookAtIKHandler::TickUpdate);
    // A second entry would tick twice per frame and double the fade speed.
    if (gm && !gm->m_TickUpdate.contains(entry))
        gm->m_TickUpdate = gm->m_TickUpdate + entry;
}

void LookAtIKHandler::RemoveUpdate() {
    if (GameManager* gm = GameManager::Instance())
        gm->m_TickUpdate = gm->m_TickUpdate - CallbackList::entry(this, &LookAtIKHandler::TickUpdate);
}

void LookAtIKHandler::TickUpdate() {
    const Camera* cam = camera.get();
    // Without a camera both w and the IK weight stay as they are.
    if (!cam)
        return;
    const Transform& t = transform();
    const Vec3 toCamera = cam->transform().position() - t.position();
    // Normalising a zero vector would give NaN, so a camera at the object's own position yields
    // zero, which counts below as angle 0, in front.
    const Vec3 d = glm::length(toCamera) < 1e-5f ? vec3::zero : glm::normalize(toCamera);
    const Vec3 forward = t.forward();
    const float a = (d == vec3::zero || forward == vec3::zero) ? 0.0f : angle(forward, d);
    // Half the cone lies on each side of forward: with viewAngle 150 the threshold is 75 degrees,
    // so 80 fades in and 60 fades out.
    look = a >= viewAngle / 2.0f;
    // At 2 per second a full fade takes half a second.
    w = moveTowards(w, look ? 1.0f : 0.0f, 2.0f * Time::deltaTime());
    if (LookAtIK* ik = LIK.get())
        ik->weight = w;
}

KARVOSSA_REFLECT(LookAtIKHandler) {
    reflect::Class<LookAtIKHandler>("LookAtIKHandler")
        .base<Behaviour>()
        .field("camera", &LookAtIKHandler::camera)
        .field("viewAngle", &LookAtIKHandler::viewAngle)
        .field("LIK", &LookAtIKHandler::LIK)
        .field("m_RigidBody", &LookAtIKHandler::m_RigidBody)
        .field("look", &LookAtIKHandler::look)
        .field("w", &LookAtIKHandler::w)
        .op("AddUpdate", &LookAtIKHandler::AddUpdate)
        .op("RemoveUpdate", &LookAtIKHandler::RemoveUpdate)
        .op("TickUpdate", &LookAtIKHandler::TickUpdate);
}

} // namespace game
