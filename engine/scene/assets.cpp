/*
 * Loads shared assets by C++ type and name and remembers the ones that succeeded. A request has
 * its name checked, is answered from the cache if it can be, and otherwise goes to the loader
 * registered for its type or, failing that, to the generic reader of record files. That reader
 * finds the class through the reflection registry, makes a record and fills its fields from JSON.
 * A loader has to be registered before its type is first requested, because without one the
 * request falls back to the record reader or fails.
 */
#include "engine/scene/assets.h"

#include "engine/core/files.h"
#include "engine/core/json_internal.h"
#include "engine/core/log.h"
#include "engine/reflect/registry.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/value_json.h"

namespace engine {

using nlohmann::json;

namespace {

// A function-local static is built on first use, so loaders can be registered from static
// initialisers in whatever order those run.
std::map<std::type_index, AssetLoader>& loaders() {
    static std::map<std::type_index, AssetLoader> m;
    return m;
}

// Asset files hold plain values: references to scene objects have nothing to point at.
class AssetResolver final : public ReferenceResolver {
public:
    explicit AssetResolver(Engine& e) : engine_(e) {}
    Engine& engine() override { return engine_; }
    Object* resolveReference(const std::string& text, std::string& error) override {
        error = "an asset cannot refer to scene objects (" + text + ")";
        return nullptr;
    }

private:
    Engine& engine_;
};

std::shared_ptr<void> loadRecordAsset(Engine& engine, const reflect::ClassInfo& cls, const std::string& name,
                                      std::string& error) {
    const std::string path = SceneManager::of(engine).contentDir() + "/assets/" + name + ".asset.json";
    auto text = readTextFile(path);
    if (!text) {
        error = "no asset \"" + name + "\" (" + path + ")";
        return nullptr;
    }
    json doc;
    std::string why;
    if (!json_util::parseText(*text, doc, why)) {
        error = path + ": not valid JSON: " + why;
        return nullptr;
    }
    if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string()) {
        error = path + ": an asset file is {\"type\": \"RecordName\", \"fields\": {...}}";
        return nullptr;
    }
    // A misspelt top-level key such as "feilds" fails the load here instead of silently leaving
    // the record at its defaults.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "type" && it.key() != "fields" && it.key() != "version") {
            error = path + ": unknown key \"" + it.key() + "\"";
            return nullptr;
        }
    const std::string type = doc["type"].get<std::string>();
    const reflect::ClassInfo* declared = reflect::Registry::instance().find(type);
    // A file whose type derives from cls passes, but its fields are still looked up in cls, so one
    // that only the derived class declares is reported as missing.
    if (!declared || !declared->isA(cls)) {
        error = path + ": the asset is a " + type + ", not a " + cls.name;
        return nullptr;
    }
    // The record is made as the type the reference holds, so AssetRef<T> gets a T.
    auto record = cls.makeRecord();
    if (doc.contains("fields")) {
        const json& fields = doc["fields"];
        if (!fields.is_object()) {
            error = path + ": \"fields\" is an object";
            return nullptr;
        }
        AssetResolver refs(engine);
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            void* owner = nullptr;
            const reflect::FieldInfo* f = findFieldOf(cls, it.key(), nullptr, record.get(), owner);
            if (!f) {
                error = path + ": " + cls.name + " has no field \"" + it.key() + "\"";
                return nullptr;
            }
            std::string why;
            if (!fieldFromJson(it.value(), *f, owner, refs, cls.name + "." + it.key(), why)) {
                error = path + ": " + why;
                return nullptr;
            }
        }
    }
    return record;
}

} // namespace

void registerAssetLoader(std::type_index type, AssetLoader loader) {
    loaders()[type] = std::move(loader);
}

bool isSafeContentName(const std::string& name) {
    return isSafeRelativeName(name);
}

std::string contentPath(const std::string& relative) {
    return SceneManager::instance().contentDir() + "/" + relative;
}

Assets::Assets(Engine& engine) : engine_(engine) {}

void Assets::logLoadError(const std::string& name, const std::string& error) {
    Log::error("asset \"" + name + "\" not loaded: " + error);
}

std::shared_ptr<void> Assets::load(std::type_index type, const std::string& name, std::string& error) {
    if (!isSafeContentName(name)) {
        error = "\"" + name + "\" is not a valid asset name";
        return nullptr;
    }
    // The cache is keyed by name alone, so a name loaded as one type cannot be had as another. The
    // stored type has to match before the untyped pointer is handed out, because Assets::get casts
    // it statically to T.
    if (auto it = loaded_.find(name); it != loaded_.end()) {
        if (it->second.type != type) {
            const reflect::ClassInfo* want = reflect::Registry::instance().find(type);
            error = "asset \"" + name + "\" is already loaded as another type" +
                    (want ? " than " + want->name : std::string());
            return nullptr;
        }
        return it->second.asset;
    }
    // True only while an outer load of the same name is still running. This also catches a longer
    // ring: a loads b, b loads a, and the inner request for a stops here.
    if (loading_[name]) {
        error = "asset \"" + name + "\" refers to itself";
        return nullptr;
    }
    loading_[name] = true;
    std::shared_ptr<void> asset;
    if (auto l = loaders().find(type); l != loaders().end()) {
        asset = l->second(name, error);
    } else if (const reflect::ClassInfo* cls = reflect::Registry::instance().find(type);
               cls && !cls->isComponent) {
        asset = loadRecordAsset(engine_, *cls, name, error);
    } else {
        error = "no loader for the asset type of \"" + name + "\"";
    }
    // Erased after a failure too. A failed asset is not put in loaded_, so the next request tries
    // again instead of being taken for a self-reference.
    loading_.erase(name);
    if (asset)
        loaded_.emplace(name, Entry{type, asset});
    else if (error.empty())
        error = "asset \"" + name + "\" could not be loaded";
    return asset;
}

} // namespace engine
