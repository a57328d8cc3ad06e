// Making the objects of a build: entries, their keys and transforms, components, and the
// field values read once every object exists.
#include "engine/scene/scene_build.h"
#include "engine/core/files.h"
#include "engine/core/json_internal.h"
#include "engine/core/settings.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_of.h"
#include "engine/scene/value_json.h"

#include <algorithm>

namespace engine::scene_detail {

using json_util::shortText;

// The document is returned whole because later steps keep pointers into its JSON, such as the
// field values waiting for applyFields. It has to live until the build is done with them.
std::shared_ptr<Doc> parseFile(const std::string& path, std::string& error) {
    auto text = readTextFile(path);
    if (!text) {
        error = path + ": cannot be read";
        return nullptr;
    }
    auto doc = std::make_shared<Doc>();
    doc->file = path;
    std::string why;
    if (!json_util::parseText(*text, doc->root, why)) {
        error = path + ": not valid JSON: " + why;
        return nullptr;
    }
    return doc;
}

// obj must already be known to be a JSON object, since key() is not available on other values; the
// callers here check that first. The first key not in the list is reported through unknown.
bool onlyKeys(const json& obj, std::initializer_list<const char*> keys, std::string& unknown) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; })) {
            unknown = it.key();
            return false;
        }
    return true;
}

// A file without a version is accepted. A version has to be the integer 1: both 2 and the fraction
// 1.0 are refused, and the type is tested before the value is converted.
bool checkVersion(const json& root, const std::string& file, std::string& error) {
    if (root.contains("version") &&
        (!root["version"].is_number_integer() || root["version"].get<int>() != 1)) {
        error =
            file + ": version " + shortText(root["version"]) + " is not supported (this build reads version 1)";
        return false;
    }
    return true;
}

// Scopes are held by pointer so that the returned reference stays valid when the vector grows.
// Pending fields and deferred children keep the address of their scope.
Scope& Build::newScope(const Doc* doc, std::string templateName) {
    scopes_.push_back(std::make_unique<Scope>());
    scopes_.back()->doc = doc;
    scopes_.back()->templateName = std::move(templateName);
    return *scopes_.back();
}

// Makes one entry with its components and children, or hands entries with a "template" key to
// makeTemplateEntry. Keys and name are checked before the object is created, so those failures
// leave nothing behind for this entry; later ones leave a partly built object, which roots_ and
// first_ let the build find again. With defer, the children are queued instead of made here.
GameObject* Build::makeEntry(const json& e, GameObject* parent, Scope& scope, const std::string& parentPath,
                             bool hold, std::vector<Work>* defer, std::string* scopePath) {
    if (!e.is_object())
        return fail(scope.doc, joinPath(parentPath, "?"),
                    "an object entry is a JSON object, got " + shortText(e));
    if (e.contains("template"))
        return makeTemplateEntry(e, parent, scope, parentPath, hold, defer, scopePath);
    std::string unknown;
    // A missing name and one that is not text both become empty, which validName refuses below;
    // the path then shows "?" in the message.
    const std::string given = e.contains("name") && e["name"].is_string() ? e["name"].get<std::string>() : "";
    const std::string path = joinPath(parentPath, given.empty() ? "?" : given);
    if (!onlyKeys(e, {"name", "tag", "layer", "active", "transform", "components", "children"}, unknown))
        return fail(scope.doc, path, "unknown key \"" + unknown + "\"");
    if (!validName(given))
        return fail(scope.doc, path, "\"name\" must be a non-empty string without \"/\" or \"#\"");
    GameObject& g = hold ? engine_.createHeldObject(given, parent, parent ? nullptr : scene_)
                         : engine_.createObject(given, parent, parent ? nullptr : scene_);
    if (!parent)
        roots_.emplace_back(&g);
    if (!first_.wasSet())
        first_ = &g;
    if (!applyObjectKeys(e, g, scope.doc, path))
        return nullptr;
    // emplace keeps an entry that is already there, so if two siblings are both called "Lamp", a
    // reference to that path finds the one made first.
    scope.paths.emplace(path, &g);
    if (scopePath)
        *scopePath = path;
    if (e.contains("components")) {
        const json& list = e["components"];
        if (!list.is_array())
            return fail(scope.doc, path, "\"components\" is a list");
        for (const json& c : list)
            if (!makeComponent(c, g, scope, path))
                return nullptr;
    }
    if (!makeChildren(e, g, scope, path, defer))
        return nullptr;
    return &g;
}

