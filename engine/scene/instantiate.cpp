/*
 * Makes a copy of a template file or of a live scene object and places it in the scene. The public
 * overloads only pack their arguments into a placement; a template with a path is then built from
 * its file, while a scene object is copied in two passes. The first pass creates the objects and
 * components and records which original became which copy; the second walks the reflected fields
 * and uses those maps to turn references to the original's parts into references to the copy's.
 * Both routes end by setting the world placement, if one was asked for, and releasing the root,
 * which stays held until then.
 */
#include "engine/scene/instantiate.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/scene/scene_builder.h"
#include "engine/scene/value_json.h"

#include <nlohmann/json.hpp>
#include <unordered_map>

namespace engine {

using nlohmann::json;
using reflect::Kind;

namespace {

// While world is false, position and rotation are ignored and the copy keeps the local transform
// it was built with.
struct Placement {
    Transform* parent = nullptr;
    bool world = false;
    Vec3 position{0.0f};
    Quat rotation = kIdentity;
};

// The position has to be set before the release, so that code run when the copy wakes up already
// finds it in its final place.
GameObject* place(Engine& engine, GameObject& copy, const Placement& p) {
    if (p.world)
        copy.transform().setPositionAndRotation(p.position, p.rotation);
    engine.release(copy);
    return &copy;
}

// Copies a scene object and what hangs below it, then points everything that referred to
// the original's objects at the copy's.
class Copier {
public:
    Copier(Engine& engine, GameObject& src) : engine_(engine), src_(src), srcPath_(src.path()) {}

    GameObject* copy(GameObject* parent) {
        // The active scene is passed only for a copy without a parent; with a parent the scene
        // argument stays null.
        Scene* scene = parent ? nullptr : engine_.activeScene();
        GameObject* root = copyTree(src_, parent, scene, true);
        if (!root) {
            // copyTree can fail halfway down, when the root and some children already exist. The
            // first object made is the root, so destroying it removes the partial copy with what
            // hangs below it.
            if (first_)
                engine_.destroyImmediate(first_.get());
            return nullptr;
        }
        // Runs only once the whole tree is copied, because a component may refer to an object or
        // component that comes later in the copy order.
        for (auto& [from, to] : components_)
            fixComponent(*to);
        return root;
    }

    const std::string& error() const { return error_; }

    // Targets inside the original resolve to the copy; the rest in the loaded scenes.
    Object* remap(const std::string& text, std::string& error) {
        TargetParts parts;
        if (!parseTarget(text, parts, error))
            return nullptr;
        // The added "/" keeps siblings with a longer name out: for the source "Yard/Door",
        // "Yard/Door/Handle" is inside and leaves "Handle" as rel, while "Yard/Doorbell" is
        // outside and is resolved in the loaded scenes.
        if (parts.byPath && (parts.path == srcPath_ || parts.path.rfind(srcPath_ + "/", 0) == 0)) {
            const std::string rel =
                parts.path.size() > srcPath_.size() ? parts.path.substr(srcPath_.size() + 1) : "";
            GameObject* from = rel.empty() ? &src_ : src_.findChild(rel);
            auto it = from ? objects_.find(from) : objects_.end();
            if (it == objects_.end()) {
                error = "no object at " + text;
                return nullptr;
            }
            if (!parts.type)
                return it->second;
            Component* c = componentOfType(*it->second, *parts.type, parts.index);
            if (!c)
                error = text + ": no such component in the copy";
            return c;
        }
        auto r = resolveTarget(engine_, text, error);
        if (!r)
            return nullptr;
        return r->component ? static_cast<Object*>(r->component) : r->object;
    }

private:
    class Resolver final : public ReferenceResolver {
    public:
        explicit Resolver(Copier& c) : c_(c) {}
        Engine& engine() override { return c_.engine_; }
        Object* resolveReference(const std::string& text, std::string& error) override {
            return c_.remap(text, error);
        }

    private:
        Copier& c_;
    };

