#include "engine/scene/scene_dump.h"

#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/scene.h"
#include "engine/reflect/type_of.h"
#include "engine/scene/script_ext.h"

#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;
// Keys in the documented order, so a dump reads top-down like the scene file.
using ordered = nlohmann::ordered_json;

namespace {

ordered componentJson(Component& c) {
    ordered out = ordered::object();
    const reflect::ClassInfo* cls = reflect::Registry::instance().classOf(c);
    out["type"] = cls ? cls->name : std::string(c.typeName());
    auto* b = dynamic_cast<Behaviour*>(&c);
    out["enabled"] = b ? b->enabled() : true;
    ordered fields = ordered::object();
    if (cls) {
        std::vector<const reflect::ClassInfo*> chain;
        for (const reflect::ClassInfo* k = cls; k; k = k->base())
            chain.push_back(k);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            for (const auto& f : (*it)->fields)
                fields[f.name] = ordered(fieldToJson(f, (*it)->ownerOf(&c)));
    }
    out["fields"] = std::move(fields);
    return out;
}

ordered objectJson(const GameObject& g) {
    ordered out = ordered::object();
    out["name"] = g.name;
    out["path"] = g.path();
    out["tag"] = g.tag;
    out["layer"] = g.layer;
    out["activeSelf"] = g.activeSelf();
    out["activeInHierarchy"] = g.activeInHierarchy();
    // Through the value conversion, so rotations read the same here as in fields.
    const Vec3 p = g.transform().position();
    const Quat q = g.transform().rotation();
    out["position"] = ordered(valueToJson(*reflect::typeOf<Vec3>(), &p));
    out["rotation"] = ordered(valueToJson(*reflect::typeOf<Quat>(), &q));
    ordered comps = ordered::array();
    for (const auto& c : g.components())
        comps.push_back(componentJson(*c));
    out["components"] = std::move(comps);
    ordered children = ordered::array();
    for (const auto& ch : g.children())
        if (!ch->pendingDestroy())
            children.push_back(objectJson(*ch));
    out["children"] = std::move(children);
    return out;
}

} // namespace

std::string dumpScenes(Engine& engine) {
    ordered scenes = ordered::array();
    for (Scene* s : engine.loadedScenes()) {
        if (s->isLoading())
            continue;
        ordered objects = ordered::array();
        for (const auto& r : s->roots())
            if (!r->pendingDestroy())
                objects.push_back(objectJson(*r));
        ordered scene = ordered::object();
        scene["name"] = s->name();
        scene["buildIndex"] = s->buildIndex();
        scene["objects"] = std::move(objects);
        scenes.push_back(std::move(scene));
    }
    ordered out = ordered::object();
    out["scenes"] = std::move(scenes);
    return out.dump(2) + "\n";
}

bool writeSceneDump(Engine& engine, const std::string& path, std::string& error) {
    return writeFileAtomic(path, dumpScenes(engine), &error);
}

} // namespace engine
