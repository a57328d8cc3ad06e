// Roles of components ticked through the game manager's frame and physics lists instead of
// an engine callback of their own.
#pragma once

namespace game {

class IUpdateOptimizer {
public:
    virtual ~IUpdateOptimizer() = default;
    virtual void AddUpdate() = 0;
    virtual void RemoveUpdate() = 0;
    virtual void TickUpdate() = 0;
};

// Declared for symmetry; the one component ticked in the physics list registers its
// IUpdateOptimizer::TickUpdate there.
class IFixedUpdateOptimizer {
public:
    virtual ~IFixedUpdateOptimizer() = default;
    virtual void AddFixedUpdate() = 0;
    virtual void RemoveFixedUpdate() = 0;
    virtual void FixedTickUpdate() = 0;
};

} // namespace game
