// A fade group: alpha, interactability and touch blocking for an element and everything
// under it. Nested groups multiply their alphas and both flags must hold all the way up,
// unless a group ignores the groups above it.
#pragma once

#include "engine/core/component.h"

namespace engine {

class GameObject;

class FadeGroup final : public Behaviour {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The combined values of the enabled groups on an object and its parents.
    static float alphaAt(const GameObject& obj);
    static bool interactableAt(const GameObject& obj);
    static bool blocksRaycastsAt(const GameObject& obj);
};

} // namespace engine
