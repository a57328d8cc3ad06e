/*
 * Turns a scene request into a SceneLoadOperation, builds the scene beside the running ones and
 * swaps it in when a frame ends. The load calls lead to start(), which refuses a bad request at
 * once or queues the operation in pending_. process() walks that queue: it builds unfinished
 * operations piece by piece through buildSome(), hands finished ones to switchIn(), and afterwards
 * carries out the unloads queued by name. An operation leaves the queue once it is done or failed,
 * and fail() is the one place that marks a failure and removes the half-made scene.
 */
#include "engine/scene/scene_manager.h"

#include "engine/core/files.h"
#include "engine/core/json_internal.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/scene/assets.h"
#include "engine/scene/scene_builder.h"

#include <algorithm>

namespace engine {

namespace {

bool validSceneName(const std::string& name) {
    return isSafeContentName(name) && name.find('/') == std::string::npos;
}

} // namespace

SceneManager::SceneManager(Engine& engine) : engine_(engine), contentDir_(engine.paths().contentDir) {
    if (contentDir_.empty())
        contentDir_ = defaultContentDir();
}

SceneManager::~SceneManager() = default;

SceneManager& SceneManager::instance() {
    return Engine::current().subsystem<SceneManager>();
}

void SceneManager::setContentDir(std::string dir) {
    contentDir_ = std::move(dir);
    buildRead_ = false;
    build_.clear();
    forgetTemplates(engine_);
}

const std::vector<std::string>& SceneManager::buildScenes() {
    if (buildRead_)
        return build_;
    // Set before reading, so a missing or broken build.json logs one line and is not read again
    // until setContentDir() clears the flag.
    buildRead_ = true;
    const std::string path = contentDir_ + "/build.json";
    auto text = readTextFile(path);
    if (!text) {
        Log::warning(path + ": cannot be read; no scenes are in the build");
        return build_;
    }
    nlohmann::json doc;
    std::string why;
    if (!json_util::parseText(*text, doc, why)) {
        Log::error(path + ": not valid JSON: " + why + "; no scenes are in the build");
        return build_;
    }
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        Log::error(path + ": the build order is {\"scenes\": [\"Name\", ...]}");
        return build_;
    }
    for (const auto& s : doc["scenes"]) {
        if (!s.is_string() || !validSceneName(s.get<std::string>())) {
            // Stopping keeps the indices before the bad entry true to the file; skipping it would
            // shift the later ones. With ["A", 5, "B"] the build holds just A, at index 0.
            Log::error(path + ": " + json_util::shortText(s) + " is not a scene name; the build order stops before it");
            break;
        }
        build_.push_back(s.get<std::string>());
    }
    return build_;
}

// Gives the first index when a name is listed twice, and -1 for a scene that is outside the build.
int SceneManager::buildIndexOf(const std::string& name) {
    const auto& b = buildScenes();
    auto it = std::find(b.begin(), b.end(), name);
    return it == b.end() ? -1 : static_cast<int>(it - b.begin());
}

std::string SceneManager::sceneNameAt(int buildIndex) {
    const auto& b = buildScenes();
    return buildIndex >= 0 && buildIndex < static_cast<int>(b.size())
               ? b[static_cast<std::size_t>(buildIndex)]
               : "";
}

std::string SceneManager::sceneFile(const std::string& name) const {
    return contentDir_ + "/scenes/" + name + ".scene.json";
}

