/*
 * Runs the frame loop and carries objects through waking, starting, updating and destruction.
 * Scenes own root objects and parents own their children; the update lists hold plain pointers
 * whose positions each behaviour remembers, and the start and destroy queues hold Refs that turn
 * null when their target dies. Activation walks a tree and enables behaviours, which enters them
 * in the lists and the start queue; deactivation takes them out again. Callbacks may change these
 * structures while they are being walked, so loops go by index, over swapped-out batches or over
 * snapshots, and list slots are nulled first and compacted later.
 */
#include "engine/core/engine.h"

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/routine_scheduler.h"

#include <algorithm>
#include <cassert>

namespace engine {

namespace {
Engine* g_current = nullptr;
constexpr int kUpdate = 0, kFixed = 1, kLate = 2;
} // namespace

Engine& Engine::current() {
    // Precondition: an engine exists. Code that may run without one asks hasCurrent() first, as
    // DebugDraw::current() does.
    assert(g_current && "no engine is running");
    return *g_current;
}

bool Engine::hasCurrent() { return g_current != nullptr; }

// The seed is read from config_, not from the parameter, which has been moved from by then; this
// relies on config_ being declared before random_.
Engine::Engine(EngineConfig config) : config_(std::move(config)), random_(config_.seed) {
    // Engines can nest: the one that was current is remembered here and put back by the
    // destructor.
    previous_ = g_current;
    g_current = this;
    routines_ = std::make_unique<RoutineScheduler>(*this);
    config_.paths.createAll();
    // Temporaries of atomic writes that a crash interrupted; ours are named after their writer.
    std::vector<std::string> dirs;
    // The three directories may be unset or the same, so empty ones are skipped and each distinct
    // one is swept once.
    for (const std::string* dir : {&config_.paths.dataDir, &config_.paths.configDir, &config_.paths.cacheDir})
        if (!dir->empty() && std::find(dirs.begin(), dirs.end(), *dir) == dirs.end())
            dirs.push_back(*dir);
    int stale = 0;
    for (const std::string& dir : dirs)
        stale += removeStaleTemporaries(dir);
    if (stale > 0)
        Log::info("removed " + std::to_string(stale) + " temporary files left by an interrupted write");
    if (!config_.paths.contentDir.empty()) {
        const std::string settingsPath = config_.paths.contentDir + "/settings.json";
        if (fileExists(settingsPath))
            settings_.load(settingsPath);
    }
    if (config_.loadPrefs && !config_.paths.dataDir.empty())
        prefs_.load(config_.paths.dataDir + "/prefs.json");
}

Engine::~Engine() {
    // Does nothing if shutdown() already ran; otherwise the callbacks run here, while scenes,
    // routines and subsystems still exist.
    shutdown();
    // Destroy what is left without callbacks: routines first, they may point at behaviours.
    routines_.reset();
    scenes_.clear();
    persistent_.reset();
    subsystems_.clear();
    ordered_.clear();
    // If another engine has become current since, it stays current.
    if (g_current == this)
        g_current = previous_;
}

void Engine::addSubsystem(std::type_index type, std::unique_ptr<Subsystem> s) {
    Subsystem* raw = s.get();
    subsystems_.emplace(type, std::move(s));
    ordered_.push_back(raw);
    // A stable sort keeps subsystems with equal order() in the order they were added.
    std::stable_sort(ordered_.begin(), ordered_.end(),
                     [](const Subsystem* a, const Subsystem* b) { return a->order() < b->order(); });
}

// Each phase walks a copy, because a call may create a subsystem and so change ordered_. The
// newcomer joins in from the next phase.
#define KARVOSSA_EACH_SUBSYSTEM(call)                                                                        \
    do {                                                                                                     \
        const std::vector<Subsystem*> snapshot = ordered_;                                                  \
        for (Subsystem* s : snapshot)                                                                        \
            s->call();                                                                                       \
    } while (0)

void Engine::frame(float dt) {
    if (shutDown_)
        return;
    // Callbacks reach the engine through current(), so this one is made current for the frame and
    // the outer one is restored at the end.
    Engine* outer = g_current;
    g_current = this;

    TimeState& t = time_;
    // Written as a negated comparison so that NaN becomes 0 too; dt < 0 would let it through into
    // every clock.
    if (!(dt >= 0.0f))
        dt = 0.0f;
    ++t.frameCount;
    t.unscaledDeltaTime = dt;
    t.unscaledTime += dt;
    t.realtime += dt;
    // Only game time is capped and scaled; the unscaled clocks above take the full dt. With a
    // maximum of 0.1 and a time scale of 0.5, a 0.5 s hitch advances game time by 0.05 s.
    const float scaled = std::min(dt, t.maximumDeltaTime) * t.timeScale;
    t.deltaTime = scaled;
    t.time += scaled;

    KARVOSSA_EACH_SUBSYSTEM(beginFrame);
    // Starts behaviours enabled since the last pass, so that they can take part in this frame's
    // fixed steps; runUpdates skips those not yet started.
    runPendingStarts();

    fixedAccumulator_ += scaled;
    // Fixed steps catch up with game time; the slack absorbs float rounding of frame deltas.
    while (fixedAccumulator_ + 1e-7 >= t.fixedDeltaTime) {
        // With a step of 0.02 and an empty accumulator, a scaled delta of 0.05 runs two steps and
        // carries 0.01 over to the next frame.
        fixedAccumulator_ -= t.fixedDeltaTime;
        ++t.fixedStepCount;
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedStep = true;
        // Code that reads deltaTime inside a fixed step gets the step's length; the frame's own
        // value is put back after each step.
        t.deltaTime = t.fixedDeltaTime;
        runUpdates(fixed_, kFixed);
        routines_->resumeFixedStep();
        KARVOSSA_EACH_SUBSYSTEM(fixedStep);
        t.inFixedStep = false;
        t.deltaTime = scaled;
    }
    // The slack in the loop condition can leave a tiny negative remainder, which is dropped here.
    if (fixedAccumulator_ < 0)
        fixedAccumulator_ = 0;

    // Behaviours enabled during the fixed steps get their start() before their first update().
    runPendingStarts();
    runUpdates(update_, kUpdate);
    routines_->resumeFrame();
    KARVOSSA_EACH_SUBSYSTEM(afterRoutines);
    KARVOSSA_EACH_SUBSYSTEM(animate);
    runUpdates(late_, kLate);
    KARVOSSA_EACH_SUBSYSTEM(afterLateUpdate);

    processDestroys();
    KARVOSSA_EACH_SUBSYSTEM(endOfFrame);
    // A second pass, so that objects queued for destruction by the endOfFrame calls go in this
    // frame and not the next.
    processDestroys();
    prefs_.saveIfDirty(t.realtime);

    g_current = outer ? outer : this;
}

void Engine::shutdown() {
    if (shutDown_)
        return;
    Engine* outer = g_current;
    g_current = this;
    // Reverse load order, the persistent scene last: components that save when disabled do.
    while (!scenes_.empty())
        unloadScene(*scenes_.back());
    if (persistent_)
        unloadScene(*persistent_);
    // The last chance to write them: tried even while a failed save waits for its next try.
    if (prefs_.dirty() && !prefs_.save())
        Log::error("the preferences changed since the last save that worked are lost: " + prefs_.path() +
                   " could not be written at exit");
    KARVOSSA_EACH_SUBSYSTEM(shutdown);
    // Set last: from here on frame() and further shutdown() calls return at once.
    shutDown_ = true;
    g_current = outer ? outer : this;
}

void Engine::runPendingStarts() {
    // start() may enable further behaviours; they start in this pass too.
    for (int guard = 0; guard < 64 && !pendingStarts_.empty(); ++guard) {
        // Swapping the queue out lets start() add to pendingStarts_ without disturbing this loop;
        // the additions form the next batch. After 64 batches the rest wait for the next call, so
        // behaviours that keep enabling others cannot hang the frame.
        std::vector<Ref<Behaviour>> batch;
        batch.swap(pendingStarts_);
        for (auto& r : batch) {
            Behaviour* b = r.get();
            if (!b)
                continue;
            // Cleared before the checks: a behaviour disabled while it waited is skipped now, and
            // enableBehaviour can queue it again later.
            b->startQueued_ = false;
            if (b->started_ || !b->receiving_)
                continue;
            // Set before the call, so that a start() which disables and re-enables its own
            // behaviour does not queue a second start.
            b->started_ = true;
            b->start();
        }
    }
}

void Engine::runUpdates(std::vector<Behaviour*>& list, int which) {
    // Compaction happens only before the walk, since it moves entries and the loop below relies on
    // fixed positions.
    if (needsCompact_[which])
        compact(list, which);
    ++iterating_[which];
    // The length is taken once: behaviours appended by a callback wait for the next run. Entries
    // are read through list[i] because an append may reallocate the vector.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (!b || !b->started_)
            continue;
        switch (which) {
        case kUpdate:
            b->update();
            break;
        case kFixed:
            b->fixedUpdate();
            break;
        default:
            b->lateUpdate();
            break;
        }
        // The behaviour may have been removed (or even destroyed) by its own callback.
        if (list[i] != b)
            continue;
        // The base class callbacks clear their flag, so a behaviour that does not override one is
        // dropped after a single call. Enabling it again does not bring it back, as
        // enableBehaviour checks the same flag.
        const bool wants = which == kUpdate ? b->wantsUpdate_ : which == kFixed ? b->wantsFixedUpdate_ : b->wantsLateUpdate_;
        if (!wants) {
            list[i] = nullptr;
            (which == kUpdate ? b->updateIndex_ : which == kFixed ? b->fixedIndex_ : b->lateIndex_) = -1;
            needsCompact_[which] = true;
        }
    }
    --iterating_[which];
}

