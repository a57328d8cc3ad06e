/*
 * Tests a box or sphere against physics volumes while its window is open and delivers the current
 * hit record to the damage receivers it finds. startCheckingCollision and stopCheckingCollision
 * move the state that checkCollision reads on every physics step.
 */
#include "game/combat/hit_box.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/reflect.h"
#include "game/combat/damage_able.h"
#include "game/combat/hit_data.h"

namespace game {

using namespace engine;

// The radius is saved here so that ResetRadius can return to it. The receiver is an interface, so
// it is stored as a Component and cast back in ownReceiver.
void HitBox::awake() {
    computePose();
    DefaulRadius = Sphereradius;
    OwnHurtBox = dynamic_cast<Component*>(gameObject().getComponentInParent<IDamageAble>(true));
}

IDamageAble* HitBox::ownReceiver() const {
    return dynamic_cast<IDamageAble*>(OwnHurtBox.get());
}

void HitBox::computePose() {
    const Transform& t = transform();
    position =
        t.position() + t.forward() * BoxPosition.z + t.up() * BoxPosition.y + t.right() * BoxPosition.x;
    rotation = t.rotation() * euler(BoxRotation);
    size = BoxSize;
}

void HitBox::fixedUpdate() {
    checkCollision();
}

// A hit does not close the window: a volume that stays inside is reported again on the next step,
// and a receiver with two volumes inside gets two Damage calls in one step.
void HitBox::checkCollision() {
    if (_state == ColliderState::Closed)
        return;
    // The pose is recomputed for each check because the object moves. It serves the box only: the
    // sphere is centred on the object itself, so BoxPosition does not shift it.
    computePose();
    const std::uint32_t layers = static_cast<std::uint32_t>(mask);
    // A radius shrunk to nothing by the animation events tests nothing rather than asking the
    // physics for a degenerate sphere.
    const std::vector<Collider*> hits =
        useSphere
            ? (Sphereradius > 0.0f ? Physics::overlapSphere(transform().position(), Sphereradius, layers)
                                   : std::vector<Collider*>{})
            : Physics::overlapBox(position, size, rotation, layers);
    if (hits.empty()) {
        _state = ColliderState::Open;
        return;
    }
    // The receivers may switch volumes off while they take the hit (a death); the list holds
    // the volumes as the query found them, and the own receiver is looked up once.
    IDamageAble* own = ownReceiver();
    // A Damage call may destroy this box, so the Ref is tested before each pass touches a member
    // again.
    const Ref<HitBox> self(this);
    for (Collider* c : hits) {
        if (!self)
            return;
        // Any volume found counts as colliding, even the character's own, which then takes no
        // damage.
        _state = ColliderState::Colliding;
        if (!c)
            continue;
        IDamageAble* receiver = c->gameObject().getComponentInParent<IDamageAble>(true);
        // A box whose attack has not given it a record yet has nothing to deliver.
        if (receiver && receiver != own && hitData)
            receiver->Damage(*hitData);
    }
}

void HitBox::startCheckingCollision() {
    _state = ColliderState::Open;
}

void HitBox::stopCheckingCollision() {
    _state = ColliderState::Closed;
}

// Increments add up and may be negative: 0.2 changed by 0.3 and then by -0.6 gives -0.1, which
// tests nothing until the radius grows or is reset.
void HitBox::SetRadius(float hitBoxradiusIncrement) {
    Sphereradius += hitBoxradiusIncrement;
}

void HitBox::ResetRadius() {
    Sphereradius = DefaulRadius;
}

KARVOSSA_REFLECT(HitBox) {
    registerHitData();
    reflect::Enum<HitBox::ColliderState>("HitBox.ColliderState",
                                         {{"Closed", 0}, {"Open", 1}, {"Colliding", 2}});
    reflect::Class<HitBox>("HitBox")
        .base<Behaviour>()
        .field("BoxPosition", &HitBox::BoxPosition)
        .field("BoxRotation", &HitBox::BoxRotation)
        .field("BoxSize", &HitBox::BoxSize)
        .field("mask", &HitBox::mask)
        .field("useSphere", &HitBox::useSphere)
        .field("Sphereradius", &HitBox::Sphereradius)
        .field("inactiveColor", &HitBox::inactiveColor)
        .field("collisionOpenColor", &HitBox::collisionOpenColor)
        .field("collidingColor", &HitBox::collidingColor)
        .field("_state", &HitBox::_state)
        .field("Debuging", &HitBox::Debuging)
        .field("hitData", &HitBox::hitData)
        .field("DefaulRadius", &HitBox::DefaulRadius)
        .field("position", &HitBox::position)
        .field("rotation", &HitBox::rotation)
        .field("size", &HitBox::size)
        .field("OwnHurtBox", &HitBox::OwnHurtBox)
        .op("startCheckingCollision", &HitBox::startCheckingCollision)
        .op("stopCheckingCollision", &HitBox::stopCheckingCollision)
        .op("SetRadius", &HitBox::SetRadius)
        .op("ResetRadius", &HitBox::ResetRadius);
}

} // namespace game
