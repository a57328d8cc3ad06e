// The player's control switch as the framework sees it. The game manager and the HUD switch
// the player's input on and off; the input bridge that implements this role lives in
// game/player, above the framework, so they reach it through this interface. The game manager
// finds it on its Player object.
#pragma once

namespace game {

class IPlayerControl {
public:
    virtual ~IPlayerControl() = default;
    // Input drives the character only while this is set.
    virtual void setCanControl(bool value) = 0;
};

} // namespace game
