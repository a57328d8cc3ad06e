// The role of components ticked through the game manager's frame or physics list instead of
// an engine callback of their own. The one component ticked in the physics list (the camera
// rig) registers its TickUpdate there.
#pragma once

namespace game {

class IUpdateOptimizer {
public:
    virtual ~IUpdateOptimizer() = default;
    virtual void AddUpdate() = 0;
    virtual void RemoveUpdate() = 0;
    virtual void TickUpdate() = 0;
};

} // namespace game
