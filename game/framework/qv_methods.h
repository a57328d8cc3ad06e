// The Qv framework's static utility operations: placement, damping, looking, nearest object.
// They live in the framework because the game manager places the player with Align; the
// player, the camera rig and the folders above them use the rest.
#pragma once

#include "engine/core/transform.h"
#include "engine/math/math.h"

#include <vector>

namespace engine {
class Collider;
}

namespace Qv {

class QvMethods {
public:
    // target takes the position and rotation of AlighTo in one step.
    static void Align(engine::Transform* target, engine::Transform* AlighTo);
    // source + (target - source) * f, f = 1 - e^(-speed * dt) clamped to 0..1.
    static float Damp(float source, float target, float speed, float dt);
    static engine::Vec3 Damp(engine::Vec3 source, engine::Vec3 target, float speed, float dt);
    // t turns about the vertical axis only to face the horizontal direction towards target.
    static void LookAt(engine::Vec3 target, engine::Transform* t);
    static void LookAt(engine::Vec3 target, engine::Transform* t, float Smoothness);
    // The nearest element; a later one wins only if strictly nearer; none for an empty list.
    static engine::Transform* GetClosestTranfrom(const std::vector<engine::Transform*>& transforms,
                                                 const engine::Transform* from);
    static engine::Transform* GetClosestTranfrom(const std::vector<engine::Transform*>& transforms,
                                                 engine::Vec3 from);
    // The same over collision volumes; the nearest volume's transform.
    static engine::Transform* GetClosestTranfrom(const std::vector<engine::Collider*>& colliders,
                                                 const engine::Transform* from);
    template <class T> static T BoolCondition(bool Condition, T p, T n) { return Condition ? p : n; }
};

} // namespace Qv
