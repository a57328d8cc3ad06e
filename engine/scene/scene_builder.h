// Making scene objects from scene files (content/scenes/NAME.scene.json) and template files
// (content/templates/NAME.template.json). The file format is described in
// docs/scene-format.md. Objects are made without lifecycle calls: roots are held objects in
// a scene that is still loading, or an instantiated copy that is released afterwards.
#pragma once

#include "engine/core/object.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Engine;
class GameObject;
class Scene;

class SceneBuilder {
public:
    ~SceneBuilder();
    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    // Reads and parses a scene file; null and an error naming the file when it cannot.
    static std::unique_ptr<SceneBuilder> open(Engine& engine, const std::string& file, std::string& error);

    // Entries of the file (objects and template instances); a template instance counts once.
    std::size_t total() const;
    std::size_t made() const;
    bool allMade() const { return made() >= total(); }

    // Makes up to budget entries (all when budget is 0) into the scene, which is loading.
    bool makeObjects(Scene& scene, std::size_t budget, std::string& error);
    // Once every entry is made: field values, references and event bindings.
    bool finish(std::string& error);
    // The roots made, in file order; they are held until the caller releases them.
    const std::vector<Ref<GameObject>>& roots() const;

private:
    struct Impl;
    explicit SceneBuilder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A held copy of a template file under parent (or a root of scene); null and an error naming
// the file, object and field when the template cannot be made. The caller places the copy
// and releases it.
GameObject* buildTemplateCopy(Engine& engine, const std::string& name, GameObject* parent, Scene* scene,
                              std::string& error);

// Whether a template file exists and parses (cached per engine).
bool templateReadable(Engine& engine, const std::string& name, std::string& error);
// Forgets the parsed templates (the content folder changed).
void forgetTemplates(Engine& engine);

} // namespace engine
