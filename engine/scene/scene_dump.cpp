/*
 * Turns the loaded scenes into JSON text and writes it to a file. dumpScenes goes through the
 * scenes and their roots, objectJson adds each object with its components and children, and
 * componentJson reads field values through the reflection registry. The finished tree then goes to
 * writeReadable, which lays it out as text. The JSON type keeps keys in the order they are added,
 * so the order of the assignments here is the order in the dump.
 */
#include "engine/scene/scene_dump.h"

#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/scene.h"
#include "engine/reflect/type_of.h"
#include "engine/scene/value_json.h"

#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;
// Keys in the documented order, so a dump reads top-down like the scene file.
using ordered = nlohmann::ordered_json;

namespace {

// Arrays of up to this many numbers (vectors, Euler angles, colours) are written on one line:
// "position": [0, 1.5, -20]. A diff of two dumps then shows what moved, line by line.
constexpr std::size_t kInlineNumbers = 4;

// An empty array is turned down here and printed as [] by writeReadable. One element that is not a
// number, as in [1, "a"], spreads the array over several lines.
bool inlineArray(const ordered& v) {
    if (!v.is_array() || v.empty() || v.size() > kInlineNumbers)
        return false;
    for (const ordered& e : v)
        if (!e.is_number())
            return false;
    return true;
}

// The layout of dump(2), two spaces a level, except for the short number arrays above.
void writeReadable(const ordered& v, int indent, std::string& out) {
    if (inlineArray(v)) {
        out += '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i)
                out += ", ";
            out += v[i].dump();
        }
        out += ']';
        return;
    }
    if (!v.is_structured() || v.empty()) {
        out += v.dump(); // scalars, {} and []
        return;
    }
    const bool object = v.is_object();
    // Members sit one level deeper than the closing bracket: at indent 2 they get 4 spaces and the
    // bracket gets 2. The opening bracket gets none, as the caller has already written what stands
    // before it on the line.
    const std::string pad(indent + 2, ' ');
    out += object ? "{\n" : "[\n";
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first)
            out += ",\n";
        first = false;
        out += pad;
        if (object) {
            // Dumping the key as a JSON string adds the quotes and escapes.
            out += ordered(it.key()).dump();
            out += ": ";
        }
        writeReadable(*it, indent + 2, out);
    }
    out += '\n';
    out.append(indent, ' ');
    out += object ? '}' : ']';
}

// A component whose class is not registered still appears, with the name from typeName and empty
// fields.
ordered componentJson(Component& c) {
    ordered out = ordered::object();
    const reflect::ClassInfo* cls = reflect::Registry::instance().classOf(c);
    out["type"] = cls ? cls->name : std::string(c.typeName());
    auto* b = dynamic_cast<Behaviour*>(&c);
    // Components that are not Behaviours have no such switch here and are written as true, so the
    // key is present for all.
    out["enabled"] = b ? b->enabled() : true;
    ordered fields = ordered::object();
    if (cls) {
        std::vector<const reflect::ClassInfo*> chain;
        for (const reflect::ClassInfo* k = cls; k; k = k->base())
            chain.push_back(k);
        // The chain was gathered from the class up to its base, so going backwards puts base
        // fields first. If a derived class repeats a field name, its value replaces the base's in
        // the same place.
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
    // A child waiting to be destroyed is skipped along with everything under it.
    ordered children = ordered::array();
    for (const auto& ch : g.children())
        if (!ch->pendingDestroy())
            children.push_back(objectJson(*ch));
    out["children"] = std::move(children);
    return out;
}

} // namespace

// With no scene ready, the result is still a valid document with an empty "scenes" array.
std::string dumpScenes(Engine& engine) {
    ordered scenes = ordered::array();
    for (Scene* s : engine.loadedScenes()) {
        // Until SceneBuilder::finish has run, a loading scene's objects may lack their field
        // values.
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
    std::string text;
    writeReadable(out, 0, text);
    return text + "\n";
}

bool writeSceneDump(Engine& engine, const std::string& path, std::string& error) {
    return writeFileAtomic(path, dumpScenes(engine), &error);
}

} // namespace engine