bool SceneManager::sceneExists(const std::string& name) {
    return validSceneName(name) && fileExists(sceneFile(name));
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadScene(const std::string& name, LoadSceneMode mode) {
    return start(name, -1, mode, false);
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadScene(int buildIndex, LoadSceneMode mode) {
    return start(sceneNameAt(buildIndex), buildIndex, mode, false);
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(const std::string& name,
                                                                 LoadSceneMode mode) {
    return start(name, -1, mode, true);
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(int buildIndex, LoadSceneMode mode) {
    return start(sceneNameAt(buildIndex), buildIndex, mode, true);
}

std::shared_ptr<SceneLoadOperation> SceneManager::reloadActiveScene() {
    Scene* s = activeScene();
    if (!s) {
        auto op = std::make_shared<SceneLoadOperation>();
        fail(*op, "there is no active scene to reload");
        return op;
    }
    return s->buildIndex() >= 0 ? loadScene(s->buildIndex()) : loadScene(s->name());
}

// The engine scene is created after the name, the file and the builder have passed, so those
// failures leave no scene to remove. A synchronous load that fails in buildSome() is returned
// without being queued.
std::shared_ptr<SceneLoadOperation> SceneManager::start(const std::string& name, int buildIndex,
                                                        LoadSceneMode mode, bool async) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->name_ = name;
    op->mode_ = mode;
    op->async_ = async;
    if (name.empty()) {
        fail(*op, "no scene at build index " + std::to_string(buildIndex));
        return op;
    }
    if (!sceneExists(name)) {
        fail(*op, validSceneName(name) ? "no scene file " + sceneFile(name)
                                       : "\"" + name + "\" is not a scene name");
        return op;
    }
    op->buildIndex_ = buildIndex >= 0 ? buildIndex : buildIndexOf(name);
    std::string error;
    op->builder_ = SceneBuilder::open(engine_, sceneFile(name), error);
    if (!op->builder_) {
        fail(*op, error);
        return op;
    }
    op->scene_ = &engine_.createScene(name, op->buildIndex_, true);
    if (!async && !buildSome(*op, 0))
        return op;
    pending_.push_back(op);
    return op;
}

// Returns false when the build failed; true can also mean that objects are still to be made, so
// process() looks at built_ for completion.
bool SceneManager::buildSome(SceneLoadOperation& op, std::size_t budget) {
    std::string error;
    if (!op.builder_->makeObjects(*op.scene_, budget, error)) {
        fail(op, error);
        return false;
    }
    const std::size_t total = op.builder_->total();
    // An empty scene skips the division and goes straight to 0.9. With 128 of 512 objects made the
    // progress is 0.9 × 0.25 = 0.225; the last tenth is left for switchIn().
    op.progress_ =
        total == 0 ? 0.9f : 0.9f * static_cast<float>(op.builder_->made()) / static_cast<float>(total);
    if (!op.builder_->allMade())
        return true;
    if (!op.builder_->finish(error)) {
        fail(op, error);
        return false;
    }
    op.progress_ = 0.9f;
    op.built_ = true;
    return true;
}

// Dropping the builder and clearing scene_ keeps a caller who still holds the operation from
// reaching the unloaded scene.
void SceneManager::fail(SceneLoadOperation& op, const std::string& error) {
    Log::error("scene \"" + op.name_ + "\" refused: " + error);
    op.failed_ = true;
    op.error_ = error;
    op.builder_.reset();
    if (op.scene_) {
        // Nothing of a loading scene has woken up: it goes without callbacks.
        engine_.unloadScene(*op.scene_);
        op.scene_ = nullptr;
    }
}

void SceneManager::switchIn(SceneLoadOperation& op) {
    Scene& scene = *op.scene_;
    if (op.mode_ == LoadSceneMode::Single) {
        for (Scene* other : engine_.loadedScenes())
            if (other != &scene && !other->isPersistent() && !other->isLoading())
                engine_.unloadScene(*other);
        engine_.setActiveScene(&scene);
    }
    // The roots are copied out because the builder is destroyed before the scene is activated, and
    // they are released after it.
    const std::vector<Ref<GameObject>> roots = op.builder_->roots();
    op.builder_.reset();
    engine_.activateScene(scene);
    if (!engine_.activeScene() || engine_.activeScene()->isLoading())
        engine_.setActiveScene(&scene);
    // The roots were held while the scene was made; releasing them one by one wakes them in
    // file order and keeps going when one of them moves to the persistent scene.
    for (const auto& r : roots)
        if (GameObject* g = r.get())
            engine_.release(*g);
    // Comes after the roots have woken, so a time scale set while they wake is replaced by 1, and
    // done_ is still false during their callbacks.
    engine_.time().timeScale = 1.0f;
    op.progress_ = 1.0f;
    op.done_ = true;
    Log::info("scene \"" + op.name_ + "\" loaded" +
              (op.mode_ == LoadSceneMode::Additive ? " (additive)" : ""));
}

// Queues the name, not the scene; process() looks it up again, because a single load may have
// removed the scene by then.
bool SceneManager::unloadScene(const std::string& name) {
    if (!loadedScene(name))
        return false;
    unloads_.push_back(name);
    return true;
}

bool SceneManager::setActiveScene(Scene* scene) {
    if (!scene || !scene->isLoaded() || scene->isPersistent())
        return false;
    engine_.setActiveScene(scene);
    return true;
}

Scene* SceneManager::loadedScene(const std::string& name) const {
    for (Scene* s : engine_.loadedScenes())
        if (s->name() == name && s->isLoaded())
            return s;
    return nullptr;
}

void SceneManager::process(bool atEndOfFrame) {
    // A copy, since waking a scene can call loadScene() and grow pending_, and finished operations
    // are erased inside the loop.
    const auto ops = pending_;
    for (const auto& op : ops) {
        // Read before buildSome() runs, so an operation completed in this pass waits for the next
        // one and callers can see 0.9 progress.
        bool ready = op->built_ && !op->failed_;
        if (!op->built_ && !op->failed_ && atEndOfFrame)
            // Made this frame: switched in at the end of the next one.
            buildSome(*op, static_cast<std::size_t>(objectsPerFrame_));
        if (ready)
            switchIn(*op);
        if (op->failed_ || op->done_)
            pending_.erase(std::remove(pending_.begin(), pending_.end(), op), pending_.end());
    }
    // Moving the list out lets requests made during these unloads wait for the next pass. A name
    // queued twice for one scene finds nothing the second time.
    const auto unloads = std::move(unloads_);
    unloads_.clear();
    for (const auto& name : unloads)
        if (Scene* s = loadedScene(name))
            engine_.unloadScene(*s);
}

void SceneManager::endOfFrame() {
    process(true);
}

void SceneManager::finishPendingNow() {
    process(false);
}

void SceneManager::shutdown() {
    pending_.clear();
    unloads_.clear();
}

} // namespace engine
