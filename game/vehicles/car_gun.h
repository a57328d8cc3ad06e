// CarGun: the aim of the chase car's turret. Each frame it looks for the nearest target within
// `viewRadius` on the `DetectLayer` layers (measured to the middle of its shape) whose direction
// lies strictly inside half of `ViewAngle` of its own forward axis, turns the barrel
// (`GunInner`) fully and the base (`Gun`) about the vertical only towards it over 0.2 s, and
// moves the HUD crosshair onto it over 0.8 s. The aim is asked anew every frame, so each frame
// eases on from where the last had got to, as a tween of that length restarted every frame
// would: the turret follows a moving target smoothly.
//
// With nothing in range the crosshair hides and the turret turns back to straight ahead; with
// shapes in range but none inside the cone, aim and crosshair stay as they were. Equal
// distances keep the first shape the overlap query gives. The car the turret is mounted on is
// never its own target.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {
class Camera;
class Transform;
} // namespace engine

namespace game {

class CarGun : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> Gun;      // turns about the vertical only
    engine::Ref<engine::Transform> GunInner; // turns fully towards the target
    float ViewAngle = 90.0f;                 // the cone's full opening, degrees
    float viewRadius = 90.0f;
    int DetectLayer = 0;
    engine::Ref<engine::Transform> ImageCrossHair;
    engine::Ref<engine::Camera> Cam;

    void awake() override;
    void update() override;

    void GetClosetTransform();
    // `target` is a direction, not a point.
    void lookAtTarget(engine::Vec3 target);
    void setCrossHair(engine::Transform* T);
    void setCrossHairOff();

    // The object aimed at in the last search that found one in the cone (null after a search
    // that found nothing in range).
    engine::Transform* currentTarget() const { return target_.get(); }

private:
    engine::Camera* camera();
    void ease(float dt);
    engine::Quat innerGoal_{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Quat baseGoal_{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Vec3 crossGoal_{0.0f};
    bool aiming_ = false;
    bool crossMoving_ = false;
    engine::Ref<engine::Transform> target_;
};

} // namespace game
