// Registering a class with the reflection registry, next to the class in its .cpp file:
//
//   KARVOSSA_REFLECT(GameManager) {
//       reflect::Class<GameManager>("GameManager")
//           .base<Behaviour>()
//           .field("CanDrive", &GameManager::CanDrive)
//           .property("IsReady", &GameManager::isReady)          // read-only run-time state
//           .op("SetControlls", &GameManager::SetControlls)      // zero or one argument
//           .op("Init", &GameManager::Init);
//   }
//   KARVOSSA_REFLECT(DrugItems) { reflect::Enum<DrugItems>("DrugItems", {{"Marijuana", 0}, ...}); }
//
// Records (plain structs) register with reflect::Record<T>; they have fields but no ops.
// Operation arguments may be bool, int, float, std::string, a registered enum, or a pointer
// to GameObject, Transform or a component class (passed as a Ref and resolved by callers).
#pragma once

#include "engine/reflect/type_of.h"

#include <string>
#include <type_traits>
#include <utility>

namespace engine::reflect {

namespace detail {

template <class A>
struct ArgStorage {
    using Decayed = std::remove_cv_t<std::remove_reference_t<A>>;
    // Pointer arguments travel as Refs of the pointee.
    using type = std::conditional_t<std::is_pointer_v<Decayed>, Ref<std::remove_pointer_t<Decayed>>, Decayed>;
};

template <class A>
decltype(auto) passArg(const void* arg) {
    using D = std::remove_cv_t<std::remove_reference_t<A>>;
    using S = typename ArgStorage<A>::type;
    if constexpr (std::is_pointer_v<D>)
        return static_cast<const S*>(arg)->get();
    else
        return *static_cast<const S*>(arg);
}

} // namespace detail

template <class T, bool IsComponent>
class Builder {
public:
    explicit Builder(const char* name) : info_(Registry::instance().add(name, typeid(T))) {
        info_.isComponent = IsComponent;
        if constexpr (IsComponent) {
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
                info_.create = [] { return std::unique_ptr<Component>(new T()); };
            if constexpr (std::is_copy_assignable_v<T>)
                info_.copyComponent = [](Component& d, const Component& s) {
                    static_cast<T&>(d) = static_cast<const T&>(s);
                };
            info_.ownerOf = [](Component* c) -> void* { return static_cast<T*>(c); };
            info_.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        } else {
            info_.makeRecord = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
            info_.copyRecord = [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); };
            info_.ownerOf = [](Component*) -> void* { return nullptr; };
        }
    }

    template <class B>
    Builder& base() {
        static_assert(std::is_base_of_v<B, T>);
        info_.baseCpp = typeid(B);
        return *this;
    }

    template <class F, class C>
    Builder& field(const char* name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.type = &typeOf<F>;
        f.address = [member](void* o) -> void* { return &(static_cast<T*>(o)->*member); };
        f.get = [member](void* o, void* out) { *static_cast<F*>(out) = static_cast<T*>(o)->*member; };
        f.set = [member](void* o, const void* in) { static_cast<T*>(o)->*member = *static_cast<const F*>(in); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A read-only value computed by a const method.
    template <class R, class C>
    Builder& property(const char* name, R (C::*getter)() const) {
        using V = std::remove_cv_t<std::remove_reference_t<R>>;
        FieldInfo f;
        f.name = name;
        f.type = &typeOf<V>;
        f.readOnly = true;
        f.get = [getter](void* o, void* out) { *static_cast<V*>(out) = (static_cast<T*>(o)->*getter)(); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A value read and written through methods.
    template <class R, class C, class A, class C2>
    Builder& property(const char* name, R (C::*getter)() const, void (C2::*setter)(A)) {
        using V = std::remove_cv_t<std::remove_reference_t<R>>;
        FieldInfo f;
        f.name = name;
        f.type = &typeOf<V>;
        f.get = [getter](void* o, void* out) { *static_cast<V*>(out) = (static_cast<T*>(o)->*getter)(); };
        f.set = [setter](void* o, const void* in) { (static_cast<T*>(o)->*setter)(*static_cast<const V*>(in)); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class R, class C>
    Builder& op(const char* name, R (C::*fn)()) {
        OpInfo o;
        o.name = name;
        o.call = [fn](void* owner, const void*) { (static_cast<T*>(owner)->*fn)(); };
        info_.ops.push_back(std::move(o));
        return *this;
    }

    template <class R, class C, class A>
    Builder& op(const char* name, R (C::*fn)(A)) {
        using S = typename detail::ArgStorage<A>::type;
        OpInfo o;
        o.name = name;
        o.arg = &typeOf<S>;
        o.call = [fn](void* owner, const void* arg) {
            (static_cast<T*>(owner)->*fn)(detail::passArg<A>(arg));
        };
        info_.ops.push_back(std::move(o));
        return *this;
    }

    ClassInfo& info() { return info_; }

private:
    ClassInfo& info_;
};

template <class T>
using Class = Builder<T, true>;
template <class T>
using Record = Builder<T, false>;

template <class E>
void Enum(const char* name, std::vector<std::pair<std::string, int>> values) {
    static_assert(std::is_enum_v<E>);
    Registry::instance().addEnum(typeid(E), name, std::move(values));
}

} // namespace engine::reflect

// Runs the block once at start-up. Use one per class, in the class's .cpp file.
#define KARVOSSA_REFLECT_CAT2(a, b) a##b
#define KARVOSSA_REFLECT_CAT(a, b) KARVOSSA_REFLECT_CAT2(a, b)
#define KARVOSSA_REFLECT(Name)                                                                               \
    static void KARVOSSA_REFLECT_CAT(karvossaReflect_, Name)();                                              \
    [[maybe_unused]] static const bool KARVOSSA_REFLECT_CAT(karvossaReflected_, Name) =                      \
        (KARVOSSA_REFLECT_CAT(karvossaReflect_, Name)(), true);                                              \
    static void KARVOSSA_REFLECT_CAT(karvossaReflect_, Name)()