    // Depth first, parent before children. Only the root is created held; the children are made
    // beneath it. A null result stops the recursion at every level, with error_ naming the
    // component that could not be copied.
    GameObject* copyTree(GameObject& s, GameObject* parent, Scene* scene, bool root) {
        GameObject& d =
            root ? engine_.createHeldObject(s.name, parent, scene) : engine_.createObject(s.name, parent);
        if (!first_)
            first_ = &d;
        d.tag = s.tag;
        d.layer = s.layer;
        d.transform() = s.transform();
        objects_[&s] = &d;
        const auto& comps = s.components();
        for (std::size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            // The new object already has its own transform, which took its values by assignment
            // above. It therefore gets no entry in componentMap_, and mapped() has to find
            // transforms through their object.
            if (c == &s.transform())
                continue;
            const reflect::ClassInfo* cls = reflect::Registry::instance().classOf(*c);
            // The registered class has to be the component's exact type. Copying through the class
            // of a base would create a base object and lose what the derived class adds.
            if (!cls || !cls->create || !cls->copyComponent || cls->cpp != std::type_index(typeid(*c))) {
                error_ = "object \"" + s.path() + "\": its " +
                         (cls ? cls->name : std::string(c->typeName())) +
                         " cannot be copied (the class is not registered, abstract or not copyable)";
                return nullptr;
            }
            Component& dc = d.addComponent(cls->create());
            cls->copyComponent(dc, *c);
            components_.emplace_back(c, &dc);
            componentMap_[c] = &dc;
        }
        d.setActive(s.activeSelf());
        for (std::size_t i = 0; i < s.children().size(); ++i)
            if (!copyTree(*s.children()[i], &d, nullptr, false))
                return nullptr;
        return &d;
    }

    // Fields are listed per class, so the walk goes up through the bases, and ownerOf turns the
    // component pointer into the one that class's field addresses expect.
    void fixComponent(Component& c) {
        const reflect::ClassInfo* cls = reflect::Registry::instance().classOf(c);
        for (const reflect::ClassInfo* k = cls; k; k = k->base())
            for (const auto& f : k->fields)
                if (f.address)
                    fix(*f.type(), f.address(k->ownerOf(&c)), 0);
    }

    void fixRecord(const reflect::ClassInfo& cls, void* rec, int depth) {
        for (const reflect::ClassInfo* k = &cls; k; k = k->base())
            for (const auto& f : k->fields)
                if (f.address)
                    fix(*f.type(), f.address(rec), depth + 1);
    }

    // Gives the copy's counterpart of an object or component, or null if it is not part of the
    // original. Callers take null to mean that the reference stays as it is.
    Object* mapped(Object* o) const {
        if (!o)
            return nullptr;
        if (auto* g = dynamic_cast<GameObject*>(o)) {
            auto it = objects_.find(g);
            return it == objects_.end() ? nullptr : it->second;
        }
        auto* c = dynamic_cast<Component*>(o);
        if (c && c == &c->gameObject().transform()) {
            auto it = objects_.find(&c->gameObject());
            return it == objects_.end() ? nullptr : &it->second->transform();
        }
        auto it = componentMap_.find(c);
        return it == componentMap_.end() ? nullptr : it->second;
    }

    // Walks one value in place, going down into records and lists. The depth grows with each
    // level, so a record in a list field is at depth 1 and its own fields at depth 2; beyond 32
    // the values are left as copied.
    void fix(const reflect::TypeInfo& t, void* a, int depth) {
        if (depth > 32)
            return;
        switch (t.kind) {
        case Kind::ObjectRef:
        case Kind::ComponentRef:
            if (Object* to = mapped(t.refGet(a)))
                t.refSet(a, to);
            break;
        case Kind::Template: {
            // Only a template that names a scene object inside the original is redirected. One
            // given by path has no object to map and is left alone.
            auto& ref = *static_cast<TemplateRef*>(a);
            if (auto* to = dynamic_cast<GameObject*>(mapped(ref.object.get())))
                ref.object = to;
            break;
        }
        case Kind::Record:
            if (const reflect::ClassInfo* r = t.record())
                fixRecord(*r, a, depth);
            break;
        case Kind::SharedRecord: {
            void* old = t.sharedGet(a);
            const reflect::ClassInfo* r = t.record();
            if (!old || !r)
                break;
            // Records held by reference are copied once per copy; holders that shared one
            // record share its copy.
            if (auto it = records_.find(old); it != records_.end()) {
                t.sharedAssign(a, it->second);
                break;
            }
            // The component copy still shares this record with the original. The reset gives the
            // field a record of its own, which is then filled from old; changing the shared one in
            // place would alter the original as well.
            t.sharedReset(a);
            r->copyRecord(t.sharedGet(a), old);
            // Stores the address of the holder, not of the record, since that is what sharedAssign
            // copies from. It is entered before the record's fields are walked, so a record that
            // leads back to itself finds this entry and the walk ends.
            records_[old] = a;
            fixRecord(*r, t.sharedGet(a), depth);
            break;
        }
        case Kind::List: {
            const std::size_t n = t.size(a);
            for (std::size_t i = 0; i < n; ++i)
                fix(*t.element(), t.at(a, i), depth + 1);
            break;
        }
        case Kind::Event:
            rebind(t, a);
            break;
        default:
            break;
        }
    }

