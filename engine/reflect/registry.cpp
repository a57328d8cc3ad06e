/*
 * Keeps one table of classes, filled by registrations and then searched by name or by C++ type.
 * The first call of Registry::instance also registers the core classes, so later registrations and
 * lookups find them in place. ClassInfo links to its base by type rather than by pointer, and the
 * member searches walk that chain from the most derived class upwards. TypeInfo reaches back into
 * the same table for the class of a record and the enumerators of an enum.
 */
#include "engine/reflect/registry.h"

#include "engine/core/component.h"
#include "engine/reflect/type_of.h"

namespace engine::reflect {

const char* kindName(Kind k) {
    switch (k) {
    case Kind::Bool:
        return "bool";
    case Kind::Int:
        return "int";
    case Kind::Float:
        return "float";
    case Kind::String:
        return "string";
    case Kind::Enum:
        return "enum";
    case Kind::Vec2:
        return "Vector2";
    case Kind::Vec3:
        return "Vector3";
    case Kind::Vec4:
        return "Vector4";
    case Kind::Rotation:
        return "rotation";
    case Kind::Color:
        return "colour";
    case Kind::List:
        return "list";
    case Kind::Record:
        return "record";
    case Kind::SharedRecord:
        return "shared record";
    case Kind::ObjectRef:
        return "object reference";
    case Kind::ComponentRef:
        return "component reference";
    case Kind::Template:
        return "template";
    case Kind::Asset:
        return "asset";
    case Kind::Event:
        return "event";
    }
    // Reached when k holds a number outside the enumerators; leaving out a default label lets
    // compilers warn about a Kind not handled above.
    return "?";
}

// When two enumerators share a value, the first one registered gives the name.
std::string TypeInfo::enumName(int value) const {
    for (const auto& [n, v] : enumerators)
        if (v == value)
            return n;
    return {};
}

// Leaves out untouched when the name is unknown, so a caller's default survives.
bool TypeInfo::enumValue(const std::string& n, int& out) const {
    for (const auto& [name, v] : enumerators)
        if (name == n) {
            out = v;
            return true;
        }
    return false;
}

const ClassInfo* TypeInfo::record() const { return Registry::instance().find(recordType); }

// Tries the assignment on a temporary reference, so the real field is not altered by the question.
// Null is accepted because a reference may be cleared.
bool TypeInfo::refAccepts(Object* o) const {
    if (!o)
        return true;
    if (!make || !refSet)
        return false;
    auto tmp = make();
    return refSet(tmp.get(), o);
}

// Copies the name and enumerators into t, so a later addEnum for the same type does not change a
// TypeInfo already built.
void detail::fillEnum(TypeInfo& t, std::type_index cpp) {
    if (const auto* e = Registry::instance().findEnum(cpp)) {
        t.name = e->first;
        t.enumerators = e->second;
    } else {
        t.name = cpp.name();
    }
}

// typeid(void) marks a class without a base. Looking the base up on each call lets a subclass be
// registered before its base.
const ClassInfo* ClassInfo::base() const {
    return baseCpp == typeid(void) ? nullptr : Registry::instance().find(baseCpp);
}

bool ClassInfo::isA(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->base())
        if (c == &other)
            return true;
    return false;
}

// The result points into the class's fields vector, so adding fields to that class later may
// invalidate it.
const FieldInfo* ClassInfo::findField(const std::string& n) const {
    for (const ClassInfo* c = this; c; c = c->base())
        for (const auto& f : c->fields)
            if (f.name == n)
                return &f;
    return nullptr;
}

// Collects the chain from derived to base, then reads it backwards. A name shadowed in a subclass
// appears twice, the base's entry first.
std::vector<const FieldInfo*> ClassInfo::allFields() const {
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = this; c; c = c->base())
        chain.push_back(c);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& f : (*it)->fields)
            out.push_back(&f);
    return out;
}

// Gathers overloads and same-named base operations alike, the most derived class first, and leaves
// the choice to the caller.
std::vector<const OpInfo*> ClassInfo::findOps(const std::string& n) const {
    std::vector<const OpInfo*> out;
    for (const ClassInfo* c = this; c; c = c->base())
        for (const auto& o : c->ops)
            if (o.name == n)
                out.push_back(&o);
    return out;
}

namespace detail {
void registerCoreTypes();
}

Registry& Registry::instance() {
    static Registry r;
    static bool coreRegistered = false;
    if (!coreRegistered) {
        // Set before the call because registerCoreTypes comes back through instance(); setting it
        // afterwards would recurse without end.
        coreRegistered = true;
        detail::registerCoreTypes();
    }
    return r;
}

// The ClassInfo lives behind a unique_ptr, so the returned reference stays valid as the map grows.
// Adding a known name again returns the same entry with its fields and operations kept.
ClassInfo& Registry::add(const std::string& name, std::type_index cpp) {
    auto& slot = byName_[name];
    if (!slot)
        slot = std::make_unique<ClassInfo>();
    slot->name = name;
    slot->cpp = cpp;
    byType_[cpp] = slot.get();
    return *slot;
}

const ClassInfo* Registry::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ClassInfo* Registry::find(std::type_index cpp) const {
    auto it = byType_.find(cpp);
    return it == byType_.end() ? nullptr : it->second;
}

const ClassInfo* Registry::classOf(const Component& c) const {
    if (const ClassInfo* exact = find(std::type_index(typeid(c))))
        return exact;
    // An unregistered subclass: the deepest registered class it is an instance of.
    const ClassInfo* best = nullptr;
    // Starts below zero so that a class without a registered base, at depth 0, can still win. For
    // an unregistered subclass of Behaviour, Component scores 0 and Behaviour 1, so Behaviour is
    // chosen.
    int bestDepth = -1;
    for (const auto& [n, info] : byName_) {
        if (!info->isComponent || !info->isInstance || !info->isInstance(&c))
            continue;
        int depth = 0;
        for (const ClassInfo* b = info->base(); b; b = b->base())
            ++depth;
        // The strict comparison keeps the first class in name order when depths are equal.
        if (depth > bestDepth) {
            best = info.get();
            bestDepth = depth;
        }
    }
    return best;
}

void Registry::addEnum(std::type_index cpp, std::string name, std::vector<std::pair<std::string, int>> values) {
    enums_[cpp] = {std::move(name), std::move(values)};
}

const std::pair<std::string, std::vector<std::pair<std::string, int>>>* Registry::findEnum(std::type_index cpp) const {
    auto it = enums_.find(cpp);
    return it == enums_.end() ? nullptr : &it->second;
}

// Null for an unknown name, and also for records and for abstract or not default-constructible
// components, whose create is left empty.
std::unique_ptr<Component> Registry::create(const std::string& name) const {
    const ClassInfo* c = find(name);
    if (!c || !c->create)
        return nullptr;
    return c->create();
}

} // namespace engine::reflect
