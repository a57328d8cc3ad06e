// CarAIShooting: the gun of a shooter riding in a vehicle. It runs its own frame timer (not
// the enemy AI's attack steps, and without waiting for hit reactions): every AttackTime seconds
// it fires a burst at TargetCar, from ShootPoint. Hits damage the receiver on the target
// vehicle itself (its IDamageAble); misses fly 10 to 19 m wide of it in any direction.
#pragma once

#include "game/combat/enemy_ai_shooting.h"

namespace game {

class CarAIShooting : public EnemyAIShooting {
public:
    engine::Ref<engine::Transform> TargetCar;  // the vehicle to shoot at
    engine::Ref<engine::Transform> ShootPoint; // where bullets start

    void start() override;
    void update() override;

    void firing() override;
    void InstiateBullet(engine::Vec3 Dir) override;
};

} // namespace game
