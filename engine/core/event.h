// Authored events: calls configured in scene files (bound when the scene loads) followed by
// listeners added in code. removeAllListeners removes only the code listeners.
#pragma once

#include "engine/core/object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// One configured call, as a scene file states it, kept for dumps and diagnostics.
struct EventCallInfo {
    std::string target;    // target path as written ("@City/Supplier#DrugSupplier")
    std::string operation; // operation name
    std::string argument;  // the constant argument as JSON text, empty when none
};

template <class... Args>
class EventT {
public:
    using Fn = std::function<void(Args...)>;

    // Configured calls; the scene loader fills these. The call is skipped when its target died.
    void addPersistentCall(EventCallInfo info, Ref<Object> target, Fn fn) {
        persistent_.push_back({std::move(info), target, std::move(fn)});
    }
    void clearPersistentCalls() { persistent_.clear(); }
    std::size_t persistentCallCount() const { return persistent_.size(); }
    const EventCallInfo& persistentCallInfo(std::size_t i) const { return persistent_[i].info; }

    // Code listeners.
    std::uint64_t addListener(Fn fn) {
        listeners_.push_back({++nextId_, std::move(fn)});
        return nextId_;
    }
    void removeListener(std::uint64_t id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->first == id) {
                listeners_.erase(it);
                return;
            }
    }
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    // Configured calls first, then listeners, each on a copy of the lists, so a callee that
    // changes the event affects the next invocation only.
    void invoke(Args... args) const {
        const auto calls = persistent_;
        for (const auto& c : calls) {
            if (c.target.wasSet() && !c.target)
                continue;
            if (c.fn)
                c.fn(args...);
        }
        const auto ls = listeners_;
        for (const auto& l : ls)
            l.second(args...);
    }

private:
    struct Persistent {
        EventCallInfo info;
        Ref<Object> target;
        Fn fn;
    };
    std::vector<Persistent> persistent_;
    std::vector<std::pair<std::uint64_t, Fn>> listeners_;
    std::uint64_t nextId_ = 0;
};

using Event = EventT<>;

} // namespace engine
