// Authored events: calls configured in scene files (bound when the scene loads) followed by
// listeners added in code. removeAllListeners removes only the code listeners.
#pragma once

#include "engine/core/object.h"

#include <cstdint>
#include <functional>
#include <memory>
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
        auto next = persistent_ ? std::make_shared<std::vector<Persistent>>(*persistent_)
                                : std::make_shared<std::vector<Persistent>>();
        next->push_back({std::move(info), target, std::move(fn)});
        persistent_ = std::move(next);
    }
    void clearPersistentCalls() { persistent_.reset(); }
    std::size_t persistentCallCount() const { return persistent_ ? persistent_->size() : 0; }
    const EventCallInfo& persistentCallInfo(std::size_t i) const { return (*persistent_)[i].info; }

    // Code listeners.
    std::uint64_t addListener(Fn fn) {
        auto next = listeners_ ? std::make_shared<std::vector<Listener>>(*listeners_)
                               : std::make_shared<std::vector<Listener>>();
        next->push_back({++nextId_, std::move(fn)});
        listeners_ = std::move(next);
        return nextId_;
    }
    void removeListener(std::uint64_t id) {
        if (!listeners_)
            return;
        for (std::size_t i = 0; i < listeners_->size(); ++i)
            if ((*listeners_)[i].first == id) {
                auto next = std::make_shared<std::vector<Listener>>(*listeners_);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                listeners_ = std::move(next);
                return;
            }
    }
    void removeAllListeners() { listeners_.reset(); }
    std::size_t listenerCount() const { return listeners_ ? listeners_->size() : 0; }

    // Configured calls first, then listeners, each on the lists as they were when the call
    // began, so a callee that changes the event affects the next invocation only. The lists
    // are never changed in place (a change makes new ones), so holding them costs no copy.
    void invoke(Args... args) const {
        if (const auto calls = persistent_)
            for (const auto& c : *calls) {
                if (c.target.wasSet() && !c.target)
                    continue;
                if (c.fn)
                    c.fn(args...);
            }
        if (const auto ls = listeners_)
            for (const auto& l : *ls)
                l.second(args...);
    }

private:
    struct Persistent {
        EventCallInfo info;
        Ref<Object> target;
        Fn fn;
    };
    using Listener = std::pair<std::uint64_t, Fn>;
    std::shared_ptr<const std::vector<Persistent>> persistent_;
    std::shared_ptr<const std::vector<Listener>> listeners_;
    std::uint64_t nextId_ = 0;
};

using Event = EventT<>;

} // namespace engine
