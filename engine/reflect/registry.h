// The registry of reflected classes: component types and plain records with their fields
// and the operations authored events and scripts may call. Registered names are the class
// names; the Qv framework's classes register as "Qv.Name".
#pragma once

#include "engine/reflect/types.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {
class Component;
}

namespace engine::reflect {

struct FieldInfo {
    std::string name;
    const TypeInfo* (*type)() = nullptr;
    bool readOnly = false; // properties without a setter, run-time state
    // Plain member fields have an address (lists and records are navigated through it);
    // properties only get and set whole values (of the field's C++ type).
    std::function<void*(void* owner)> address;
    std::function<void(void* owner, void* out)> get;
    std::function<void(void* owner, const void* in)> set;
};

struct OpInfo {
    std::string name;
    const TypeInfo* (*arg)() = nullptr; // null for an operation without argument
    // owner is the object the class describes (a Component* cast to void* for components);
    // arg points at a value of the argument's type, or is null.
    std::function<void(void* owner, const void* arg)> call;
};

struct ClassInfo {
    std::string name;
    std::type_index cpp = typeid(void);
    std::type_index baseCpp = typeid(void);
    bool isComponent = false;
    std::function<std::unique_ptr<Component>()> create;                 // components
    std::function<void(Component& dst, const Component& src)> copyComponent;
    // For records and components alike: a default value and a copy (owner pointers).
    std::function<std::shared_ptr<void>()> makeRecord;
    std::function<void(void* dst, const void* src)> copyRecord;
    // Turns a Component* into the owner pointer the accessors expect (records: identity).
    std::function<void*(Component*)> ownerOf;
    std::function<bool(const Component*)> isInstance; // components: a dynamic type check
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    const ClassInfo* base() const;
    bool isA(const ClassInfo& other) const; // itself or a subclass of other
    // Own fields first, then the base's, so a subclass may shadow a name.
    const FieldInfo* findField(const std::string& name) const;
    std::vector<const FieldInfo*> allFields() const; // base first, declaration order
    std::vector<const OpInfo*> findOps(const std::string& name) const;
};

class Registry {
public:
    static Registry& instance();

    ClassInfo& add(const std::string& name, std::type_index cpp);
    const ClassInfo* find(const std::string& name) const;
    const ClassInfo* find(std::type_index cpp) const;
    // The most derived registered class of a component (walks C++ bases the registry knows).
    const ClassInfo* classOf(const Component& c) const;
    const std::map<std::string, std::unique_ptr<ClassInfo>>& all() const { return byName_; }

    // Enums are registered by name with their enumerators.
    void addEnum(std::type_index cpp, std::string name, std::vector<std::pair<std::string, int>> values);
    const std::pair<std::string, std::vector<std::pair<std::string, int>>>* findEnum(std::type_index cpp) const;

    // Components of a class, created by name (scene files, scripts).
    std::unique_ptr<Component> create(const std::string& name) const;

private:
    std::map<std::string, std::unique_ptr<ClassInfo>> byName_;
    std::map<std::type_index, ClassInfo*> byType_;
    std::map<std::type_index, std::pair<std::string, std::vector<std::pair<std::string, int>>>> enums_;
};

} // namespace engine::reflect
