// Identity of engine objects and Ref<T>, the reference that reads as null once its target
// is destroyed. Every GameObject and Component is an Object; references between them are
// Refs, so "the registered one has been destroyed" is a plain null check.
#pragma once

#include <cstdint>
#include <type_traits>

namespace engine {

class Object {
public:
    Object();
    virtual ~Object();
    // Objects are never copied as a whole; copy-assignment of a derived component copies
    // its authored fields only (used when instantiating templates), never its identity.
    Object(const Object&) = delete;
    Object& operator=(const Object&) { return *this; }

    std::uint32_t slotIndex() const { return slot_; }
    std::uint32_t generation() const { return gen_; }

    // Looks up a live object by slot and generation; null when it has been destroyed.
    static Object* resolve(std::uint32_t slot, std::uint32_t generation);

    // The table behind resolve(), read inline by every Ref access.
    struct Slot {
        Object* ptr = nullptr;
        std::uint32_t gen = 1;
    };
    static inline const Slot* s_slots = nullptr;
    static inline std::uint32_t s_slotCount = 0;

private:
    std::uint32_t slot_;
    std::uint32_t gen_;
};

inline Object* Object::resolve(std::uint32_t slot, std::uint32_t generation) {
    if (slot >= s_slotCount)
        return nullptr;
    const Slot& s = s_slots[slot];
    return s.gen == generation ? s.ptr : nullptr;
}

// A weak, typed reference to an Object. Cheap to copy; never dangles.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { assign(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        assign(static_cast<T*>(other.get()));
    }
    Ref& operator=(T* p) {
        assign(p);
        return *this;
    }

    T* get() const {
        if (slot_ == kNone)
            return nullptr;
        Object* o = Object::resolve(slot_, gen_);
        return o ? ptr_ : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    // True when the reference was set to an object at some point (even if destroyed since).
    bool wasSet() const { return slot_ != kNone; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    static constexpr std::uint32_t kNone = 0xffffffffu;
    void assign(T* p) {
        if (!p) {
            slot_ = kNone;
            ptr_ = nullptr;
            return;
        }
        const Object* o = p;
        slot_ = o->slotIndex();
        gen_ = o->generation();
        ptr_ = p;
    }
    std::uint32_t slot_ = kNone;
    std::uint32_t gen_ = 0;
    T* ptr_ = nullptr;
};

} // namespace engine
