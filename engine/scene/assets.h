// Assets shared by reference: settings records, sounds, animation graphs, timelines. Each is
// loaded once per run (per engine) and shared by every AssetRef that names it; changes made
// while playing last until the program ends.
//
// Registered records (reflect::Record<T>) load from content/assets/NAME.asset.json:
//   {"type": "GroundProbeSettings", "fields": {"Radius": 0.3, "Layers": ["Ground"]}}
// Other modules register loaders for their own asset types by C++ type.
#pragma once

#include "engine/core/engine.h"
#include "engine/reflect/asset_ref.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>

namespace engine {

// Makes the asset named name (a path under the module's folder, checked to stay inside it);
// null with an error text when it cannot.
using AssetLoader = std::function<std::shared_ptr<void>(const std::string& name, std::string& error)>;

// Registered at start-up; a later registration for the same type replaces the earlier one.
void registerAssetLoader(std::type_index type, AssetLoader loader);

// Asset, template and scene names: folders separated by "/", no "..", no absolute paths,
// letters, digits and "_-." only, so a name never leaves its content folder.
bool isSafeContentName(const std::string& name);

// The running engine's content folder (content/ unless a test points the scene manager
// elsewhere), for loaders of other modules.
std::string contentPath(const std::string& relative);

class Assets final : public Subsystem {
public:
    explicit Assets(Engine& engine);
    static Assets& of(Engine& engine) { return engine.subsystem<Assets>(); }

    // The shared asset of a C++ type by name, loading it on first use.
    std::shared_ptr<void> load(std::type_index type, const std::string& name, std::string& error);
    template <class T> AssetRef<T> get(const std::string& name) {
        AssetRef<T> ref;
        std::string error;
        ref.path = name;
        ref.ptr = std::static_pointer_cast<T>(load(typeid(T), name, error));
        if (!ref.ptr)
            logLoadError(name, error);
        return ref;
    }
    std::size_t loadedCount() const { return loaded_.size(); }

private:
    static void logLoadError(const std::string& name, const std::string& error);
    Engine& engine_;
    struct Entry {
        std::type_index type;
        std::shared_ptr<void> asset;
    };
    std::map<std::string, Entry> loaded_;
    std::map<std::string, bool> loading_; // names being loaded (an asset naming itself)
};

} // namespace engine
