// The build of scene and template files into objects, shared by the files that make it: the
// objects, components and field values (scene_build.cpp), template instances and their cache
// (scene_build_templates.cpp) and the scene builder over them (scene_builder.cpp). Internal to
// engine/scene: only those files include it, since it brings nlohmann-json.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/reflect/registry.h"
#include "engine/scene/targets.h"

#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::scene_detail {

using nlohmann::json;

struct Doc {
    std::string file; // the path, for messages
    json root;
};

// A file read and parsed; null and an error naming the file when it cannot be.
std::shared_ptr<Doc> parseFile(const std::string& path, std::string& error);
// False with the first key of obj that is not one of keys.
bool onlyKeys(const json& obj, std::initializer_list<const char*> keys, std::string& unknown);
// Files without a version are version 1; any other version is refused.
bool checkVersion(const json& root, const std::string& file, std::string& error);

struct TemplateInfo {
    std::shared_ptr<Doc> doc;
    std::string error;
    enum class Check { Unchecked, Checking, Good, Bad } check = Check::Unchecked;
    std::string checkError;
};

// A template file of this run by name, parsed once; null and an error when it cannot be read.
TemplateInfo* templateInfo(Engine& engine, const std::string& name, std::string& error);

inline std::string joinPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// Names are path segments: they cannot hold "/" (paths) or "#" (component types).
inline bool validName(const std::string& n) {
    return !n.empty() && n.find('/') == std::string::npos && n.find('#') == std::string::npos;
}

struct Scope {
    const Doc* doc = nullptr;
    std::string templateName; // empty for the scene file
    std::unordered_map<std::string, GameObject*> paths;
};

struct PendingFields {
    Component* component;
    const reflect::ClassInfo* cls;
    const json* fields;
    Scope* scope;       // where the values' references resolve
    std::string object; // the object's path as the file names it, for messages
};

struct Work {
    const json* entry;
    GameObject* parent;
    Scope* scope;
    std::string parentPath;
};

class Build;

class BuildResolver final : public ReferenceResolver {
public:
    BuildResolver(Build& build, Scope& scope) : build_(build), scope_(scope) {}
    Engine& engine() override;
    Object* resolveReference(const std::string& text, std::string& error) override;
    bool acceptTemplate(const std::string& name, std::string& error) override;

private:
    Build& build_;
    Scope& scope_;
};

class Build {
public:
    Build(Engine& engine, Scene* scene, bool checkTemplates)
        : engine_(engine), scene_(scene), checkTemplates_(checkTemplates) {}

    Engine& engine() { return engine_; }
    const std::string& error() const { return error_; }
    std::vector<Ref<GameObject>>& roots() { return roots_; }
    // The first object this build made: the root of a template copy.
    GameObject* first() const { return first_.get(); }

    Scope& newScope(const Doc* doc, std::string templateName);

    // Makes one entry (an object or a template instance) under parent. Children go to defer
    // when it is given, else they are made at once. scopePath receives the path by which the
    // scope names the object.
    GameObject* makeEntry(const json& e, GameObject* parent, Scope& scope, const std::string& parentPath,
                          bool hold, std::vector<Work>* defer, std::string* scopePath = nullptr);

    // A held copy of a template file, at the top of a build.
    GameObject* makeTemplateRoot(const std::string& name, GameObject* parent);

    bool applyFields();

    // Builds a template once into the loading scene to find its errors, then removes it.
    bool checkTemplate(const std::string& name, std::string& error);

private:
    GameObject* fail(const Doc* doc, const std::string& object, const std::string& message);
    bool failB(const Doc* doc, const std::string& object, const std::string& message);

    bool makeChildren(const json& e, GameObject& g, Scope& scope, const std::string& path,
                      std::vector<Work>* defer);

    bool applyObjectKeys(const json& e, GameObject& g, const Doc* doc, const std::string& path);

    bool applyTransform(const json& t, GameObject& g, const Doc* doc, const std::string& path);

    bool makeComponent(const json& c, GameObject& g, Scope& scope, const std::string& path);

    GameObject* makeTemplateEntry(const json& e, GameObject* parent, Scope& scope,
                                  const std::string& parentPath, bool hold, std::vector<Work>* defer,
                                  std::string* scopePath);

    // Overrides are {"Child/Path#Type": {field values}} or {"Child/Path": {tag, layer, active,
    // transform}}; "" and "#Type" name the instance's root.
    bool applyOverrides(const json& o, GameObject& root, Scope& ts, const std::string& rootInTemplate,
                        Scope& scope, const std::string& path);

    Engine& engine_;
    Scene* scene_;
    bool checkTemplates_;
    std::string error_;
    std::vector<std::unique_ptr<Scope>> scopes_;
    std::vector<PendingFields> pending_;
    std::vector<std::string> stack_; // templates being made, to catch one that includes itself
    std::vector<Ref<GameObject>> roots_;
    Ref<GameObject> first_;
};

} // namespace engine::scene_detail
