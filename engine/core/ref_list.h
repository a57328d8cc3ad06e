// Small helpers for lists of Refs that subsystems keep of their components.
#pragma once

#include "engine/core/object.h"

#include <algorithm>
#include <vector>

namespace engine {

// Adds item unless it is listed already.
template <class T>
void addUnique(std::vector<Ref<T>>& list, T& item) {
    for (const auto& r : list)
        if (r.get() == &item)
            return;
    list.push_back(&item);
}

// Takes item out, and every entry whose target is gone with it.
template <class T>
void removeItem(std::vector<Ref<T>>& list, T& item) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Ref<T>& r) { return r.get() == &item || r.get() == nullptr; }),
               list.end());
}

// Vectors lent out for the length of a walk or a query and given back afterwards, keeping their
// storage, so that a steady frame allocates nothing. A lease taken while another one is out
// (a callback that starts the same walk again) gets a vector of its own.
template <class T>
class ScratchVectors {
public:
    class Lease {
    public:
        explicit Lease(ScratchVectors& owner, const std::vector<T>* source = nullptr) : owner_(owner) {
            if (!owner_.spare_.empty()) {
                items_ = std::move(owner_.spare_.back());
                owner_.spare_.pop_back();
            }
            if (source)
                items_.assign(source->begin(), source->end());
        }
        ~Lease() {
            items_.clear();
            owner_.spare_.push_back(std::move(items_));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        std::vector<T>& items() { return items_; }
        auto begin() const { return items_.begin(); }
        auto end() const { return items_.end(); }
        std::size_t size() const { return items_.size(); }
        const T& operator[](std::size_t i) const { return items_[i]; }

    private:
        ScratchVectors& owner_;
        std::vector<T> items_;
    };

    Lease take() { return Lease(*this); }
    // A copy of the list, to walk while the walk's callbacks add to it or take from it.
    Lease copyOf(const std::vector<T>& source) { return Lease(*this, &source); }

private:
    std::vector<std::vector<T>> spare_;
};

} // namespace engine