// Closes the gaps in place, keeps the order and rewrites the stored positions: [A, null, B]
// becomes [A, B] and B's index goes from 2 to 1. Without the rewrite, disableBehaviour would null
// another behaviour's slot.
void Engine::compact(std::vector<Behaviour*>& list, int which) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < list.size(); ++r) {
        Behaviour* b = list[r];
        if (!b)
            continue;
        list[w] = b;
        (which == kUpdate ? b->updateIndex_ : which == kFixed ? b->fixedIndex_ : b->lateIndex_) = static_cast<int>(w);
        ++w;
    }
    list.resize(w);
    needsCompact_[which] = false;
}

// The caller has made sure that the object is active. A behaviour that is already receiving calls
// is left alone, so repeated activation neither adds it twice nor repeats onEnable.
void Engine::enableBehaviour(Behaviour& b) {
    if (b.receiving_ || !b.enabled_)
        return;
    b.receiving_ = true;
    auto add = [&](std::vector<Behaviour*>& list, int& index, bool wants) {
        if (wants && index < 0) {
            // The stored position lets disableBehaviour clear the slot without a search; -1 means
            // not in the list.
            index = static_cast<int>(list.size());
            list.push_back(&b);
        }
    };
    add(update_, b.updateIndex_, b.wantsUpdate_);
    add(fixed_, b.fixedIndex_, b.wantsFixedUpdate_);
    add(late_, b.lateIndex_, b.wantsLateUpdate_);
    if (!b.started_ && !b.startQueued_) {
        b.startQueued_ = true;
        pendingStarts_.push_back(&b);
    }
    // Comes last, so that an onEnable() which disables its own behaviour finds the list entries to
    // remove.
    b.onEnable();
}