    // The copy's configured calls are made again against the copy's objects; the listeners
    // added in code belong to the original.
    void rebind(const reflect::TypeInfo& t, void* ev) {
        // The calls are read out before the event is cleared, because clearing removes them from
        // the event they are read from.
        std::vector<EventCallInfo> calls;
        for (std::size_t i = 0; i < t.eventCallCount(ev); ++i)
            calls.push_back(t.eventCallInfo(ev, i));
        t.eventClear(ev);
        if (t.eventClearListeners)
            t.eventClearListeners(ev);
        const reflect::TypeInfo* evArg = t.eventArg ? t.eventArg() : nullptr;
        Resolver refs(*this);
        for (auto& info : calls) {
            std::string why;
            Object* target = remap(info.target, why);
            // Parsed without exceptions: bad text gives a discarded value instead of a throw. A
            // call without an argument passes null to prepareCall, not a pointer to an empty
            // value.
            json arg;
            if (!info.argument.empty())
                arg = json::parse(info.argument, nullptr, false);
            PreparedCall call;
            if (!target || !prepareCall(*target, info.operation, info.argument.empty() ? nullptr : &arg, refs,
                                        evArg, call, why)) {
                Log::warning("instantiate \"" + src_.name + "\": the call " + info.target + " " +
                             info.operation + " is dropped from the copy: " + why);
                continue;
            }
            // The target is written anew from the resolved object, so a later copy made from this
            // copy starts from the right path. The prepared call is captured by value because it
            // has to outlive this loop.
            EventCallInfo copyInfo{targetString(target), info.operation, info.argument};
            t.eventAdd(ev, std::move(copyInfo), Ref<Object>(target),
                       [call](const void* a) { call.invoke(a); });
        }
    }

    Engine& engine_;
    GameObject& src_;
    std::string srcPath_;
    std::string error_;
    Ref<GameObject> first_;
    std::unordered_map<const GameObject*, GameObject*> objects_;
    std::vector<std::pair<const Component*, Component*>> components_; // in copy order
    std::unordered_map<const Component*, Component*> componentMap_;
    std::unordered_map<const void*, void*> records_;
};

GameObject* copyObject(GameObject& original, const Placement& p) {
    Engine& engine = original.engine();
    Copier copier(engine, original);
    GameObject* copy = copier.copy(p.parent ? &p.parent->gameObject() : nullptr);
    if (!copy) {
        Log::error("instantiate \"" + original.path() + "\" failed: " + copier.error());
        return nullptr;
    }
    return place(engine, *copy, p);
}

GameObject* instantiateWith(const TemplateRef& tpl, const Placement& p) {
    // A path wins over an object if the reference holds both. This branch needs a running engine,
    // since a path alone does not lead to one, whereas a scene object brings its own.
    if (!tpl.path.empty()) {
        if (!Engine::hasCurrent()) {
            Log::error("instantiate template:" + tpl.path + ": no engine is running");
            return nullptr;
        }
        Engine& engine = Engine::current();
        std::string error;
        GameObject* copy = buildTemplateCopy(engine, tpl.path, p.parent ? &p.parent->gameObject() : nullptr,
                                             engine.activeScene(), error);
        if (!copy) {
            Log::error("instantiate template:" + tpl.path + " failed: " + error);
            return nullptr;
        }
        return place(engine, *copy, p);
    }
    if (GameObject* g = tpl.object.get())
        return copyObject(*g, p);
    Log::error(tpl.object.wasSet() ? "instantiate: the template object has been destroyed"
                                   : "instantiate: the template is not set");
    return nullptr;
}

} // namespace

GameObject* instantiate(const TemplateRef& tpl, Transform* parent) {
    // Only the parent is given, so world stays false and the template's local transform is kept.
    return instantiateWith(tpl, {parent});
}

GameObject* instantiate(const TemplateRef& tpl, Vec3 position, Quat rotation, Transform* parent) {
    return instantiateWith(tpl, {parent, true, position, rotation});
}

GameObject* instantiate(const TemplateRef& tpl, Transform* parent, Vec3 position, Quat rotation) {
    return instantiateWith(tpl, {parent, true, position, rotation});
}

GameObject* instantiate(GameObject& original, Transform* parent) {
    return copyObject(original, {parent});
}

GameObject* instantiate(GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    return copyObject(original, {parent, true, position, rotation});
}

} // namespace engine
