// Scene and template files to objects. A build makes every object and component first, then
// reads the field values, so references may name objects that come later in the file.
#include "engine/scene/scene_builder.h"

#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "engine/reflect/type_of.h"
#include "engine/scene/assets.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/script_ext.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace engine {

using nlohmann::json;

namespace {

struct Doc {
    std::string file; // the path, for messages
    json root;
};

std::string parseErrorText(const char* what) {
    // nlohmann's messages start with "[json.exception.parse_error.101] ".
    std::string s(what);
    const auto close = s.find("] ");
    return close == std::string::npos ? s : s.substr(close + 2);
}

std::shared_ptr<Doc> parseFile(const std::string& path, std::string& error) {
    auto text = readTextFile(path);
    if (!text) {
        error = path + ": cannot be read";
        return nullptr;
    }
    auto doc = std::make_shared<Doc>();
    doc->file = path;
    try {
        doc->root = json::parse(*text, nullptr, true, true);
    } catch (const json::parse_error& e) {
        error = path + ": not valid JSON: " + parseErrorText(e.what());
        return nullptr;
    }
    return doc;
}

bool onlyKeys(const json& obj, std::initializer_list<const char*> keys, std::string& unknown) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; })) {
            unknown = it.key();
            return false;
        }
    return true;
}

bool checkVersion(const json& root, const std::string& file, std::string& error) {
    if (root.contains("version") &&
        (!root["version"].is_number_integer() || root["version"].get<int>() != 1)) {
        error =
            file + ": version " + root["version"].dump() + " is not supported (this build reads version 1)";
        return false;
    }
    return true;
}

struct TemplateInfo {
    std::shared_ptr<Doc> doc;
    std::string error;
    enum class Check { Unchecked, Checking, Good, Bad } check = Check::Unchecked;
    std::string checkError;
};

// Template files of one run, parsed once.
class TemplateCache final : public Subsystem {
public:
    explicit TemplateCache(Engine&) {}
    std::map<std::string, TemplateInfo> entries;
};

TemplateInfo* templateInfo(Engine& engine, const std::string& name, std::string& error) {
    if (!isSafeContentName(name)) {
        error = "\"" + name + "\" is not a valid template name";
        return nullptr;
    }
    auto& cache = engine.subsystem<TemplateCache>().entries;
    auto it = cache.find(name);
    if (it == cache.end()) {
        TemplateInfo info;
        const std::string path =
            SceneManager::of(engine).contentDir() + "/templates/" + name + ".template.json";
        if (!fileExists(path)) {
            info.error = "no template \"" + name + "\" (" + path + ")";
        } else if ((info.doc = parseFile(path, info.error))) {
            const json& root = info.doc->root;
            std::string unknown;
            if (!root.is_object() || !root.contains("object") || !root["object"].is_object()) {
                info.error = path + ": a template file is {\"object\": {...}}";
                info.doc.reset();
            } else if (!onlyKeys(root, {"object", "version"}, unknown)) {
                info.error = path + ": unknown key \"" + unknown + "\"";
                info.doc.reset();
            } else if (!checkVersion(root, path, info.error)) {
                info.doc.reset();
            }
        }
        it = cache.emplace(name, std::move(info)).first;
    }
    if (!it->second.doc) {
        error = it->second.error;
        return nullptr;
    }
    return &it->second;
}

