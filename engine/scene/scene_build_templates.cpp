// Template instances in a build: the run's cache of parsed template files, copies of a
// template with their overrides, and the check that a template named by a field loads.
#include "engine/core/files.h"
#include "engine/core/scene.h"
#include "engine/scene/assets.h"
#include "engine/scene/scene_build.h"
#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <map>

namespace engine::scene_detail {

namespace {

// Template files of one run, parsed once.
class TemplateCache final : public Subsystem {
public:
    explicit TemplateCache(Engine&) {}
    // A file that failed stays here too, with a null doc and its error, so it is not read again
    // until forgetTemplates clears the map. A std::map keeps its entries in place as others are
    // added, so the pointers from templateInfo hold until that clear.
    std::map<std::string, TemplateInfo> entries;
};

} // namespace

// The first request for a name reads the file, checks its outline and stores the outcome, good or
// bad. What lies inside "object" is not looked at here; that comes out when a build makes it.
TemplateInfo* templateInfo(Engine& engine, const std::string& name, std::string& error) {
    // The name becomes part of a file path, so it is checked before the cache or the disk is
    // touched. A refused name leaves no entry.
    if (!isSafeContentName(name)) {
        error = "\"" + name + "\" is not a valid template name";
        return nullptr;
    }
    auto& cache = engine.subsystem<TemplateCache>().entries;
    auto it = cache.find(name);
    if (it == cache.end()) {
        TemplateInfo info;
        // "ui/mail_row" becomes templates/ui/mail_row.template.json under the content folder.
        const std::string path =
            SceneManager::of(engine).contentDir() + "/templates/" + name + ".template.json";
        if (!fileExists(path)) {
            info.error = "no template \"" + name + "\" (" + path + ")";
        } else if ((info.doc = parseFile(path, info.error))) {
            const json& root = info.doc->root;
            std::string unknown;
            if (!root.is_object() || !root.contains("object") || !root["object"].is_object()) {
                info.error = path + ": a template file is {\"object\": {...}}";
                // A null doc marks a bad entry for the test at the end, so each failed check drops
                // the document and keeps only the message.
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

// Passes no defer list, so the template's whole tree is made in this call. Field values are still
// pending on return: the caller runs applyFields next, as checkTemplate and buildTemplateCopy do.
GameObject* Build::makeTemplateRoot(const std::string& name, GameObject* parent) {
    std::string why;
    TemplateInfo* info = templateInfo(engine_, name, why);
    if (!info) {
        error_ = why;
        return nullptr;
    }
    // The name stays on the stack while its entries are made, so makeTemplateEntry can refuse the
    // same template deeper in the tree.
    stack_.push_back(name);
    Scope& ts = newScope(info->doc.get(), name);
    GameObject* g = makeEntry(info->doc->root["object"], parent, ts, "", true, nullptr);
    stack_.pop_back();
    return g;
}

// Tries the template for real, objects and field values, and keeps the verdict in the cache entry
// so that later calls need no second trial.
bool Build::checkTemplate(const std::string& name, std::string& error) {
    TemplateInfo* info = templateInfo(engine_, name, error);
    if (!info)
        return false;
    using Check = TemplateInfo::Check;
    // Checking passes as good: if a field of A names B and a field of B names A, the call for A
    // arrives while A is still being tried, and a new trial would never end. With checkTemplates_
    // off or no scene, a readable file is enough.
    if (info->check == Check::Good || info->check == Check::Checking || !checkTemplates_ || !scene_)
        return true;
    if (info->check == Check::Bad) {
        error = info->checkError;
        return false;
    }
    info->check = Check::Checking;
    // A Build of its own keeps the trial's scopes, pending fields and error apart from the build
    // that asked.
    Build sub(engine_, scene_, true);
    GameObject* g = sub.makeTemplateRoot(name, nullptr);
    const bool ok = g && sub.applyFields();
    // Uses first() and not g, because a failed build returns null but may have left objects
    // behind.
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

// The order of steps matters: the template's tree, then the entry's name and object keys, then
// overrides, then the paths for the outer scope, and last the children the entry adds. The paths
// must be taken after the renaming, and the overrides need the finished tree.
GameObject* Build::makeTemplateEntry(const json& e, GameObject* parent, Scope& scope,
                                     const std::string& parentPath, bool hold, std::vector<Work>* defer,
                                     std::string* scopePath) {
    std::string unknown;
    const json& t = e["template"];
    std::string name = t.is_string() ? t.get<std::string>() : "";
    // The prefix is optional: "template:ui/mail_row" loses its first 9 characters and gives
    // "ui/mail_row".
    if (name.rfind("template:", 0) == 0)
        name = name.substr(9);
    const std::string given = e.contains("name") && e["name"].is_string() ? e["name"].get<std::string>() : "";
    // Only for messages until the instance exists; the template's name stands in when the entry
    // gives none.
    std::string path = joinPath(parentPath, given.empty() ? name : given);
    if (!onlyKeys(e, {"template", "name", "tag", "layer", "active", "transform", "overrides", "children"},
                  unknown))
        return fail(scope.doc, path, "unknown key \"" + unknown + "\"");
    if (name.empty())
        return fail(scope.doc, path, "\"template\" names a template file (\"ui/mail_row\")");
    // A name that is not a string leaves given empty, so this catches the wrong type as well.
    if (e.contains("name") && !validName(given))
        return fail(scope.doc, path, "\"name\" must be a non-empty string without \"/\" or \"#\"");
    std::string why;
    TemplateInfo* info = templateInfo(engine_, name, why);
    if (!info)
        return fail(scope.doc, path, why);
    // stack_ lists the templates now being made, so a name already on it would nest without end.
    // Nesting is also cut off here once more than 16 are open.
    if (std::find(stack_.begin(), stack_.end(), name) != stack_.end() || stack_.size() > 16)
        return fail(scope.doc, path, "template \"" + name + "\" includes itself");
    stack_.push_back(name);
    Scope& ts = newScope(info->doc.get(), name);
    std::string rootInTemplate;
    GameObject* root = makeEntry(info->doc->root["object"], parent, ts, "", hold, nullptr, &rootInTemplate);
    stack_.pop_back();
    if (!root)
        return nullptr;
    // Renamed after the build, so ts keeps the template's own names. If the root "Row" is renamed
    // "First", ts still has "Row/Icon" while the outer scope gets "First/Icon".
    if (!given.empty())
        root->name = given;
    path = joinPath(parentPath, root->name);
    if (!applyObjectKeys(e, *root, scope.doc, path))
        return nullptr;
    if (e.contains("overrides") && !applyOverrides(e["overrides"], *root, ts, rootInTemplate, scope, path))
        return nullptr;
    // The scope around the instance names its objects by their paths as they are now.
    root->visit(true, [&](const GameObject& g) {
        // Climbs from g to the root, putting each name in front: "Icon" becomes "Panel/Icon". For
        // the root itself rel stays empty and path is used alone.
        std::string rel;
        for (const GameObject* p = &g; p != root; p = p->parent())
            rel = rel.empty() ? p->name : p->name + "/" + rel;
        // emplace keeps the first object entered under a path; a later one with the same path is
        // not added.
        scope.paths.emplace(rel.empty() ? path : path + "/" + rel, const_cast<GameObject*>(&g));
        return true;
    });
    if (scopePath)
        *scopePath = path;
    // These children belong to the outer scope and may be deferred, unlike the template's own.
    if (!makeChildren(e, *root, scope, path, defer))
        return nullptr;
    return root;
}

bool Build::applyOverrides(const json& o, GameObject& root, Scope& ts, const std::string& rootInTemplate,
                           Scope& scope, const std::string& path) {
    if (!o.is_object())
        return failB(scope.doc, path, "\"overrides\" is an object {\"Child#Type\": {fields}}");
    for (auto it = o.begin(); it != o.end(); ++it) {
        const std::string& key = it.key();
        const auto hash = key.find('#');
        // Without "#", hash is npos and substr gives the whole key; for "#Type" it gives "", which
        // means the root.
        const std::string objPart = key.substr(0, hash);
        GameObject* target = &root;
        if (!objPart.empty()) {
            // Paths in ts start with the root's name in the template: root "Row" and key
            // "Panel/Icon" look up "Row/Panel/Icon".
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
        // The object is already found, so "@x" only fills its place for the parser: "Icon#Image"
        // is read as "@x#Image". Anything left in rest is refused.
        if (!parseTarget("@x" + key.substr(hash), parts, why) || !parts.rest.empty())
            return failB(scope.doc, where,
                         "override \"" + key + "\": " + (why.empty() ? "bad component" : why));
        Component* comp = componentOfType(*target, *parts.type, parts.index);
        if (!comp)
            return failB(scope.doc, where, "override \"" + key + "\": no " + parts.type->name + " there");
        // Queued with the outer scope, so references in an override resolve by the paths of the
        // file that wrote it. The entry points into that file's JSON, which must outlive
        // applyFields.
        pending_.push_back({comp, parts.type, &it.value(), &scope, where});
    }
    return true;
}

} // namespace engine::scene_detail

namespace engine {

using namespace scene_detail;

// The default asks only that the file can be read; BuildResolver has its own version.
bool ReferenceResolver::acceptTemplate(const std::string& name, std::string& error) {
    return templateReadable(engine(), name, error);
}

bool templateReadable(Engine& engine, const std::string& name, std::string& error) {
    return templateInfo(engine, name, error) != nullptr;
}

// Also drops the check verdicts. Do not call it during a build: scopes and pending fields point
// into documents the cache owns.
void forgetTemplates(Engine& engine) {
    engine.subsystem<TemplateCache>().entries.clear();
}

} // namespace engine
