/*
 * Keeps the TrafficSystem's registrations in step with an AI's life: it registers on waking,
 * unregisters on destruction if still registered, and removes the AI by destroying its root.
 */
#include "engine/traffic/ai_cleanup.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/reflect/reflect.h"
#include "engine/traffic/traffic_system.h"

namespace engine {

// registered_ and rootSet_ are left out because they describe each instance's own registration,
// not its settings.
AICleanup& AICleanup::operator=(const AICleanup& other) {
    Behaviour::operator=(other);
    kind = other.kind;
    root = other.root;
    return *this;
}

void AICleanup::awake() {
    // The root must be settled before registerAI, which receives this component with its root
    // already recorded.
    if (!root)
        root = &gameObject();
    rootSet_ = true;
    gameObject().engine().subsystem<TrafficSystem>().registerAI(*this);
}

void AICleanup::onDestroy() {
    if (registered_)
        gameObject().engine().subsystem<TrafficSystem>().unregisterAI(*this);
}

void AICleanup::removeAI(float delay) {
    if (!attached())
        return;
    GameObject* target = root.get() ? root.get() : &gameObject();
    gameObject().engine().destroy(target, delay);
}

KARVOSSA_REFLECT(AICleanup) {
    reflect::Enum<TrafficKind>("TrafficKind", {{"Vehicle", 0}, {"Pedestrian", 1}});
    reflect::Class<AICleanup>("AICleanup")
        .base<Behaviour>()
        .field("kind", &AICleanup::kind)
        .field("root", &AICleanup::root)
        .property("isRegistered", &AICleanup::isRegistered)
        .op("RemoveAI", &AICleanup::RemoveAI);
}

} // namespace engine
