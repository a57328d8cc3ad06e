/*
 * Keeps one shared reference to the gameplay camera rig and searches the scenes only when it is
 * empty.
 */
#include "game/framework/camera_rig.h"

#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace game {

namespace {
// Held as a Component because ICameraRig is not one itself; dynamic_cast crosses between the two.
engine::Ref<engine::Component> s_rig;
}

ICameraRig* ICameraRig::Instance() {
    if (auto* rig = dynamic_cast<ICameraRig*>(s_rig.get()))
        return rig;
    if (!engine::Engine::hasCurrent())
        return nullptr;
    ICameraRig* found = engine::Engine::current().findObjectOfType<ICameraRig>();
    // A search that finds nothing stores null, so the next call searches again.
    s_rig = dynamic_cast<engine::Component*>(found);
    return found;
}

void ICameraRig::registerRig(engine::Component& rig) {
    if (!s_rig && dynamic_cast<ICameraRig*>(&rig))
        s_rig = &rig;
}

void ICameraRig::unregisterRig(const engine::Component& rig) {
    if (s_rig.get() == &rig)
        s_rig = nullptr;
}

} // namespace game
