// typeOf<T>(): the TypeInfo of a C++ value type, built once per type. Supported: bool, int,
// float, std::string, registered enums, Vec2/Vec3/Vec4, Quat, Color, std::vector<T>,
// registered records by value or by std::shared_ptr, Ref<GameObject>, Ref<Transform>,
// Ref<Component types>, TemplateRef, AssetRef<T>, Event and EventT<A>.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/registry.h"
#include "engine/reflect/template_ref.h"
#include "engine/reflect/types.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine::reflect {

// Declared ahead because the list and event builders below refer to typeOf for their element and
// argument types.
template <class T>
const TypeInfo* typeOf();

namespace detail {

// Each of these traits is false for a general type; the matching specialisation turns it true and
// exposes the inner type, which build() and the fill functions use to pick and fill a branch.
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Elem = T;
};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {
    using Elem = T;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Elem = T;
};
template <class T>
struct IsAsset : std::false_type {};
template <class T>
struct IsAsset<AssetRef<T>> : std::true_type {
    using Elem = T;
};
template <class T>
struct IsEvent : std::false_type {};
// The event without argument reports void, which fillEvent tests to choose the call signature.
template <>
struct IsEvent<EventT<>> : std::true_type {
    using Arg = void;
};
template <class A>
struct IsEvent<EventT<A>> : std::true_type {
    using Arg = A;
};

template <class T>
void fillCommon(TypeInfo& t) {
    t.cpp = typeid(T);
    // make_shared<T>() value-initialises, so a temporary int starts at 0 and a bool at false. The
    // shared_ptr<void> still destroys the value as a T.
    t.make = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
    // Both pointers must address a T; the casts check nothing.
    t.copy = [](void* dst, const void* src) { *static_cast<T*>(dst) = *static_cast<const T*>(src); };
}

// Names of enums come from the registry; the TypeInfo looks them up when first built, so an
// enum must be registered before a field of its type is first used (registration at start-up).
void fillEnum(TypeInfo& t, std::type_index cpp);

// The value kinds that need nothing but a kind and a name.
template <class T>
constexpr bool kPlain = std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                        std::is_same_v<T, std::string> || std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
                        std::is_same_v<T, Vec4> || std::is_same_v<T, Quat> || std::is_same_v<T, Color> ||
                        std::is_same_v<T, TemplateRef>;

// The branches must cover the same types as kPlain. A type added there but not here would keep the
// default Kind::Int and an empty name. The names can differ from those of kindName: a Color is
// "Color" here and "colour" there.
template <class T>
void fillPlain(TypeInfo& t) {
    const auto set = [&](Kind kind, const char* name) {
        t.kind = kind;
        t.name = name;
    };
    if constexpr (std::is_same_v<T, bool>)
        set(Kind::Bool, "bool");
    else if constexpr (std::is_same_v<T, int>)
        set(Kind::Int, "int");
    else if constexpr (std::is_same_v<T, float>)
        set(Kind::Float, "float");
    else if constexpr (std::is_same_v<T, std::string>)
        set(Kind::String, "string");
    else if constexpr (std::is_same_v<T, Vec2>)
        set(Kind::Vec2, "Vector2");
    else if constexpr (std::is_same_v<T, Vec3>)
        set(Kind::Vec3, "Vector3");
    else if constexpr (std::is_same_v<T, Vec4>)
        set(Kind::Vec4, "Vector4");
    else if constexpr (std::is_same_v<T, Quat>)
        set(Kind::Rotation, "Rotation");
    else if constexpr (std::is_same_v<T, Color>)
        set(Kind::Color, "Color");
    else if constexpr (std::is_same_v<T, TemplateRef>)
        set(Kind::Template, "Template");
}

