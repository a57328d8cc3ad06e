/*
 * Builds changed copies of a shared call list and runs its calls. The shared vector is not
 * modified once a list holds it, which lets copies share it. No entries is stored as a null
 * pointer, so each method tests for that first.
 */
#include "engine/core/callback_list.h"

namespace engine {

CallbackList CallbackList::added(Entry e) const {
    auto next = std::make_shared<std::vector<Entry>>();
    if (entries_) {
        next->reserve(entries_->size() + 1);
        *next = *entries_;
    }
    next->push_back(std::move(e));
    return CallbackList(std::move(next));
}

CallbackList CallbackList::removed(const Entry& e) const {
    if (!entries_)
        return *this;
    for (std::size_t i = entries_->size(); i-- > 0;) {
        if ((*entries_)[i] == e) {
            // An empty vector would make empty() false, since it tests only the pointer.
            if (entries_->size() == 1)
                return CallbackList();
            auto next = std::make_shared<std::vector<Entry>>(*entries_);
            next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
            return CallbackList(std::move(next));
        }
    }
    return *this;
}

bool CallbackList::contains(const Entry& e) const {
    if (!entries_)
        return false;
    for (const auto& x : *entries_)
        if (x == e)
            return true;
    return false;
}

void CallbackList::invoke() const {
    if (!entries_)
        return;
    // Hold the list being walked: a callee may replace the owner's list meanwhile.
    const auto hold = entries_;
    for (const auto& e : *hold) {
        // Untracked entries are called without a check, so their target must outlive the call.
        if (e.tracked && !e.alive)
            continue;
        e.call();
    }
}

} // namespace engine