// Runs after the objects exist, so a field may refer to an object that stands later in the file.
// Each set of values is resolved in the scope it was read in, which keeps the paths of a template
// apart from those of the scene around it.
bool Build::applyFields() {
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        const PendingFields& p = pending_[i];
        BuildResolver resolver(*this, *p.scope);
        if (!p.fields->is_object())
            return failB(p.scope->doc, p.object, p.cls->name + " \"fields\" is an object of field values");
        for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
            // findFieldOf sets owner to the object the field belongs to, and fieldFromJson writes
            // there. The component is passed here and the record argument stays null.
            void* owner = nullptr;
            const reflect::FieldInfo* f = findFieldOf(*p.cls, it.key(), p.component, nullptr, owner);
            if (!f)
                return failB(p.scope->doc, p.object, p.cls->name + " has no field \"" + it.key() + "\"");
            std::string why;
            if (!fieldFromJson(it.value(), *f, owner, resolver, p.cls->name + "." + it.key(), why))
                return failB(p.scope->doc, p.object, why);
        }
    }
    pending_.clear();
    return true;
}

// Records the error and gives null, so that functions returning an object can fail in a single
// return statement.
GameObject* Build::fail(const Doc* doc, const std::string& object, const std::string& message) {
    failB(doc, object, message);
    return nullptr;
}

// Only the first error is kept. Callers further up may fail in turn, and the message closest to
// the cause is the useful one.
bool Build::failB(const Doc* doc, const std::string& object, const std::string& message) {
    if (error_.empty())
        error_ = (doc ? doc->file : std::string("?")) + ": object \"" + object + "\": " + message;
    return false;
}

bool Build::makeChildren(const json& e, GameObject& g, Scope& scope, const std::string& path,
                         std::vector<Work>* defer) {
    if (!e.contains("children"))
        return true;
    const json& list = e["children"];
    if (!list.is_array())
        return failB(scope.doc, path, "\"children\" is a list");
    // Queued in reverse for a caller that takes work from the back: the list A, B, C is pushed as
    // C, B, A, so A comes off first and the file's order is kept. The queue points into the JSON
    // and at the scope, so both have to outlast it.
    if (defer) {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            defer->push_back({&*it, &g, &scope, path});
        return true;
    }
    for (const json& c : list)
        if (!makeEntry(c, &g, scope, path, false, nullptr))
            return false;
    return true;
}

bool Build::applyObjectKeys(const json& e, GameObject& g, const Doc* doc, const std::string& path) {
    const ProjectSettings& settings = engine_.settings();
    if (e.contains("tag")) {
        if (!e["tag"].is_string())
            return failB(doc, path, "\"tag\" is a string");
        const std::string tag = e["tag"].get<std::string>();
        if (!settings.hasTag(tag))
            return failB(doc, path, "unknown tag \"" + tag + "\" (tags are listed in settings.json)");
        g.tag = tag;
    }
    if (e.contains("layer")) {
        const json& l = e["layer"];
        // Stays -1 for a value that is neither an integer nor a name, so that true or 2.5 fails
        // the same range check as 32 does.
        int layer = -1;
        if (l.is_number_integer())
            layer = l.get<int>();
        else if (l.is_string())
            layer = settings.layerIndex(l.get<std::string>());
        if (layer < 0 || layer > 31)
            return failB(doc, path,
                         "unknown layer " + shortText(l) + " (a number 0..31 or a name from settings.json)");
        g.layer = layer;
    }
    if (e.contains("active")) {
        if (!e["active"].is_boolean())
            return failB(doc, path, "\"active\" is true or false");
        g.setActive(e["active"].get<bool>());
    }
    if (e.contains("transform"))
        return applyTransform(e["transform"], g, doc, path);
    return true;
}

// The values are local to the parent, and a part that is left out keeps what the object already
// has. Each part is read into a variable first, so a value that cannot be read is not half applied
// to the transform.
bool Build::applyTransform(const json& t, GameObject& g, const Doc* doc, const std::string& path) {
    std::string unknown;
    if (!t.is_object())
        return failB(doc, path, "\"transform\" is {\"position\", \"rotation\", \"scale\"}");
    if (!onlyKeys(t, {"position", "rotation", "scale"}, unknown))
        return failB(doc, path, "unknown key \"" + unknown + "\" in \"transform\"");
    // valueFromJson asks for a resolver whatever the type. Vectors and rotations hold no
    // references, so this one only has to refuse.
    struct NoRefs final : ReferenceResolver {
        explicit NoRefs(Engine& e) : e_(e) {}
        Engine& engine() override { return e_; }
        Object* resolveReference(const std::string&, std::string& error) override {
            error = "not a reference";
            return nullptr;
        }
        Engine& e_;
    } refs(engine_);
    Transform& tr = g.transform();
    std::string why;
    if (t.contains("position")) {
        Vec3 p{};
        if (!valueFromJson(t["position"], *reflect::typeOf<Vec3>(), &p, refs, why))
            return failB(doc, path, "transform.position: " + why);
        tr.setLocalPosition(p);
    }
    if (t.contains("rotation")) {
        Quat q = kIdentity;
        if (!valueFromJson(t["rotation"], *reflect::typeOf<Quat>(), &q, refs, why))
            return failB(doc, path, "transform.rotation: " + why);
        tr.setLocalRotation(q);
    }
    if (t.contains("scale")) {
        Vec3 s{1.0f};
        if (!valueFromJson(t["scale"], *reflect::typeOf<Vec3>(), &s, refs, why))
            return failB(doc, path, "transform.scale: " + why);
        tr.setLocalScale(s);
    }
    return true;
}