void Engine::disableBehaviour(Behaviour& b) {
    if (!b.receiving_)
        return;
    // Cleared first, so that a nested disable returns at once. A start still in the queue stays
    // there and is skipped because of this flag.
    b.receiving_ = false;
    auto remove = [&](std::vector<Behaviour*>& list, int& index, int which) {
        if (index >= 0) {
            // Nulled rather than erased, because runUpdates may be walking this very list and the
            // other behaviours' positions must hold.
            list[static_cast<std::size_t>(index)] = nullptr;
            index = -1;
            needsCompact_[which] = true;
        }
    };
    remove(update_, b.updateIndex_, kUpdate);
    remove(fixed_, b.fixedIndex_, kFixed);
    remove(late_, b.lateIndex_, kLate);
    b.onDisable();
}

void Engine::activateComponent(Component& c) {
    GameObject& go = c.gameObject();
    if (!c.awoken_) {
        // Set before the call, so that an awake() that leads back here does not run twice.
        c.awoken_ = true;
        c.awake();
    }
    // An awake() that switched its own object off holds back onEnable and start.
    if (!go.activeInHierarchy() || c.destroyed_)
        return;
    // Plain components get awake() only; enabling, starting and updates are for behaviours.
    if (auto* b = dynamic_cast<Behaviour*>(&c))
        enableBehaviour(*b);
}

