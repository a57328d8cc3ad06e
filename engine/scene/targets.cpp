/*
 * Turns target strings such as "@Level/Door#Lever[1].slots[2]" into live objects, components and
 * field addresses, and turns objects back into such strings. resolveTarget drives it: parseTarget
 * splits the text, a search of the loaded scenes finds the starting object or component, and
 * navigate walks the remaining segments through the reflection data. The state of the walk is one
 * Resolved value, which each step moves on to the next field or item. GameObject is described to
 * the reflection registry here as well, and must be registered before a target is parsed.
 */
#include "engine/scene/targets.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_of.h"

#include <charconv>

namespace engine {

namespace {

// Accepts plain digits that fill the whole text: "2x", "+2", " 2" and a number too large for int
// all fail. "-1" parses and is then refused by the last test, so callers may convert the index to
// an unsigned type. out may have been changed even when the result is false.
bool parseIndex(std::string_view s, int& out) {
    if (s.empty())
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= 0;
}

// Describes GameObject by hand so that targets can step into it like into a component. Fields with
// an address are reached in place; those with only get and set act as properties, read into a copy
// and written through the setter.
const reflect::ClassInfo* registerGameObject() {
    auto& info = reflect::Registry::instance().add("GameObject", typeid(GameObject));
    info.isComponent = false;
    // A GameObject is not part of a component, so there is no owner to derive from one. Users pass
    // the object itself, as ownerFor and fieldsAt do.
    info.ownerOf = [](Component*) -> void* { return nullptr; };
    // Returns a reference into info.fields, which grows with the next call. Finish setting up one
    // field before adding another, and do not use an earlier reference afterwards.
    auto field = [&](const char* name, const reflect::TypeInfo* (*type)(),
                     bool readOnly) -> reflect::FieldInfo& {
        reflect::FieldInfo f;
        f.name = name;
        f.type = type;
        f.readOnly = readOnly;
        info.fields.push_back(std::move(f));
        return info.fields.back();
    };
    auto& name = field("name", &reflect::typeOf<std::string>, false);
    name.address = [](void* o) -> void* { return &static_cast<GameObject*>(o)->name; };
    name.get = [](void* o, void* out) {
        *static_cast<std::string*>(out) = static_cast<GameObject*>(o)->name;
    };
    name.set = [](void* o, const void* in) {
        static_cast<GameObject*>(o)->name = *static_cast<const std::string*>(in);
    };
    auto& tag = field("tag", &reflect::typeOf<std::string>, false);
    tag.address = [](void* o) -> void* { return &static_cast<GameObject*>(o)->tag; };
    tag.get = [](void* o, void* out) { *static_cast<std::string*>(out) = static_cast<GameObject*>(o)->tag; };
    tag.set = [](void* o, const void* in) {
        static_cast<GameObject*>(o)->tag = *static_cast<const std::string*>(in);
    };
    // The layer goes through get/set so that a value outside 0..31 never lands in the object.
    auto& layer = field("layer", &reflect::typeOf<int>, false);
    layer.get = [](void* o, void* out) { *static_cast<int*>(out) = static_cast<GameObject*>(o)->layer; };
    // A value outside the range leaves the old layer in place and reports nothing: setting 40 on
    // an object in layer 3 keeps 3.
    layer.set = [](void* o, const void* in) {
        const int v = *static_cast<const int*>(in);
        if (v >= 0 && v < 32)
            static_cast<GameObject*>(o)->layer = v;
    };
    auto& activeSelf = field("activeSelf", &reflect::typeOf<bool>, false);
    activeSelf.get = [](void* o, void* out) {
        *static_cast<bool*>(out) = static_cast<GameObject*>(o)->activeSelf();
    };
    // Goes through setActive and has no address, so a script cannot flip the flag without the work
    // that setActive does.
    activeSelf.set = [](void* o, const void* in) {
        static_cast<GameObject*>(o)->setActive(*static_cast<const bool*>(in));
    };
    // Read-only and without a setter, since it follows from the object and its parents; stepSet
    // refuses to write it.
    auto& activeInHierarchy = field("activeInHierarchy", &reflect::typeOf<bool>, true);
    activeInHierarchy.get = [](void* o, void* out) {
        *static_cast<bool*>(out) = static_cast<GameObject*>(o)->activeInHierarchy();
    };
    reflect::OpInfo setActive;
    setActive.name = "SetActive";
    setActive.arg = &reflect::typeOf<bool>;
    setActive.call = [](void* o, const void* arg) {
        static_cast<GameObject*>(o)->setActive(*static_cast<const bool*>(arg));
    };
    info.ops.push_back(std::move(setActive));
    return &info;
}

// Objects of the loaded scenes by path; scenes still loading are left out.
GameObject* findLoadedByPath(Engine& engine, std::string_view path) {
    // "Level/Door" gives the root name "Level" and the child path "Door". Without a slash, substr
    // takes the whole path as the root name.
    const auto slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (Scene* s : engine.loadedScenes()) {
        if (s->isLoading())
            continue;
        for (const auto& r : s->roots()) {
            if (r->name != rootName || r->pendingDestroy())
                continue;
            if (slash == std::string_view::npos)
                return r.get();
            // A root of the right name without such a child does not end the search, so several
            // roots may share a name. The first match wins, in the order of the scenes and their
            // roots.
            if (GameObject* g = r->findChild(path.substr(slash + 1)))
                return g;
        }
    }
    return nullptr;
}

// Counts matching components across the loaded scenes, subclasses included, and returns the one at
// the zero-based index, or null when there are fewer.
Component* nthOfType(Engine& engine, const reflect::ClassInfo& type, int index) {
    int seen = 0;
    Component* found = nullptr;
    for (Scene* s : engine.loadedScenes()) {
        if (s->isLoading())
            continue;
        for (const auto& r : s->roots()) {
            r->visit(true, [&](const GameObject& g) {
                if (g.pendingDestroy())
                    return true;
                // seen goes up only for a component of the type, because && stops before it
                // otherwise. With index 1 the first match compares 0 and the second compares 1 and
                // is taken. After that seen is past the index, so a later match cannot replace the
                // result.
                for (const auto& c : g.components())
                    if (type.isInstance && type.isInstance(c.get()) && seen++ == index) {
                        found = c.get();
                        return false;
                    }
                return true;
            });
            if (found)
                return found;
        }
    }
    return nullptr;
}

// Sets up the walk at a whole object: a null type marks that no field has been entered yet. For a
// component its game object is recorded too, which is why users test the component first.
void describeStart(script::Resolved& r, Object* o) {
    r.type = nullptr;
    r.address = nullptr;
    if (auto* c = dynamic_cast<Component*>(o)) {
        r.component = c;
        r.object = &c->gameObject();
    } else {
        r.component = nullptr;
        r.object = dynamic_cast<GameObject*>(o);
    }
}

} // namespace

// Registers GameObject on the first call and returns the same entry afterwards, so its address can
// be compared to recognise the class.
const reflect::ClassInfo& gameObjectClass() {
    static const reflect::ClassInfo* info = registerGameObject();
    return *info;
}

// Adapts an object to the kind of reference wanted: a Transform may be given as its object or a
// sibling component, and a GameObject as one of its components. Other combinations come back
// unchanged, without a test that they fit, so the caller still has to check the type.
Object* fitReference(const reflect::TypeInfo& t, Object* o) {
    if (!o)
        return nullptr;
    if (t.targetType == typeid(Transform)) {
        if (auto* g = dynamic_cast<GameObject*>(o))
            return &g->transform();
        if (auto* c = dynamic_cast<Component*>(o))
            return &c->transform();
    }
    if (t.targetType == typeid(GameObject))
        if (auto* c = dynamic_cast<Component*>(o))
            return &c->gameObject();
    return o;
}

// Falls back to "component" for a type that is not registered, so a message always has a word to
// show.
std::string referenceTypeName(const reflect::TypeInfo& t) {
    if (t.targetType == typeid(GameObject))
        return "GameObject";
    if (const reflect::ClassInfo* c = reflect::Registry::instance().find(t.targetType))
        return c->name;
    return "component";
}

const reflect::ClassInfo* classOfObject(const Object& o) {
    if (dynamic_cast<const GameObject*>(&o))
        return &gameObjectClass();
    if (auto* c = dynamic_cast<const Component*>(&o))
        return reflect::Registry::instance().classOf(*c);
    return nullptr;
}

// Gives the pointer that a field's functions of the declaring class expect. ownerOf has to do the
// conversion for a component, because a base class part may sit at another address than the
// Component, and a plain cast to void* would then be wrong.
void* ownerFor(const reflect::ClassInfo& declaring, Object& o) {
    if (auto* g = dynamic_cast<GameObject*>(&o))
        return g;
    if (auto* c = dynamic_cast<Component*>(&o))
        return declaring.ownerOf ? declaring.ownerOf(c) : nullptr;
    return nullptr;
}

// Searches from the class up through its bases, so a field of a derived class hides one of the
// same name further up. For a component the owner comes from the class that declares the field,
// not from cls. owner is left untouched when nothing is found.
const reflect::FieldInfo* findFieldOf(const reflect::ClassInfo& cls, const std::string& name,
                                      Component* component, void* record, void*& owner) {
    for (const reflect::ClassInfo* c = &cls; c; c = c->base())
        for (const auto& f : c->fields)
            if (f.name == name) {
                owner = component ? c->ownerOf(component) : record;
                return &f;
            }
    return nullptr;
}

// Counts subclasses as matches and in the order of the component list, the same way as
// targetString, so the index written there leads back to the same component.
Component* componentOfType(const GameObject& obj, const reflect::ClassInfo& type, int index) {
    int seen = 0;
    for (const auto& c : obj.components())
        if (type.isInstance && type.isInstance(c.get()) && seen++ == index)
            return c.get();
    return nullptr;
}

// The reverse of parsing. For the second Lever on the object "Door" it gives "@Door#Lever[1]"; the
// first gets no index. Empty for null and for a component without an object, and just the object's
// path when the component's class is not registered.
std::string targetString(const Object* o) {
    if (!o)
        return {};
    if (auto* g = dynamic_cast<const GameObject*>(o))
        return "@" + g->path();
    auto* c = dynamic_cast<const Component*>(o);
    // Must come before gameObject(), since a detached component has no object to name.
    if (!c || !c->attached())
        return {};
    const GameObject& g = c->gameObject();
    const reflect::ClassInfo* cls = reflect::Registry::instance().classOf(*c);
    if (!cls)
        return "@" + g.path();
    // The index counts earlier components of the same registered class and its subclasses,
    // which is how "#Type[n]" finds it again.
    int index = 0;
    for (const auto& other : g.components()) {
        if (other.get() == c)
            break;
        if (cls->isInstance && cls->isInstance(other.get()))
            ++index;
    }
    std::string s = "@" + g.path() + "#" + cls->name;
    if (index > 0)
        s += "[" + std::to_string(index) + "]";
    return s;
}

// Splits a target into object path, component type, index and the remaining segments.
// "@Level/Door#Lever[1].slots[2]" gives the path "Level/Door", the type Lever, the index 1 and the
// rest ".slots[2]". Nothing is looked up in the scenes here.
bool parseTarget(std::string_view text, TargetParts& out, std::string& error) {
    out = {};
    if (text.empty() || (text[0] != '@' && text[0] != '#')) {
        error = "a target starts with @ (an object path) or # (a component type)";
        return false;
    }
    std::string_view typePart;
    if (text[0] == '@') {
        out.byPath = true;
        const auto hash = text.find('#');
        // In "@A/B#T" the hash is at 4, so three characters from position 1 give "A/B".
        out.path =
            std::string(text.substr(1, hash == std::string_view::npos ? std::string_view::npos : hash - 1));
        // One leading slash is optional: "@/Door" means the same as "@Door".
        if (!out.path.empty() && out.path.front() == '/')
            out.path.erase(0, 1);
        if (out.path.empty() || out.path.back() == '/' || out.path.find("//") != std::string::npos) {
            error = "\"" + std::string(text) + "\" has no object path";
            return false;
        }
        // Without a "#" everything after the "@" is the path, so dots and brackets there belong to
        // object names and are not read as fields.
        if (hash == std::string_view::npos)
            return true;
        typePart = text.substr(hash + 1);
    } else {
        typePart = text.substr(1);
    }
    // Type names may hold dots ("Qv.CharacterController"): take the longest registered prefix.
    const auto& registry = reflect::Registry::instance();
    std::size_t typeEnd = std::string_view::npos;
    // Tries a prefix at each dot, at the first bracket and at the end, and a later hit overwrites
    // an earlier one. For "Qv.CharacterController.speed" the prefixes end at 2, 22 and the full
    // length; if the second is registered, typeEnd is 22 and ".speed" is left as the rest.
    for (std::size_t i = 0; i <= typePart.size(); ++i) {
        if (i < typePart.size() && typePart[i] != '.' && typePart[i] != '[')
            continue;
        if (registry.find(std::string(typePart.substr(0, i))))
            typeEnd = i;
        if (i < typePart.size() && typePart[i] == '[')
            break;
    }
    if (typeEnd == std::string_view::npos) {
        error = "unknown type in \"" + std::string(text) + "\"";
        return false;
    }
    out.type = registry.find(std::string(typePart.substr(0, typeEnd)));
    // Lets GameObject through so that the next test can give it a message of its own, which says
    // what to write instead.
    if (!out.type->isComponent && out.type != &gameObjectClass()) {
        error = "\"" + out.type->name + "\" is not a component type";
        return false;
    }
    if (out.type == &gameObjectClass()) {
        error = "GameObject is not a component: name the object with @Path";
        return false;
    }
    std::string_view rest = typePart.substr(typeEnd);
    // A bracket directly after the type picks the component. Brackets further on stay in the rest
    // and pick list items.
    if (!rest.empty() && rest[0] == '[') {
        const auto close = rest.find(']');
        if (close == std::string_view::npos || !parseIndex(rest.substr(1, close - 1), out.index)) {
            error = "bad component index in \"" + std::string(text) + "\"";
            return false;
        }
        rest.remove_prefix(close + 1);
    }
    out.rest = std::string(rest);
    return true;
}

// Where a value's fields are: a component, an object or a record (a reference is followed).
struct FieldsAt {
    // Null cls means the value has no fields, such as a number or a list. Otherwise either comp or
    // record is set, and findFieldOf takes the owner from that one.
    const reflect::ClassInfo* cls = nullptr;
    Component* comp = nullptr;
    void* record = nullptr;
};

// Fails only for a null reference or shared record. A value without fields returns true with an
// empty result, because it may still be a list to index into; stepIntoField makes the complaint
// about fields.
bool fieldsAt(const script::Resolved& at, const std::string& where, FieldsAt& out, std::string& error) {
    const auto ofTarget = [&] {
        if (at.component) {
            out.comp = at.component;
            out.cls = reflect::Registry::instance().classOf(*out.comp);
        } else if (at.object) {
            out.cls = &gameObjectClass();
            out.record = at.object;
        }
    };
    // The walk is still at its starting object, where there is no reference to test.
    if (!at.type) {
        ofTarget();
        return true;
    }
    switch (at.type->kind) {
    case reflect::Kind::ObjectRef:
    case reflect::Kind::ComponentRef:
        if (!at.component && !at.object) {
            error = where + " is null";
            return false;
        }
        ofTarget();
        return true;
    case reflect::Kind::SharedRecord:
        // The address holds a shared pointer to the record, so the record itself has to be fetched
        // and may be missing. A plain record lies at the address itself and cannot be null.
        out.record = at.type->sharedGet(at.address);
        if (!out.record) {
            error = where + " is null";
            return false;
        }
        out.cls = at.type->record();
        return true;
    case reflect::Kind::Record:
        out.record = at.address;
        out.cls = at.type->record();
        return true;
    default:
        return true;
    }
}

// "[2]": an item of a list.
bool stepIntoItem(script::Resolved& at, std::string_view& segments, std::string& where, std::string& error) {
    const auto close = segments.find(']');
    int index = 0;
    if (close == std::string_view::npos || !parseIndex(segments.substr(1, close - 1), index)) {
        error = "bad index after " + where;
        return false;
    }
    if (!at.type || at.type->kind != reflect::Kind::List) {
        error = where + " is not a list";
        return false;
    }
    const std::size_t n = at.type->size(at.address);
    // The last valid index is one below the size: with 3 items, [2] works and [3] is refused. The
    // cast is sound because parseIndex refuses negative numbers.
    if (static_cast<std::size_t>(index) >= n) {
        error =
            where + " has " + std::to_string(n) + " items; [" + std::to_string(index) + "] is out of range";
        return false;
    }
    at.address = at.type->at(at.address, static_cast<std::size_t>(index));
    at.type = at.type->element();
    // An item is not a field of its own and has no setter, so the marks of the list's field are
    // cleared. That the list was itself a property's copy is still known from insideCopy.
    at.field = nullptr;
    at.viaProperty = false;
    where += "[" + std::to_string(index) + "]";
    segments.remove_prefix(close + 1);
    return true;
}

// ".Name": a field; a property is read into a copy the target holds.
bool stepIntoField(script::Resolved& at, std::string_view& segments, std::string& where, std::string& error) {
    FieldsAt here;
    if (!fieldsAt(at, where, here, error))
        return false;
    segments.remove_prefix(1);
    // The name ends at the next dot or bracket: ".slots[2].name" gives "slots" and leaves
    // "[2].name" for the next round.
    const auto stop = segments.find_first_of(".[");
    const std::string name(segments.substr(0, stop));
    segments.remove_prefix(stop == std::string_view::npos ? segments.size() : stop);
    if (name.empty()) {
        error = "empty field name after " + where;
        return false;
    }
    if (!here.cls) {
        error = where + " has no fields (it is a " +
                (at.type ? std::string(reflect::kindName(at.type->kind)) : std::string("value")) + ")";
        return false;
    }
    void* owner = nullptr;
    const reflect::FieldInfo* f = findFieldOf(*here.cls, name, here.comp, here.record, owner);
    if (!f) {
        error = here.cls->name + " has no field \"" + name + "\"";
        return false;
    }
    at.field = f;
    at.owner = owner;
    at.type = f->type();
    at.viaProperty = false;
    // A field with an address is used in place, so later writes reach the object. One without is a
    // property whose value needs storage of its own.
    if (f->address) {
        at.address = f->address(owner);
    } else {
        // Without make there is nowhere to put a property's value.
        if (!at.type->make) {
            error = here.cls->name + "." + name + " cannot be read";
            return false;
        }
        at.holder = at.type->make();
        f->get(owner, at.holder.get());
        at.address = at.holder.get();
        at.viaProperty = true;
    }
    where = name;
    return true;
}

// A reference at the end of a step names its target as the object or component.
void followReference(script::Resolved& at) {
    if (!at.type)
        return;
    if (at.type->kind == reflect::Kind::ObjectRef || at.type->kind == reflect::Kind::ComponentRef) {
        // A null reference leaves both pointers null. The walk may end there, and fieldsAt reports
        // it if another segment follows.
        Object* o = at.type->refGet(at.address);
        at.component = dynamic_cast<Component*>(o);
        at.object = at.component ? &at.component->gameObject() : dynamic_cast<GameObject*>(o);
    } else {
        // A plain value names no object. Without the reset, the object that owns the field would
        // still look like what the target leads to.
        at.component = nullptr;
        at.object = nullptr;
    }
}

// Takes one segment per round until none is left. where holds the text for messages and follows
// the last step, for example "slots[2]".
bool navigate(script::Resolved& at, std::string_view segments, std::string& error) {
    std::string where = "the target";
    while (!segments.empty()) {
        // Must be noted before the step, which clears viaProperty. If offset is a property,
        // "#Rig.offset" can be written through its setter, but "#Rig.offset.x" lies inside the
        // copy. The mark stays for the rest of the walk.
        if (at.viaProperty)
            at.insideCopy = true;
        if (segments[0] == '[') {
            // A null reference or record on the way is reported before the index is looked at.
            FieldsAt here;
            if (!fieldsAt(at, where, here, error) || !stepIntoItem(at, segments, where, error))
                return false;
        } else if (segments[0] == '.') {
            if (!stepIntoField(at, segments, where, error))
                return false;
        } else {
            // Reached by text right after a closing bracket, as in "[2]x". A null value is
            // reported first, as the more useful message.
            FieldsAt here;
            if (!fieldsAt(at, where, here, error))
                return false;
            error = "unexpected \"" + std::string(segments) + "\" after " + where;
            return false;
        }
        followReference(at);
    }
    return true;
}

// Returns nothing and fills error at the first stage that fails: the text, the starting object,
// the component or the walk. The result holds plain pointers into live objects, so use it at once
// and resolve again later instead of keeping it.
std::optional<script::Resolved> resolveTarget(Engine& engine, std::string_view target, std::string& error) {
    // Makes sure GameObject is registered, so that following a reference to an object finds its
    // fields.
    gameObjectClass();
    TargetParts parts;
    if (!parseTarget(target, parts, error))
        return std::nullopt;
    script::Resolved r;
    Object* start = nullptr;
    if (parts.byPath) {
        GameObject* g = findLoadedByPath(engine, parts.path);
        if (!g) {
            error = "no object at @" + parts.path;
            return std::nullopt;
        }
        start = g;
        if (parts.type) {
            Component* c = componentOfType(*g, *parts.type, parts.index);
            if (!c) {
                error = "@" + parts.path + " has no " + parts.type->name +
                        (parts.index ? " [" + std::to_string(parts.index) + "]" : std::string());
                return std::nullopt;
            }
            start = c;
        }
    } else {
        // parts.type is set here, because parseTarget accepts a target that starts with "#" only
        // with a registered type.
        start = nthOfType(engine, *parts.type, parts.index);
        if (!start) {
            error = "no " + parts.type->name +
                    (parts.index ? " [" + std::to_string(parts.index) + "]" : std::string()) +
                    " in the loaded scenes";
            return std::nullopt;
        }
    }
    describeStart(r, start);
    if (!navigate(r, parts.rest, error))
        return std::nullopt;
    return r;
}

} // namespace engine
