// Value types the reflection registry knows: what kind of value a field holds and how to
// reach into it without knowing its C++ type (lists, records, references, events).
#pragma once

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine {
class GameObject;
class Component;
}

namespace engine::reflect {

struct ClassInfo;

enum class Kind {
    Bool,
    Int,
    Float,
    String,
    Enum,
    Vec2,
    Vec3,
    Vec4,
    Rotation, // a Quat, written as Euler degrees
    Color,
    List,         // std::vector<T>
    Record,       // a registered plain struct held by value
    SharedRecord, // std::shared_ptr<Record>: one record several holders point at
    ObjectRef,    // Ref<GameObject>
    ComponentRef, // Ref<Transform> or Ref<SomeComponent>
    Template,     // TemplateRef
    Asset,        // AssetRef<T>
    Event,        // Event or EventT<A>
};

const char* kindName(Kind k);

struct TypeInfo {
    Kind kind = Kind::Int;
    std::string name;               // "int", "List<CustomerOrderData>", "Ref<Transform>", the enum's name...
    std::type_index cpp = typeid(void);

    // Temporaries and copies of a value of this type.
    std::function<std::shared_ptr<void>()> make;
    std::function<void(void* dst, const void* src)> copy;

    // Enum: enumerators in declaration order; the value as an int.
    std::vector<std::pair<std::string, int>> enumerators;
    std::function<int(const void*)> enumGet;
    std::function<void(void*, int)> enumSet;
    std::string enumName(int value) const; // "" when not an enumerator
    bool enumValue(const std::string& name, int& out) const;

    // List: element type and access.
    const TypeInfo* (*element)() = nullptr;
    std::function<std::size_t(const void*)> size;
    std::function<void(void*, std::size_t)> resize;
    std::function<void*(void*, std::size_t)> at;

    // Record and SharedRecord: the record's class (found lazily by C++ type).
    std::type_index recordType = typeid(void);
    const ClassInfo* record() const;
    // SharedRecord: the record an address points at (null when empty), and the holder API.
    std::function<void*(const void*)> sharedGet;
    std::function<void(void*)> sharedReset;                    // a fresh default record
    std::function<void(void*, const void* otherHolder)> sharedAssign; // point at the same record
    std::function<void(void*)> sharedClear;

    // ObjectRef and ComponentRef: the referenced object, and setting it with a type check.
    std::type_index targetType = typeid(void); // GameObject, Transform or the component class
    std::function<Object*(const void*)> refGet;
    std::function<bool(void*, Object*)> refSet; // false when the object is of the wrong kind
    bool refAccepts(Object* o) const;

    // Template and Asset: see template_ref.h / asset_ref.h.
    std::type_index assetType = typeid(void);
    // Asset: the name and the shared asset an AssetRef<T> holds (the pointer as void).
    std::function<const std::string&(const void*)> assetName;
    std::function<std::shared_ptr<void>(const void*)> assetGet;
    std::function<void(void*, const std::string& name, std::shared_ptr<void> asset)> assetSet;

    // Event: its argument type (null for none) and adding configured calls.
    const TypeInfo* (*eventArg)() = nullptr;
    std::function<void(void* ev, EventCallInfo info, Ref<Object> target, std::function<void(const void* arg)> fn)>
        eventAdd;
    std::function<void(void* ev)> eventClear;
    // The listeners added in code; a copy of an instantiated object must not keep the
    // original's.
    std::function<void(void* ev)> eventClearListeners;
    std::function<std::size_t(const void* ev)> eventCallCount;
    std::function<const EventCallInfo&(const void* ev, std::size_t)> eventCallInfo;
    std::function<void(void* ev, const void* arg)> eventInvoke;
};

} // namespace engine::reflect