// Wakes an object's own components before its children. Both loops test their conditions and sizes
// again at each step, since an awake() may add components or children, or switch the object off,
// which ends the walk. Children switched off themselves are left out with all that lies below
// them.
void Engine::activateTree(GameObject& obj) {
    for (std::size_t i = 0; i < obj.components_.size(); ++i) {
        if (!obj.activeInHierarchy() || obj.pendingDestroy_)
            return;
        Component* c = obj.components_[i].get();
        if (!c->destroyed_)
            activateComponent(*c);
    }
    for (std::size_t i = 0; i < obj.children_.size(); ++i) {
        if (!obj.activeInHierarchy())
            return;
        GameObject* child = obj.children_[i].get();
        if (child->activeSelf_)
            activateTree(*child);
    }
}

void Engine::deactivateTree(GameObject& obj) {
    for (std::size_t i = 0; i < obj.components_.size(); ++i) {
        if (auto* b = dynamic_cast<Behaviour*>(obj.components_[i].get())) {
            disableBehaviour(*b);
            // Routines are stopped here and not in disableBehaviour, because they outlive the
            // disabling of their behaviour alone.
            routines_->stopAll(b);
        }
    }
    for (std::size_t i = 0; i < obj.children_.size(); ++i)
        deactivateTree(*obj.children_[i]);
}

// The parent, if given, decides where the object goes and the scene argument is ignored; only
// roots get their scene set here. The returned reference stays valid when the owning vector grows,
// since the vector holds pointers.
GameObject& Engine::createObject(std::string name, GameObject* parent, Scene* scene) {
    std::unique_ptr<GameObject> obj(new GameObject(*this, std::move(name)));
    GameObject& ref = *obj;
    if (parent) {
        ref.parent_ = parent;
        parent->children_.push_back(std::move(obj));
    } else {
        if (!scene)
            scene = activeScene_;
        // The new scene also becomes the active one, so later objects without a scene join it.
        if (!scene)
            scene = &createScene("Untitled", -1);
        ref.scene_ = scene;
        scene->roots_.push_back(std::move(obj));
    }
    // A new object has only its Transform: nothing to wake yet.
    return ref;
}

GameObject& Engine::createHeldObject(std::string name, GameObject* parent, Scene* scene) {
    GameObject& g = createObject(std::move(name), parent, scene);
    g.held_ = true;
    return g;
}

void Engine::release(GameObject& obj) {
    if (!obj.held_)
        return;
    obj.held_ = false;
    // activateScene passes over held roots, so waking them falls to this call.
    if (obj.lifecycleLive() && obj.activeInHierarchy())
        activateTree(obj);
}

void Engine::destroy(Object* obj, float delaySeconds) {
    if (!obj)
        return;
    if (auto* t = dynamic_cast<Transform*>(obj)) {
        Log::error("a Transform cannot be destroyed on its own; destroy its object instead (\"" +
                   t->gameObject().name + "\")");
        return;
    }
    // Due times are in game time, so a time scale of 0 holds back delayed destroys. A call at time
    // 10 with a delay of 2.5 is due at 12.5; a negative delay counts as none.
    pendingDestroys_.push_back({Ref<Object>(obj), time_.time + std::max(0.0f, delaySeconds)});
}

// Runs the callbacks and frees the target before returning, so the caller must not use the pointer
// afterwards. A Transform is ignored here.
void Engine::destroyImmediate(Object* obj) {
    if (!obj)
        return;
    if (auto* g = dynamic_cast<GameObject*>(obj))
        destroyObjectNow(*g);
    else if (auto* c = dynamic_cast<Component*>(obj); c && !dynamic_cast<Transform*>(c))
        destroyComponentNow(*c);
}

void Engine::processDestroys() {
    for (int guard = 0; guard < 64; ++guard) {
        // Due targets are collected before any is destroyed, since onDestroy() may queue more and
        // change pendingDestroys_. Those are handled in the next round, up to 64 rounds per call.
        std::vector<Object*> due;
        for (auto it = pendingDestroys_.begin(); it != pendingDestroys_.end();) {
            if (!it->target) {
                it = pendingDestroys_.erase(it);
            } else if (it->due <= time_.time + 1e-9) {
                due.push_back(it->target.get());
                it = pendingDestroys_.erase(it);
            } else {
                ++it;
            }
        }
        if (due.empty())
            return;
        // Destroying one target can free another in the same batch, such as its child; the Ref is
        // then null and is skipped.
        std::vector<Ref<Object>> refs(due.begin(), due.end());
        for (auto& r : refs)
            if (Object* o = r.get())
                destroyImmediate(o);
    }
}