std::string joinPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// Names are path segments: they cannot hold "/" (paths) or "#" (component types).
bool validName(const std::string& n) {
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

    Scope& newScope(const Doc* doc, std::string templateName) {
        scopes_.push_back(std::make_unique<Scope>());
        scopes_.back()->doc = doc;
        scopes_.back()->templateName = std::move(templateName);
        return *scopes_.back();
    }

    // Makes one entry (an object or a template instance) under parent. Children go to defer
    // when it is given, else they are made at once. scopePath receives the path by which the
    // scope names the object.
    GameObject* makeEntry(const json& e, GameObject* parent, Scope& scope, const std::string& parentPath,
                          bool hold, std::vector<Work>* defer, std::string* scopePath = nullptr) {
        if (!e.is_object())
            return fail(scope.doc, joinPath(parentPath, "?"),
                        "an object entry is a JSON object, got " + e.dump());
        if (e.contains("template"))
            return makeTemplateEntry(e, parent, scope, parentPath, hold, defer, scopePath);
        std::string unknown;
        const std::string given =
            e.contains("name") && e["name"].is_string() ? e["name"].get<std::string>() : "";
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

    // A held copy of a template file, at the top of a build.
    GameObject* makeTemplateRoot(const std::string& name, GameObject* parent) {
        std::string why;
        TemplateInfo* info = templateInfo(engine_, name, why);
        if (!info) {
            error_ = why;
            return nullptr;
        }
        stack_.push_back(name);
        Scope& ts = newScope(info->doc.get(), name);
        GameObject* g = makeEntry(info->doc->root["object"], parent, ts, "", true, nullptr);
        stack_.pop_back();
        return g;
    }

    bool applyFields() {
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            const PendingFields& p = pending_[i];
            BuildResolver resolver(*this, *p.scope);
            if (!p.fields->is_object())
                return failB(p.scope->doc, p.object,
                             p.cls->name + " \"fields\" is an object of field values");
            for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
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

    // Builds a template once into the loading scene to find its errors, then removes it.
    bool checkTemplate(const std::string& name, std::string& error) {
        TemplateInfo* info = templateInfo(engine_, name, error);
        if (!info)
            return false;
        using Check = TemplateInfo::Check;
        if (info->check == Check::Good || info->check == Check::Checking || !checkTemplates_ || !scene_)
            return true;
        if (info->check == Check::Bad) {
            error = info->checkError;
            return false;
        }
        info->check = Check::Checking;
        Build sub(engine_, scene_, true);
        GameObject* g = sub.makeTemplateRoot(name, nullptr);
        const bool ok = g && sub.applyFields();
        if (GameObject* made = sub.first())
            engine_.destroyImmediate(made);
        // The cache may have grown while checking; look the entry up again.
        TemplateInfo* again = templateInfo(engine_, name, error);
        again->check = ok ? Check::Good : Check::Bad;
        again->checkError = "template \"" + name + "\" does not load: " + sub.error_;
        if (!ok)
            error = again->checkError;
        return ok;
    }

private:
    GameObject* fail(const Doc* doc, const std::string& object, const std::string& message) {
        failB(doc, object, message);
        return nullptr;
    }
    bool failB(const Doc* doc, const std::string& object, const std::string& message) {
        if (error_.empty())
            error_ = (doc ? doc->file : std::string("?")) + ": object \"" + object + "\": " + message;
        return false;
    }

    bool makeChildren(const json& e, GameObject& g, Scope& scope, const std::string& path,
                      std::vector<Work>* defer) {
        if (!e.contains("children"))
            return true;
        const json& list = e["children"];
        if (!list.is_array())
            return failB(scope.doc, path, "\"children\" is a list");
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

    bool applyObjectKeys(const json& e, GameObject& g, const Doc* doc, const std::string& path) {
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
            int layer = -1;
            if (l.is_number_integer())
                layer = l.get<int>();
            else if (l.is_string())
                layer = settings.layerIndex(l.get<std::string>());
            if (layer < 0 || layer > 31)
                return failB(doc, path,
                             "unknown layer " + l.dump() + " (a number 0..31 or a name from settings.json)");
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

    bool applyTransform(const json& t, GameObject& g, const Doc* doc, const std::string& path) {
        std::string unknown;
        if (!t.is_object())
            return failB(doc, path, "\"transform\" is {\"position\", \"rotation\", \"scale\"}");
        if (!onlyKeys(t, {"position", "rotation", "scale"}, unknown))
            return failB(doc, path, "unknown key \"" + unknown + "\" in \"transform\"");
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

    bool makeComponent(const json& c, GameObject& g, Scope& scope, const std::string& path) {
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
        if (cls->cpp == typeid(Transform)) {
            comp = &g.transform();
        } else {
            if (!cls->create)
                return failB(scope.doc, path, "\"" + type + "\" is abstract and cannot be placed in a scene");
            comp = &g.addComponent(cls->create());
        }
        if (c.contains("enabled")) {
            auto* b = dynamic_cast<Behaviour*>(comp);
            if (!b)
                return failB(scope.doc, path, "\"" + type + "\" has no enabled flag");
            if (!c["enabled"].is_boolean())
                return failB(scope.doc, path, type + " \"enabled\" is true or false");
            b->setEnabled(c["enabled"].get<bool>());
        }
        if (c.contains("fields"))
            pending_.push_back({comp, cls, &c["fields"], &scope, path});
        return true;
    }

    GameObject* makeTemplateEntry(const json& e, GameObject* parent, Scope& scope,
                                  const std::string& parentPath, bool hold, std::vector<Work>* defer,
                                  std::string* scopePath) {
        std::string unknown;
        const json& t = e["template"];
        std::string name = t.is_string() ? t.get<std::string>() : "";
        if (name.rfind("template:", 0) == 0)
            name = name.substr(9);
        const std::string given =
            e.contains("name") && e["name"].is_string() ? e["name"].get<std::string>() : "";
        std::string path = joinPath(parentPath, given.empty() ? name : given);
        if (!onlyKeys(e, {"template", "name", "tag", "layer", "active", "transform", "overrides", "children"},
                      unknown))
            return fail(scope.doc, path, "unknown key \"" + unknown + "\"");
        if (name.empty())
            return fail(scope.doc, path, "\"template\" names a template file (\"ui/mail_row\")");
        if (e.contains("name") && !validName(given))
            return fail(scope.doc, path, "\"name\" must be a non-empty string without \"/\" or \"#\"");
        std::string why;
        TemplateInfo* info = templateInfo(engine_, name, why);
        if (!info)
            return fail(scope.doc, path, why);
        if (std::find(stack_.begin(), stack_.end(), name) != stack_.end() || stack_.size() > 16)
            return fail(scope.doc, path, "template \"" + name + "\" includes itself");
        stack_.push_back(name);
        Scope& ts = newScope(info->doc.get(), name);
        std::string rootInTemplate;
        GameObject* root =
            makeEntry(info->doc->root["object"], parent, ts, "", hold, nullptr, &rootInTemplate);
        stack_.pop_back();
        if (!root)
            return nullptr;
        if (!given.empty())
            root->name = given;
        path = joinPath(parentPath, root->name);
        if (!applyObjectKeys(e, *root, scope.doc, path))
            return nullptr;
        if (e.contains("overrides") &&
            !applyOverrides(e["overrides"], *root, ts, rootInTemplate, scope, path))
            return nullptr;
        // The scope around the instance names its objects by their paths as they are now.
        root->visit(true, [&](const GameObject& g) {
            std::string rel;
            for (const GameObject* p = &g; p != root; p = p->parent())
                rel = rel.empty() ? p->name : p->name + "/" + rel;
            scope.paths.emplace(rel.empty() ? path : path + "/" + rel, const_cast<GameObject*>(&g));
            return true;
        });
        if (scopePath)
            *scopePath = path;
        if (!makeChildren(e, *root, scope, path, defer))
            return nullptr;
        return root;
    }

    // Overrides are {"Child/Path#Type": {field values}} or {"Child/Path": {tag, layer, active,
    // transform}}; "" and "#Type" name the instance's root.
    bool applyOverrides(const json& o, GameObject& root, Scope& ts, const std::string& rootInTemplate,
                        Scope& scope, const std::string& path) {
        if (!o.is_object())
            return failB(scope.doc, path, "\"overrides\" is an object {\"Child#Type\": {fields}}");
        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::string& key = it.key();
            const auto hash = key.find('#');
            const std::string objPart = key.substr(0, hash);
            GameObject* target = &root;
            if (!objPart.empty()) {
                auto found = ts.paths.find(rootInTemplate + "/" + objPart);
                if (found == ts.paths.end())
                    return failB(scope.doc, path,
                                 "override \"" + key + "\": the template has no object \"" + objPart + "\"");
                target = found->second;
            }
            const std::string where = objPart.empty() ? path : path + "/" + objPart;
            if (hash == std::string::npos) {
                std::string unknown;
                if (!it.value().is_object() ||
                    !onlyKeys(it.value(), {"tag", "layer", "active", "transform"}, unknown))
                    return failB(scope.doc, where,
                                 "override \"" + key + "\" sets tag, layer, active or transform" +
                                     (unknown.empty() ? "" : ", not \"" + unknown + "\""));
                if (!applyObjectKeys(it.value(), *target, scope.doc, where))
                    return false;
                continue;
            }
            TargetParts parts;
            std::string why;
            if (!parseTarget("@x" + key.substr(hash), parts, why) || !parts.rest.empty())
                return failB(scope.doc, where,
                             "override \"" + key + "\": " + (why.empty() ? "bad component" : why));
            Component* comp = componentOfType(*target, *parts.type, parts.index);
            if (!comp)
                return failB(scope.doc, where, "override \"" + key + "\": no " + parts.type->name + " there");
            pending_.push_back({comp, parts.type, &it.value(), &scope, where});
        }
        return true;
    }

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

Engine& BuildResolver::engine() {
    return build_.engine();
}

Object* BuildResolver::resolveReference(const std::string& text, std::string& error) {
    if (text.empty() || text[0] != '@') {
        error =
            "a reference in a file is a path within it (\"@Path\" or \"@Path#Type\"), not \"" + text + "\"";
        return nullptr;
    }
    TargetParts parts;
    if (!parseTarget(text, parts, error))
        return nullptr;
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
        error = "@" + parts.path + " has no " + parts.type->name +
                (parts.index ? " [" + std::to_string(parts.index) + "]" : std::string());
        return nullptr;
    }
    return c;
}

bool BuildResolver::acceptTemplate(const std::string& name, std::string& error) {
    return build_.checkTemplate(name, error);
}

} // namespace

bool ReferenceResolver::acceptTemplate(const std::string& name, std::string& error) {
    return templateReadable(engine(), name, error);
}

bool templateReadable(Engine& engine, const std::string& name, std::string& error) {
    return templateInfo(engine, name, error) != nullptr;
}

void forgetTemplates(Engine& engine) {
    engine.subsystem<TemplateCache>().entries.clear();
}

struct SceneBuilder::Impl {
    Engine* engine = nullptr;
    std::shared_ptr<Doc> doc;
    std::unique_ptr<Build> build;
    std::vector<Work> stack;
    std::size_t total = 0;
    std::size_t made = 0;
    std::vector<Ref<GameObject>> roots;
};

SceneBuilder::SceneBuilder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SceneBuilder::~SceneBuilder() = default;

namespace {
std::size_t countEntries(const json& e) {
    std::size_t n = 1;
    if (e.is_object() && e.contains("children") && e["children"].is_array())
        for (const json& c : e["children"])
            n += countEntries(c);
    return n;
}
} // namespace

std::unique_ptr<SceneBuilder> SceneBuilder::open(Engine& engine, const std::string& file,
                                                 std::string& error) {
    auto doc = parseFile(file, error);
    if (!doc)
        return nullptr;
    const json& root = doc->root;
    std::string unknown;
    if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array()) {
        error = file + ": a scene file is {\"objects\": [...]}";
        return nullptr;
    }
    if (!onlyKeys(root, {"objects", "version"}, unknown)) {
        error = file + ": unknown key \"" + unknown + "\"";
        return nullptr;
    }
    if (!checkVersion(root, file, error))
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->engine = &engine;
    impl->doc = std::move(doc);
    for (const json& e : impl->doc->root["objects"])
        impl->total += countEntries(e);
    return std::unique_ptr<SceneBuilder>(new SceneBuilder(std::move(impl)));
}

std::size_t SceneBuilder::total() const {
    return impl_->total;
}
std::size_t SceneBuilder::made() const {
    return impl_->made;
}
const std::vector<Ref<GameObject>>& SceneBuilder::roots() const {
    return impl_->roots;
}

bool SceneBuilder::makeObjects(Scene& scene, std::size_t budget, std::string& error) {
    Impl& m = *impl_;
    if (!m.build) {
        m.build = std::make_unique<Build>(*m.engine, &scene, true);
        Scope& s = m.build->newScope(m.doc.get(), "");
        const json& objects = m.doc->root["objects"];
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            m.stack.push_back({&*it, nullptr, &s, ""});
    }
    std::size_t n = 0;
    while (!m.stack.empty() && (budget == 0 || n < budget)) {
        Work w = std::move(m.stack.back());
        m.stack.pop_back();
        if (!m.build->makeEntry(*w.entry, w.parent, *w.scope, w.parentPath, w.parent == nullptr, &m.stack)) {
            error = m.build->error();
            return false;
        }
        ++m.made;
        ++n;
    }
    m.roots = m.build->roots();
    return true;
}

bool SceneBuilder::finish(std::string& error) {
    Impl& m = *impl_;
    if (!m.build || !m.stack.empty()) {
        error = m.doc->file + ": not every object has been made";
        return false;
    }
    if (!m.build->applyFields()) {
        error = m.build->error();
        return false;
    }
    return true;
}

GameObject* buildTemplateCopy(Engine& engine, const std::string& name, GameObject* parent, Scene* scene,
                              std::string& error) {
    Build b(engine, parent ? parent->scene() : scene, false);
    GameObject* g = b.makeTemplateRoot(name, parent);
    if (!g || !b.applyFields()) {
        error = b.error();
        // A copy that failed half-way goes again, with no lifecycle calls: it was held.
        if (GameObject* made = b.first())
            engine.destroyImmediate(made);
        return nullptr;
    }
    return g;
}

} // namespace engine
