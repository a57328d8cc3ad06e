// Scene and template files to objects. A build makes every object and component first, then
// reads the field values, so references may name objects that come later in the file.
#include "engine/scene/scene_builder.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_build.h"

namespace engine {

using namespace scene_detail;

// State kept between makeObjects calls. doc must live until finish is done, since the work items,
// the scope and the pending fields point into its JSON.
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
// Counts entries as written in the file, so a template instance with two added children is 3,
// whatever the template holds. makeObjects counts the same way, which allMade relies on.
std::size_t countEntries(const json& e) {
    std::size_t n = 1;
    if (e.is_object() && e.contains("children") && e["children"].is_array())
        for (const json& c : e["children"])
            n += countEntries(c);
    return n;
}
} // namespace

// Checks only the outline of the file and counts its entries; no object is made until makeObjects.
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

// Each call goes on where the last one stopped: 25 entries with a budget of 10 take three calls,
// making 10, 10 and 5. A template's own tree is one step however large it is. The build is tied to
// the scene of the first call.
bool SceneBuilder::makeObjects(Scene& scene, std::size_t budget, std::string& error) {
    Impl& m = *impl_;
    if (!m.build) {
        m.build = std::make_unique<Build>(*m.engine, &scene, true);
        Scope& s = m.build->newScope(m.doc.get(), "");
        const json& objects = m.doc->root["objects"];
        // Work is taken from the end of the stack, so the entries go on in reverse and the first
        // in the file is made first.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            m.stack.push_back({&*it, nullptr, &s, ""});
    }
    std::size_t n = 0;
    while (!m.stack.empty() && (budget == 0 || n < budget)) {
        // Moved out and popped before makeEntry, which adds the entry's children to this same
        // vector and may reallocate it.
        Work w = std::move(m.stack.back());
        m.stack.pop_back();
        if (!m.build->makeEntry(*w.entry, w.parent, *w.scope, w.parentPath, w.parent == nullptr, &m.stack)) {
            error = m.build->error();
            return false;
        }
        ++m.made;
        ++n;
    }
    // Refreshed after each successful call, so roots() lists those made so far.
    m.roots = m.build->roots();
    return true;
}

// Fails if makeObjects has not run or entries are still waiting, since a reference could name an
// object not yet made.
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
    // With a parent, its scene is used and the scene argument is ignored. Template checks are off,
    // so a template named by a field only has to be readable.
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
