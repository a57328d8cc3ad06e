// Small helpers for lists of Refs that subsystems keep of their components.
#pragma once

#include "engine/core/object.h"

#include <algorithm>
#include <vector>

namespace engine {

// Adds item unless it is listed already.
template <class T>
void addUnique(std::vector<Ref<T>>& list, T& item) {
    for (const auto& r : list)
        if (r.get() == &item)
            return;
    list.push_back(&item);
}

// Takes item out, and every entry whose target is gone with it.
template <class T>
void removeItem(std::vector<Ref<T>>& list, T& item) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Ref<T>& r) { return r.get() == &item || r.get() == nullptr; }),
               list.end());
}

} // namespace engine