// Adds the component at once but leaves its field values for applyFields, since the objects they
// refer to may not have been made yet.
bool Build::makeComponent(const json& c, GameObject& g, Scope& scope, const std::string& path) {
    std::string unknown;
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        return failB(scope.doc, path, "a component is {\"type\": \"Name\", \"fields\": {...}}");
    if (!onlyKeys(c, {"type", "enabled", "fields"}, unknown))
        return failB(scope.doc, path, "unknown key \"" + unknown + "\" in a component");
    const std::string type = c["type"].get<std::string>();
    const reflect::ClassInfo* cls = reflect::Registry::instance().find(type);
    if (!cls)
        return failB(scope.doc, path, "unknown component type \"" + type + "\"");
    if (!cls->isComponent)
        return failB(scope.doc, path, "\"" + type + "\" is not a component type");
    Component* comp = nullptr;
    // An object comes with its transform, so an entry of this type fills in the existing one
    // instead of adding a second.
    if (cls->cpp == typeid(Transform)) {
        comp = &g.transform();
    } else {
        if (!cls->create)
            return failB(scope.doc, path, "\"" + type + "\" is abstract and cannot be placed in a scene");
        comp = &g.addComponent(cls->create());
    }
    if (c.contains("enabled")) {
        // The enabled flag belongs to Behaviour, so giving one to another kind of component is an
        // error and not ignored.
        auto* b = dynamic_cast<Behaviour*>(comp);
        if (!b)
            return failB(scope.doc, path, "\"" + type + "\" has no enabled flag");
        if (!c["enabled"].is_boolean())
            return failB(scope.doc, path, type + " \"enabled\" is true or false");
        b->setEnabled(c["enabled"].get<bool>());
    }
    // Keeps a pointer to the values inside the document, not a copy, along with the scope and path
    // needed for resolving and for error messages.
    if (c.contains("fields"))
        pending_.push_back({comp, cls, &c["fields"], &scope, path});
    return true;
}

Engine& BuildResolver::engine() {
    return build_.engine();
}

// Looks the path up only among the objects of its own scope, so a template cannot reach objects of
// the scene that uses it. Without a type the object itself is the result; with one, it is the
// component of that type at the parsed index.
Object* BuildResolver::resolveReference(const std::string& text, std::string& error) {
    if (text.empty() || text[0] != '@') {
        error =
            "a reference in a file is a path within it (\"@Path\" or \"@Path#Type\"), not \"" + text + "\"";
        return nullptr;
    }
    TargetParts parts;
    if (!parseTarget(text, parts, error))
        return nullptr;
    // The parser accepts text after the object and type, but a stored reference has no use for it,
    // so it is refused here and not dropped.
    if (!parts.rest.empty()) {
        error =
            "a reference names an object or a component; \"" + parts.rest + "\" is not allowed in " + text;
        return nullptr;
    }
    auto it = scope_.paths.find(parts.path);
    if (it == scope_.paths.end()) {
        error = "no object \"" + parts.path + "\" in " +
                (scope_.templateName.empty() ? std::string("this scene")
                                             : "template \"" + scope_.templateName + "\"");
        return nullptr;
    }
    if (!parts.type)
        return it->second;
    Component* c = componentOfType(*it->second, *parts.type, parts.index);
    if (!c) {
        // The index is shown only when it is not 0, so a missing first component reads simply as
        // the type's name.
        error = "@" + parts.path + " has no " + parts.type->name +
                (parts.index ? " [" + std::to_string(parts.index) + "]" : std::string());
        return nullptr;
    }
    return c;
}

// Passes the name on to the build, so a template named in a field is checked while the file is
// being read and not when it is first instantiated.
bool BuildResolver::acceptTemplate(const std::string& name, std::string& error) {
    return build_.checkTemplate(name, error);
}

} // namespace engine::scene_detail
