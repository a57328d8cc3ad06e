#include "engine/ik/recoil.h"

#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"

#include <algorithm>

namespace engine {

void Recoil::fire(float magnitude) {
    if (!isFinite(magnitude))
        return;
    magnitude_ = std::max(0.0f, magnitude);
    elapsed_ = 0;
}

float Recoil::currentAngle() const {
    if (!recoiling() || duration <= 0.0f)
        return 0.0f;
    // A fast rise over the first tenth, then an ease back to rest.
    const float t = elapsed_ / duration;
    const float shape = t < 0.1f ? t / 0.1f : ((1.0f - t) / 0.9f) * ((1.0f - t) / 0.9f);
    return angle * magnitude_ * shape * clamp01(weight);
}

void Recoil::modifyPose(Animator& a, float deltaTime) {
    if (!recoiling())
        return;
    elapsed_ += std::max(0.0f, deltaTime);
    const float kick = currentAngle();
    const LimbBones bones = limbBones(a, hand);
    if (!bones || kick == 0.0f)
        return;
    // A positive turn about the right axis tilts forward down, so the kick turns the other way.
    rotateBy(*bones.lower, angleAxis(-kick, a.transform().right()), 1.0f);
}

KARVOSSA_REFLECT(Recoil) {
    reflect::Class<Recoil>("Recoil")
        .base<AnimatorPoseModifier>()
        .field("hand", &Recoil::hand)
        .field("duration", &Recoil::duration)
        .field("angle", &Recoil::angle)
        .field("weight", &Recoil::weight)
        .property("recoiling", &Recoil::recoiling)
        .op("fire", &Recoil::fire);
}

} // namespace engine
