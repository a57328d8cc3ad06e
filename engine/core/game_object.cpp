/*
 * Keeps the object tree and decides when a change to it must start or stop components. Each object
 * is owned by one list, its parent's children_ or its scene's roots_, and moving it means moving
 * that unique_ptr between lists. setActive, addComponent and setParent first update the tree, then
 * call the engine only if the object is live and the change calls for it. Scene and active state
 * are found by climbing parent_, so they follow a move without updating descendants.
 */
#include "engine/core/game_object.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"

#include <algorithm>

namespace engine {

GameObject::GameObject(Engine& engine, std::string n) : name(std::move(n)), engine_(&engine) {
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children first, then components, newest first.
    children_.clear();
    // Popping from the back fixes the order, which vector::clear leaves open. The Transform, added
    // first by the constructor, goes last.
    while (!components_.empty())
        components_.pop_back();
}

// Defined here because destroying the scene's owned roots needs GameObject to be a complete type.
Scene::~Scene() = default;

Scene* GameObject::scene() const {
    const GameObject* g = this;
    while (g->parent_)
        g = g->parent_;
    return g->scene_;
}

std::string GameObject::path() const {
    std::string p = name;
    for (const GameObject* g = parent_; g; g = g->parent_)
        p = g->name + "/" + p;
    return p;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* g = this; g; g = g->parent_)
        if (!g->activeSelf_)
            return false;
    return true;
}

bool GameObject::lifecycleLive() const {
    const GameObject* g = this;
    for (;; g = g->parent_) {
        // A hold on any ancestor, the root included, keeps the whole subtree from being live.
        if (g->held_)
            return false;
        if (!g->parent_)
            break;
    }
    return g->scene_ && !g->scene_->loading_;
}

void GameObject::setActive(bool value) {
    if (activeSelf_ == value)
        return;
    const bool was = activeInHierarchy();
    activeSelf_ = value;
    // Under an inactive parent both readings are false, so the flag is stored and the engine is
    // not called.
    const bool now = activeInHierarchy();
    if (!lifecycleLive() || was == now)
        return;
    if (now)
        engine_->activateTree(*this);
    else
        engine_->deactivateTree(*this);
}

Component& GameObject::addComponent(std::unique_ptr<Component> c) {
    Component& ref = *c;
    c->gameObject_ = this;
    components_.push_back(std::move(c));
    // The component is already owned and linked to its object here, so code run by the activation
    // can find it.
    if (lifecycleLive() && activeInHierarchy())
        engine_->activateComponent(ref);
    return ref;
}

std::vector<std::unique_ptr<GameObject>>& GameObject::siblings() {
    if (parent_)
        return parent_->children_;
    return scene_->roots_;
}

void GameObject::setParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_)
        return;
    for (GameObject* g = newParent; g; g = g->parent_)
        if (g == this)
            return; // would make a cycle
    // World values, state and scene are read before unlinking, because they depend on the old
    // parent chain.
    const Vec3 pos = transform_->position();
    const Quat rot = transform_->rotation();
    const Vec3 scale = transform_->lossyScale();
    const bool wasActive = activeInHierarchy();
    const bool wasLive = lifecycleLive();
    Scene* oldScene = scene();

    ++engine_->hierarchyChanges_;
    auto& from = siblings();
    auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == this; });
    // Ownership is taken out before the erase; erasing an owning slot would destroy this object.
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);

    if (newParent) {
        parent_ = newParent;
        transform_->parent_ = newParent->transform_;
        scene_ = nullptr;
        newParent->children_.push_back(std::move(self));
    } else {
        parent_ = nullptr;
        transform_->parent_ = nullptr;
        scene_ = oldScene;
        oldScene->roots_.push_back(std::move(self));
    }

    if (worldPositionStays) {
        Transform* p = transform_->parent();
        if (p) {
            const Vec3 ps = p->lossyScale();
            // World scale 4 under a parent scale of 2 gives local 2; a zero parent axis gives 0
            // instead of dividing by zero.
            transform_->localScale_ = {ps.x != 0 ? scale.x / ps.x : 0, ps.y != 0 ? scale.y / ps.y : 0,
                                       ps.z != 0 ? scale.z / ps.z : 0};
        } else {
            transform_->localScale_ = scale;
        }
        transform_->markDirty();
        transform_->setPositionAndRotation(pos, rot);
    } else {
        transform_->markDirty();
    }

    const bool nowActive = activeInHierarchy();
    const bool nowLive = lifecycleLive();
    if (wasLive && nowLive && wasActive != nowActive) {
        if (nowActive)
            engine_->activateTree(*this);
        else
            engine_->deactivateTree(*this);
    } else if (!wasLive && nowLive && nowActive) {
        // Covers a move out of a held or loading tree: the object was not live before, so it is
        // activated whatever its earlier active state.
        engine_->activateTree(*this);
    }
}

GameObject* GameObject::findChild(std::string_view relativePath) const {
    const GameObject* g = this;
    while (!relativePath.empty()) {
        const auto slash = relativePath.find('/');
        const std::string_view part = relativePath.substr(0, slash);
        const GameObject* next = nullptr;
        // The first child with the name wins and there is no backtracking: if the first "A" has no
        // "B", "A/B" fails even when a second "A" has one.
        for (const auto& c : g->children_)
            if (c->name == part) {
                next = c.get();
                break;
            }
        if (!next)
            return nullptr;
        g = next;
        if (slash == std::string_view::npos)
            break;
        relativePath.remove_prefix(slash + 1);
    }
    return const_cast<GameObject*>(g);
}

int GameObject::siblingIndex() const {
    auto& sib = const_cast<GameObject*>(this)->siblings();
    for (std::size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

void GameObject::setSiblingIndex(int index) {
    auto& sib = siblings();
    const int cur = siblingIndex();
    if (cur < 0)
        return;
    index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
    if (index == cur)
        return;
    auto self = std::move(sib[static_cast<std::size_t>(cur)]);
    sib.erase(sib.begin() + cur);
    // index is the final position: moving A to 2 in [A, B, C, D] leaves [B, C, D], then gives [B,
    // C, A, D].
    sib.insert(sib.begin() + index, std::move(self));
}

GameObject& GameObject::root() {
    GameObject* g = this;
    while (g->parent_)
        g = g->parent_;
    return *g;
}

} // namespace engine
