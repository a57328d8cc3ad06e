// The two damage roles. IDamageAble is what a hit box or a gun hands a HitData to: the struck
// character's health (or the player's chase car). IDamageAbleCar is how guns damage the cars
// they hit, by an amount. Both are small interfaces that components implement, found on the
// struck object with getComponent / getComponentInParent.
#pragma once

namespace game {

struct HitData;

class IDamageAble {
public:
    virtual ~IDamageAble() = default;
    virtual void Damage(HitData& Data) = 0;
};

class IDamageAbleCar {
public:
    virtual ~IDamageAbleCar() = default;
    virtual void KillAI(float damage) = 0;
};

} // namespace game
