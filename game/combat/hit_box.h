// HitBox: the striking volume of a fighting character. While it is open (the attack states
// open it during their windows) it runs one overlap query per physics step, a box placed by
// BoxPosition/BoxRotation in the object's axes or a sphere around the object, and hands its
// HitData to every damage receiver it touches, except the character's own.
//
// Delivery repeats on every physics step for as long as a receiver overlaps the open box, and
// once per overlapping volume of that receiver; receivers bound the effect themselves
// (CharacterHealth ignores hits while it recovers). Results come in the physics' order (the
// order the volumes were made), so runs repeat exactly.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

#include <memory>

namespace game {

struct HitData;
class IDamageAble;

class HitBox : public engine::Behaviour {
public:
    enum class ColliderState { Closed = 0, Open = 1, Colliding = 2 };

    engine::Vec3 BoxPosition{0.0f}; // x along the object's right, y its up, z its forward
    engine::Vec3 BoxRotation{0.0f}; // Euler degrees on top of the object's rotation
    engine::Vec3 BoxSize{0.0f};     // half extents
    int mask = 0;
    bool useSphere = false;
    float Sphereradius = 0.5f;
    engine::Color inactiveColor{1.0f, 1.0f, 1.0f, 1.0f};
    engine::Color collisionOpenColor{1.0f, 1.0f, 0.0f, 1.0f};
    engine::Color collidingColor{1.0f, 0.0f, 0.0f, 1.0f};
    ColliderState _state = ColliderState::Closed;
    bool Debuging = false; // the debug drawing switch
    std::shared_ptr<HitData> hitData;
    float DefaulRadius = 0.0f;
    engine::Vec3 position{0.0f};
    engine::Quat rotation{1, 0, 0, 0};
    engine::Vec3 size{0.0f};
    // The owner's own receiver (an IDamageAble), never damaged by this box.
    engine::Ref<engine::Component> OwnHurtBox;

    void awake() override;
    void fixedUpdate() override;

    void startCheckingCollision();
    void stopCheckingCollision();
    void SetRadius(float hitBoxradiusIncrement);
    void ResetRadius();

    // One physics step's work: the query and the deliveries (what fixedUpdate does).
    void checkCollision();
    // Recomputes position, rotation and size from the object's pose.
    void computePose();

private:
    IDamageAble* ownReceiver() const;
};

} // namespace game