// Children come before their parent's components. A component that never woke is marked destroyed
// without an onDestroy().
void Engine::runOnDestroy(GameObject& obj) {
    for (std::size_t i = 0; i < obj.children_.size(); ++i)
        runOnDestroy(*obj.children_[i]);
    for (std::size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        if (c->awoken_ && !c->destroyed_) {
            c->destroyed_ = true;
            c->onDestroy();
        }
        c->destroyed_ = true;
        if (auto* b = dynamic_cast<Behaviour*>(c))
            routines_->stopAll(b);
    }
}

// The order is onDisable for the whole tree, then onDestroy, then freeing the memory. A second
// call for an object already on its way out returns at once.
void Engine::destroyObjectNow(GameObject& obj) {
    if (obj.pendingDestroy_)
        return;
    Ref<GameObject> keep(&obj);
    if (obj.lifecycleLive() && obj.activeInHierarchy())
        deactivateTree(obj);
    obj.pendingDestroy_ = true;
    runOnDestroy(obj);
    // A callback may have led to the object being freed, for instance by destroying its parent;
    // obj must not be touched then.
    if (!keep)
        return;
    auto& sib = obj.siblings();
    auto it = std::find_if(sib.begin(), sib.end(), [&](const auto& p) { return p.get() == &obj; });
    if (it != sib.end()) {
        // Moved out and erased first, so that the list no longer contains the object when its
        // destructor runs.
        std::unique_ptr<GameObject> dying = std::move(*it);
        sib.erase(it);
        dying.reset();
    }
}

void Engine::destroyComponentNow(Component& c) {
    if (c.destroyed_)
        return;
    GameObject& go = c.gameObject();
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        disableBehaviour(*b);
        routines_->stopAll(b);
    }
    // A component that never woke gets no onDestroy(), as in runOnDestroy.
    const bool wasAwake = c.awoken_;
    c.destroyed_ = true;
    if (wasAwake)
        c.onDestroy();
    auto it = std::find_if(go.components_.begin(), go.components_.end(),
                           [&](const auto& p) { return p.get() == &c; });
    if (it != go.components_.end()) {
        std::unique_ptr<Component> dying = std::move(*it);
        go.components_.erase(it);
    }
}

// The whole tree moves with its root. Only ownership changes hands: the address stays the same and
// no lifecycle calls are made.
void Engine::markPersistent(GameObject& obj) {
    GameObject& root = obj.root();
    Scene& p = persistentScene();
    if (root.scene_ == &p)
        return;
    auto& from = root.scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [&](const auto& q) { return q.get() == &root; });
    if (it == from.end())
        return;
    std::unique_ptr<GameObject> moved = std::move(*it);
    from.erase(it);
    root.scene_ = &p;
    p.roots_.push_back(std::move(moved));
}

// Made on first use and kept out of scenes_, so findScene does not find it and activeScene_ does
// not fall back to it.
Scene& Engine::persistentScene() {
    if (!persistent_) {
        persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
        persistent_->persistent_ = true;
        persistent_->handle_ = nextSceneHandle_++;
    }
    return *persistent_;
}

Scene& Engine::createScene(std::string name, int buildIndex, bool loading) {
    auto s = std::make_unique<Scene>(std::move(name), buildIndex);
    s->loading_ = loading;
    s->handle_ = nextSceneHandle_++;
    Scene& ref = *s;
    scenes_.push_back(std::move(s));
    // A loading scene does not become active here, nor in activateScene; setActiveScene is needed
    // for that.
    if (!activeScene_ && !loading)
        activeScene_ = &ref;
    return ref;
}

void Engine::activateScene(Scene& scene) {
    if (!scene.loading_)
        return;
    // Cleared before anything wakes, so that searches made from awake() already cover this scene.
    scene.loading_ = false;
    // A root may move itself to the persistent scene (or destroy itself) while it wakes:
    // walk a snapshot so that no other root is skipped.
    std::vector<Ref<GameObject>> roots;
    roots.reserve(scene.roots_.size());
    for (const auto& r : scene.roots_)
        roots.emplace_back(r.get());
    for (auto& r : roots) {
        GameObject* root = r.get();
        if (root && root->activeSelf_ && !root->held_ && !root->pendingDestroy_)
            activateTree(*root);
    }
}