template <class T>
void fillList(TypeInfo& t) {
    using E = typename IsVector<T>::Elem;
    t.kind = Kind::List;
    t.element = &typeOf<E>;
    // Building a list's name builds its element type first, so a vector of vectors of int becomes
    // "List<List<int>>". Records end this nesting, since their own fields are not visited here.
    t.name = "List<" + typeOf<E>()->name + ">";
    t.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
    t.resize = [](void* p, std::size_t n) { static_cast<T*>(p)->resize(n); };
    // No bounds check, so i must be below size(). The address lasts until a resize or another
    // change moves the vector's storage.
    t.at = [](void* p, std::size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
}

template <class T>
void fillShared(TypeInfo& t) {
    using E = typename IsShared<T>::Elem;
    t.kind = Kind::SharedRecord;
    // Only the C++ type is stored; TypeInfo::record() looks the class up when asked, so the record
    // may be registered after this TypeInfo is built.
    t.recordType = typeid(E);
    t.name = "Shared<record>";
    t.sharedGet = [](const void* p) -> void* { return static_cast<const T*>(p)->get(); };
    // Replaces the record for this holder alone. If two holders share a record and one is reset,
    // the other keeps the old one with its values.
    t.sharedReset = [](void* p) { *static_cast<T*>(p) = std::make_shared<E>(); };
    // Copies the pointer, not the record, so a change made through either holder is then seen by
    // both. The other holder must be of the same shared_ptr type.
    t.sharedAssign = [](void* p, const void* o) { *static_cast<T*>(p) = *static_cast<const T*>(o); };
    t.sharedClear = [](void* p) { static_cast<T*>(p)->reset(); };
}

template <class T>
void fillRef(TypeInfo& t) {
    using E = typename IsRef<T>::Elem;
    t.kind = std::is_same_v<E, GameObject> ? Kind::ObjectRef : Kind::ComponentRef;
    t.targetType = typeid(E);
    t.name = "Ref";
    // Callers get an Object* whatever E is; the cast from E* makes any pointer adjustment the
    // conversion needs.
    t.refGet = [](const void* p) -> Object* {
        E* e = static_cast<const T*>(p)->get();
        return e ? static_cast<Object*>(e) : nullptr;
    };
    t.refSet = [](void* p, Object* o) {
        if (!o) {
            *static_cast<T*>(p) = nullptr;
            return true;
        }
        // The run-time check accepts E and its subclasses. On a mismatch the reference keeps its
        // former target and the caller gets false.
        E* e = dynamic_cast<E*>(o);
        if (!e)
            return false;
        *static_cast<T*>(p) = e;
        return true;
    };
}

template <class T>
void fillAsset(TypeInfo& t) {
    using E = typename IsAsset<T>::Elem;
    t.kind = Kind::Asset;
    t.assetType = typeid(E);
    t.name = "Asset";
    // Returns a reference into the AssetRef itself, so it must not outlive that holder, and it
    // changes with the next assetSet.
    t.assetName = [](const void* p) -> const std::string& { return static_cast<const T*>(p)->path; };
    t.assetGet = [](const void* p) { return std::static_pointer_cast<void>(static_cast<const T*>(p)->ptr); };
    t.assetSet = [](void* p, const std::string& name, std::shared_ptr<void> asset) {
        static_cast<T*>(p)->path = name;
        // The cast from void is unchecked: the asset must really be an E, which a caller can
        // establish beforehand by comparing with assetType. A null asset leaves the name set with
        // an empty pointer.
        static_cast<T*>(p)->ptr = std::static_pointer_cast<E>(std::move(asset));
    };
}

template <class T>
void fillEvent(TypeInfo& t) {
    using A = typename IsEvent<T>::Arg;
    t.kind = Kind::Event;
    t.name = "Event";
    // Both branches give callers one handler form taking a const void*, so they can add calls
    // without knowing the event's type.
    if constexpr (std::is_void_v<A>) {
        t.eventAdd = [](void* ev, EventCallInfo info, Ref<Object> target, std::function<void(const void*)> fn) {
            // With no argument to pass on, the handler receives null.
            static_cast<T*>(ev)->addPersistentCall(std::move(info), target, [fn] { fn(nullptr); });
        };
        t.eventInvoke = [](void* ev, const void*) { static_cast<T*>(ev)->invoke(); };
    } else {
        t.eventArg = &typeOf<A>;
        t.eventAdd = [](void* ev, EventCallInfo info, Ref<Object> target, std::function<void(const void*)> fn) {
            // The handler gets the address of this lambda's own parameter, valid during the call
            // alone; a handler that needs the value later must copy it.
            static_cast<T*>(ev)->addPersistentCall(std::move(info), target, [fn](A a) { fn(&a); });
        };
        // Here the argument is dereferenced, so it must be non-null and point at an A, unlike the
        // version above, which ignores it.
        t.eventInvoke = [](void* ev, const void* a) { static_cast<T*>(ev)->invoke(*static_cast<const A*>(a)); };
    }
    t.eventClear = [](void* ev) { static_cast<T*>(ev)->clearPersistentCalls(); };
    t.eventClearListeners = [](void* ev) { static_cast<T*>(ev)->removeAllListeners(); };
    t.eventCallCount = [](const void* ev) { return static_cast<const T*>(ev)->persistentCallCount(); };
    t.eventCallInfo = [](const void* ev, std::size_t i) -> const EventCallInfo& {
        return static_cast<const T*>(ev)->persistentCallInfo(i);
    };
}

// The order of the tests matters: strings, vectors, references and events are classes too, so the
// general class branch has to come after them or they would be taken for records.
template <class T>
TypeInfo build() {
    TypeInfo t;
    if constexpr (kPlain<T>) {
        fillPlain<T>(t);
    } else if constexpr (std::is_enum_v<T>) {
        t.kind = Kind::Enum;
        fillEnum(t, typeid(T));
        t.enumGet = [](const void* p) { return static_cast<int>(*static_cast<const T*>(p)); };
        // Any int is stored, whether or not it is an enumerator; a caller that cares can test the
        // value with enumName first.
        t.enumSet = [](void* p, int v) { *static_cast<T*>(p) = static_cast<T>(v); };
    } else if constexpr (IsVector<T>::value) {
        fillList<T>(t);
    } else if constexpr (IsShared<T>::value) {
        fillShared<T>(t);
    } else if constexpr (IsRef<T>::value) {
        fillRef<T>(t);
    } else if constexpr (IsAsset<T>::value) {
        fillAsset<T>(t);
    } else if constexpr (IsEvent<T>::value) {
        fillEvent<T>(t);
    } else if constexpr (std::is_class_v<T>) {
        // A registered plain record held by value.
        t.kind = Kind::Record;
        t.recordType = typeid(T);
        t.name = "Record";
    } else {
        // The condition depends on T, so it fails only when a type reaches this branch, not
        // whenever the header is included.
        static_assert(sizeof(T) == 0, "this type cannot be reflected");
    }
    // Types that cannot be both default-constructed and copy-assigned still get a TypeInfo, but
    // make and copy stay empty, so test them before calling.
    if constexpr (std::is_copy_assignable_v<T> && std::is_default_constructible_v<T>)
        fillCommon<T>(t);
    else
        t.cpp = typeid(T);
    return t;
}

} // namespace detail

template <class T>
const TypeInfo* typeOf() {
    // One static per T gives each type a single address for the whole run, so the pointer can be
    // kept. Its first use may build other types on the way, as a list does with its element.
    static const TypeInfo info = detail::build<T>();
    return &info;
}

} // namespace engine::reflect
