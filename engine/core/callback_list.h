// An immutable list of (target, operation) calls with no arguments and no result.
// Adding or removing makes a new list; an invocation walks the list it started with, so a
// change made by a callee takes effect from the next invocation. An empty list is an empty
// value. Entries whose target object has been destroyed are skipped.
#pragma once

#include "engine/core/object.h"

#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

namespace engine {

class CallbackList {
public:
    struct Entry {
        const void* target = nullptr;       // identity of the target
        const std::type_info* type = nullptr; // the target's class, for comparing operations
        unsigned char op[16] = {};          // the operation's identity (member pointer bytes)
        Ref<Object> alive;                  // null when the target is an engine object that died
        bool tracked = false;
        std::function<void()> call;

        friend bool operator==(const Entry& a, const Entry& b) {
            return a.target == b.target && a.type == b.type && std::memcmp(a.op, b.op, sizeof a.op) == 0;
        }
    };

    // An entry calling obj->*method(). Equal entries have the same object and method.
    template <class T>
    static Entry entry(T* obj, void (T::*method)()) {
        static_assert(sizeof(method) <= sizeof(Entry::op), "member pointer too large");
        Entry e;
        e.target = obj;
        e.type = &typeid(T);
        std::memcpy(e.op, &method, sizeof(method));
        if constexpr (std::is_base_of_v<Object, T>) {
            e.alive = static_cast<Object*>(obj);
            e.tracked = true;
        }
        e.call = [obj, method] { (obj->*method)(); };
        return e;
    }

    CallbackList() = default;

    bool empty() const { return !entries_; }
    std::size_t size() const { return entries_ ? entries_->size() : 0; }

    // New lists; this one is unchanged.
    CallbackList added(Entry e) const;
    // Takes out the last entry equal to e; a list without it is returned as it is.
    CallbackList removed(const Entry& e) const;
    bool contains(const Entry& e) const;

    // Calls every entry in order, on the list as it was when the call started.
    void invoke() const;

    friend CallbackList operator+(const CallbackList& l, Entry e) { return l.added(std::move(e)); }
    friend CallbackList operator-(const CallbackList& l, const Entry& e) { return l.removed(e); }

private:
    explicit CallbackList(std::shared_ptr<const std::vector<Entry>> entries) : entries_(std::move(entries)) {}
    std::shared_ptr<const std::vector<Entry>> entries_;
};

} // namespace engine
