// Scene objects: a name, a tag, a layer, an active flag, a Transform and components.
// An object owns its components and its children; a scene owns its root objects.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Scene;
class Engine;

class GameObject final : public Object {
public:
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() const { return *transform_; }
    Scene* scene() const;
    Engine& engine() const { return *engine_; }
    std::string path() const; // "Root/Child/Leaf"

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool value);
    bool compareTag(std::string_view t) const { return tag == t; }

    // Components. Adding to a live active object runs awake and onEnable at once.
    template <class T, class... A>
    T& addComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        addComponent(std::unique_ptr<Component>(std::move(c)));
        return ref;
    }
    Component& addComponent(std::unique_ptr<Component> c);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_)
                return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_)
                out.push_back(t);
        return out;
    }
    // Depth-first, this object first. Inactive objects are skipped unless asked for.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        visit(includeInactive, [&](const GameObject& g) {
            if (!found)
                found = g.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        visit(includeInactive, [&](const GameObject& g) {
            for (T* t : g.getComponents<T>())
                out.push_back(t);
            return true;
        });
        return out;
    }
    // This object, then its parents up to the root.
    template <class T>
    T* getComponentInParent(bool includeInactive = false) const {
        for (const GameObject* g = this; g; g = g->parent_) {
            if (!includeInactive && !g->activeInHierarchy())
                continue;
            if (T* t = g->getComponent<T>())
                return t;
        }
        return nullptr;
    }

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    void setParent(GameObject* newParent, bool worldPositionStays = true);
    GameObject* findChild(std::string_view relativePath) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    GameObject& root();

    // Visits this object and its descendants depth-first; the visitor returns false to stop.
    template <class F>
    bool visit(bool includeInactive, F&& f) const {
        if (!includeInactive && !activeInHierarchy())
            return true;
        if (!f(*this))
            return false;
        for (std::size_t i = 0; i < children_.size(); ++i)
            if (!children_[i]->visit(includeInactive, f))
                return false;
        return true;
    }

    bool pendingDestroy() const { return pendingDestroy_; }
    // Whether lifecycle calls are made now: false while the object's scene is still being
    // loaded or while an instantiated copy is being assembled.
    bool lifecycleLive() const;

private:
    friend class Engine;
    friend class Scene;
    friend class Transform;
    explicit GameObject(Engine& engine, std::string name);

    std::vector<std::unique_ptr<GameObject>>& siblings();

    Engine* engine_;
    Transform* transform_ = nullptr;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr; // set on roots only
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;
    bool activeSelf_ = true;
    bool held_ = false;
    bool pendingDestroy_ = false;
};

} // namespace engine
