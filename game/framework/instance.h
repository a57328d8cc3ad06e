// The static Instance accessor the game's managers share: the registered one while it lives,
// else the first one found in the loaded scenes, which is then registered (possibly nothing).
#pragma once

#include "engine/core/engine.h"

namespace game {

template <class T>
T* registeredOrFound(engine::Ref<T>& registered) {
    if (T* t = registered.get())
        return t;
    if (!engine::Engine::hasCurrent())
        return nullptr;
    registered = engine::Engine::current().findObjectOfType<T>();
    return registered.get();
}

} // namespace game
