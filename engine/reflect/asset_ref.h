// A reference to an asset shared by reference (a settings record, a sound, a sprite, an
// animation graph). Assets are loaded once per run and shared by everything that names them;
// changes made while playing last until the program ends.
#pragma once

#include <memory>
#include <string>

namespace engine {

template <class T>
struct AssetRef {
    std::string path; // asset name as written in scene files, without the "asset:" prefix
    std::shared_ptr<T> ptr;

    T* get() const { return ptr.get(); }
    T* operator->() const { return ptr.get(); }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return static_cast<bool>(ptr); }
};

} // namespace engine
