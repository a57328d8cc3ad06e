// The melee bridge as the player's input bridge sees it. The input bridge (game/player) feeds
// the attack key to the character's melee combat every frame; the combat folder, above the
// player, implements this role on the fighting character's object, where the input bridge
// finds it when it starts.
#pragma once

namespace game {

class IMeleeInput {
public:
    virtual ~IMeleeInput() = default;
    // An attack is requested now (true only in the frame the attack key went down).
    virtual void setAttackInput(bool value) = 0;
    // Called every frame after setAttackInput; starts a combo when allowed.
    virtual void Attack() = 0;
};

} // namespace game