// Runs onDisable on all roots, last to first, then onDestroy, first to last, and only then frees
// them, so the callbacks can still reach the scene's other objects. The scene itself is deleted
// too: the reference is invalid after the call.
void Engine::unloadScene(Scene& scene) {
    if (scene.unloading_)
        return;
    const bool wasLoading = scene.loading_;
    scene.unloading_ = true;
    // Objects made while loading never woke: they go without callbacks.
    if (!wasLoading) {
        for (std::size_t i = scene.roots_.size(); i-- > 0;) {
            // A callback may have removed roots, leaving i past the end.
            if (i >= scene.roots_.size())
                continue;
            GameObject* root = scene.roots_[i].get();
            if (root->lifecycleLive() && root->activeInHierarchy())
                deactivateTree(*root);
        }
        for (std::size_t i = 0; i < scene.roots_.size(); ++i) {
            // Makes destroyObjectNow ignore this root, so a callback cannot free it during the
            // walk.
            scene.roots_[i]->pendingDestroy_ = true;
            runOnDestroy(*scene.roots_[i]);
        }
    }
    scene.roots_.clear();
    if (&scene == persistent_.get()) {
        persistent_.reset();
        return;
    }
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& p) { return p.get() == &scene; });
    if (it != scenes_.end()) {
        // Compared before the erase frees the scene. The first scene left in load order takes over
        // as the active one.
        const bool wasActive = activeScene_ == it->get();
        scenes_.erase(it);
        if (wasActive)
            activeScene_ = scenes_.empty() ? nullptr : scenes_.front().get();
    }
}

std::vector<Scene*> Engine::loadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_)
        if (!s->unloading_ && !s->loading_)
            out.push_back(s.get());
    if (persistent_ && !persistent_->roots_.empty())
        out.push_back(persistent_.get());
    return out;
}

Scene* Engine::findScene(const std::string& name) const {
    for (const auto& s : scenes_)
        if (s->name() == name && !s->unloading_ && !s->loading_)
            return s.get();
    return nullptr;
}

// The scene list is taken up front, so f must not unload a scene. Objects being destroyed are
// passed over without ending the walk.
void Engine::forEachObject(bool includeInactive, const std::function<bool(GameObject&)>& f) const {
    for (Scene* s : loadedScenes()) {
        for (std::size_t i = 0; i < s->roots_.size(); ++i) {
            const bool go = s->roots_[i]->visit(includeInactive, [&](const GameObject& g) {
                return g.pendingDestroy_ ? true : f(const_cast<GameObject&>(g));
            });
            if (!go)
                return;
        }
    }
}

GameObject* Engine::find(std::string_view name) const {
    // A name with slashes is a path from a root.
    if (name.find('/') != std::string_view::npos) {
        GameObject* g = findByPath(name);
        // Only the first match is looked at: if it is inactive the result is null, even when an
        // active object has the same path.
        return g && g->activeInHierarchy() ? g : nullptr;
    }
    GameObject* found = nullptr;
    forEachObject(false, [&](GameObject& g) {
        if (g.name == name)
            found = &g;
        return found == nullptr;
    });
    return found;
}

// For "/A/B/C" the leading slash is dropped, roots named "A" are tried and "B/C" is looked up
// below each.
GameObject* Engine::findByPath(std::string_view path) const {
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    const auto slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (Scene* s : loadedScenes()) {
        for (const auto& r : s->roots_) {
            if (r->name != rootName || r->pendingDestroy_)
                continue;
            if (slash == std::string_view::npos)
                return r.get();
            // Roots can share a name, so a failed lookup goes on to the next one.
            if (GameObject* g = r->findChild(path.substr(slash + 1)))
                return g;
        }
    }
    return nullptr;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    forEachObject(false, [&](GameObject& g) {
        if (g.tag == tag)
            found = &g;
        return found == nullptr;
    });
    return found;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    forEachObject(false, [&](GameObject& g) {
        if (g.tag == tag)
            out.push_back(&g);
        return true;
    });
    return out;
}

// Counts by walking every loaded scene, inactive objects included, so its cost grows with the
// number of objects.
std::size_t Engine::objectCount() const {
    std::size_t n = 0;
    forEachObject(true, [&](GameObject&) {
        ++n;
        return true;
    });
    return n;
}

} // namespace engine
