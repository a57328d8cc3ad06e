/*
 * Finds traffic components through the reflection registry by class name, then reads the
 * clean-up's root field the same way, so this code needs no header of theirs. Removal goes through
 * that root when it is known.
 */
#include "game/vehicles/traffic_ai.h"

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/reflect/registry.h"
#include "engine/reflect/type_of.h"

namespace game::traffic {

using namespace engine;

Component* findByClass(const GameObject& obj, std::string_view className) {
    const reflect::ClassInfo* wanted = reflect::Registry::instance().find(std::string(className));
    if (!wanted)
        return nullptr; // the kit's piece is not part of this build
    for (Component* c : obj.getComponents<Component>()) {
        const reflect::ClassInfo* info = reflect::Registry::instance().classOf(*c);
        if (info && info->isA(*wanted))
            return c;
    }
    return nullptr;
}

GameObject* recordedRoot(const GameObject& obj) {
    Component* cleanup = findByClass(obj, "AICleanup");
    if (!cleanup)
        return nullptr;
    const reflect::ClassInfo* info = reflect::Registry::instance().classOf(*cleanup);
    const reflect::FieldInfo* field = info ? info->findField("root") : nullptr;
    // The getter below writes through an untyped pointer, so the field must be exactly a
    // Ref<GameObject>; another type would corrupt `root`.
    if (!field || !field->get || !field->type || field->type() != reflect::typeOf<Ref<GameObject>>())
        return nullptr;
    Ref<GameObject> root;
    field->get(info->ownerOf(cleanup), &root);
    return root.get();
}

void removeAI(GameObject& obj) {
    GameObject* root = recordedRoot(obj);
    // Falls back to the object itself, so a car without a clean-up still goes.
    obj.engine().destroy(root ? root : &obj);
}

} // namespace game::traffic
