// A loaded scene at run time: its name, build index and root objects in order.
// Scene files, loading and the scene manager live in engine/scene; this is the container.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    std::size_t rootCount() const { return roots_.size(); }
    bool isPersistent() const { return persistent_; }
    // While a scene is loading its objects get no lifecycle calls; activation runs them.
    bool isLoading() const { return loading_; }
    bool isLoaded() const { return !loading_ && !unloading_; }
    int handle() const { return handle_; }

private:
    friend class Engine;
    friend class GameObject;
    std::string name_;
    int buildIndex_;
    int handle_ = 0;
    bool persistent_ = false;
    bool loading_ = false;
    bool unloading_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

} // namespace engine
