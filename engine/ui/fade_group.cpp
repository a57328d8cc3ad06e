/*
 * Combines the fade groups on an object and its ancestors. Alphas multiply, while the two flags
 * hold only if every visited group allows them. With no enabled group the answers are 1 and true.
 */
#include "engine/ui/fade_group.h"

#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "engine/reflect/reflect.h"

namespace engine {

namespace {
// Visits the enabled groups from obj upwards; f returns false to stop.
template <class F> void forEachGroup(const GameObject& obj, F&& f) {
    for (const GameObject* g = &obj; g; g = g->parent()) {
        // Stopping waits until the object's components are done, so other groups beside the
        // ignoring one still count.
        bool stop = false;
        for (const auto& c : g->components()) {
            auto* group = dynamic_cast<const FadeGroup*>(c.get());
            // A disabled group is skipped whole, so its ignoreParentGroups does not end the walk
            // either.
            if (!group || !group->enabled())
                continue;
            if (!f(*group))
                return;
            stop = stop || group->ignoreParentGroups;
        }
        if (stop)
            return;
    }
}
} // namespace

float FadeGroup::alphaAt(const GameObject& obj) {
    float a = 1.0f;
    forEachGroup(obj, [&](const FadeGroup& g) {
        // Each alpha is clamped first; two groups at 0.5 give 0.25.
        a *= clamp01(g.alpha);
        return true;
    });
    return a;
}

bool FadeGroup::interactableAt(const GameObject& obj) {
    bool ok = true;
    forEachGroup(obj, [&](const FadeGroup& g) {
        // The first group that refuses ends the walk, leaving ok false.
        ok = g.interactable;
        return ok;
    });
    return ok;
}

bool FadeGroup::blocksRaycastsAt(const GameObject& obj) {
    bool ok = true;
    forEachGroup(obj, [&](const FadeGroup& g) {
        ok = g.blocksRaycasts;
        return ok;
    });
    return ok;
}

KARVOSSA_REFLECT(FadeGroup) {
    reflect::Class<FadeGroup>("FadeGroup")
        .base<Behaviour>()
        .field("alpha", &FadeGroup::alpha)
        .field("interactable", &FadeGroup::interactable)
        .field("blocksRaycasts", &FadeGroup::blocksRaycasts)
        .field("ignoreParentGroups", &FadeGroup::ignoreParentGroups);
}

} // namespace engine
