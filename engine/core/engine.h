// The engine: owns the loaded scenes and their objects, the clock, routines, preferences,
// settings and the subsystems of the other modules, and runs one frame at a time.
//
// Frame order:
//   subsystems' beginFrame (input, script steps) → pending start()s →
//   fixed steps, each: fixedUpdate() → routines waiting for a fixed step → subsystems'
//     fixedStep (physics step, trigger and collision callbacks) →
//   update() → routines (next frame, expired waits, conditions) → subsystems' afterRoutines
//   (tweens) → subsystems' animate (animation) → lateUpdate() → subsystems' afterLateUpdate
//   (camera brain, rendering) → end of frame: pending destroys, subsystems' endOfFrame
//   (scene loads and unloads), preferences saved when changed.
// Fixed steps are driven by scaled game time, so a time scale of 0 runs none.
#pragma once

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/paths.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class RoutineScheduler;

// A module's hook into the frame. Lower order() runs first within a phase.
class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual int order() const { return 0; }
    virtual void beginFrame() {}
    virtual void fixedStep() {}
    virtual void afterRoutines() {}
    virtual void animate() {}
    virtual void afterLateUpdate() {}
    virtual void endOfFrame() {}
    // The engine is shutting down; scenes have been unloaded.
    virtual void shutdown() {}
};

struct EngineConfig {
    Paths paths;
    std::uint64_t seed = 1;
    bool loadPrefs = true;
    bool headless = true;
    int screenWidth = 1280;
    int screenHeight = 720;
};

class Engine {
public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine whose frame is running (the last one created, in tests).
    static Engine& current();
    static bool hasCurrent();

    // Runs one frame that covers dt seconds of real time.
    void frame(float dt);
    // Unloads every scene (persistent last), flushes preferences, shuts subsystems down.
    void shutdown();
    bool quitRequested() const { return quitRequested_; }
    void requestQuit() { quitRequested_ = true; }

    // Objects. New objects go to the given scene, or under the parent, or to the active scene.
    GameObject& createObject(std::string name, GameObject* parent = nullptr, Scene* scene = nullptr);
    // An object being assembled gets no lifecycle calls until release(); instantiate uses it.
    GameObject& createHeldObject(std::string name, GameObject* parent = nullptr, Scene* scene = nullptr);
    void release(GameObject& obj);
    // Carried out at the end of the frame (after delay seconds of game time, if given).
    void destroy(Object* obj, float delaySeconds = 0.0f);
    void destroyImmediate(Object* obj);
    // Moves a root object (a child's root) to the persistent scene that survives loads.
    void markPersistent(GameObject& obj);

    // Scenes, in load order; the persistent scene is kept apart and searched last.
    Scene& createScene(std::string name, int buildIndex, bool loading = false);
    // Runs the lifecycle of a scene that was loading: awake/onEnable depth-first, start later.
    void activateScene(Scene& scene);
    void unloadScene(Scene& scene);
    std::vector<Scene*> loadedScenes() const; // load order, persistent last (when it has objects)
    Scene* activeScene() const { return activeScene_; }
    void setActiveScene(Scene* s) { activeScene_ = s; }
    Scene& persistentScene();
    Scene* findScene(const std::string& name) const;

    // Finding objects in the loaded scenes (load order, persistent last, depth-first).
    GameObject* find(std::string_view name) const; // active objects only
    GameObject* findByPath(std::string_view path) const; // "Root/Child", inactive too
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        forEachObject(includeInactive, [&](GameObject& g) {
            if (!found)
                found = g.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        forEachObject(includeInactive, [&](GameObject& g) {
            for (T* t : g.getComponents<T>())
                out.push_back(t);
            return true;
        });
        return out;
    }
    // Visits objects in search order; the visitor returns false to stop.
    void forEachObject(bool includeInactive, const std::function<bool(GameObject&)>& f) const;

    // Subsystems are made on first use and live until shutdown. Each type has a number of its
    // own for the process, so that finding one is an index into a table.
    template <class T>
    T& subsystem() {
        const std::size_t slot = subsystemSlot<T>();
        if (slot < bySlot_.size() && bySlot_[slot])
            return static_cast<T&>(*bySlot_[slot]);
        auto s = std::make_unique<T>(*this);
        T& ref = *s;
        addSubsystem(std::type_index(typeid(T)), slot, std::move(s));
        return ref;
    }
    template <class T>
    T* findSubsystem() const {
        const std::size_t slot = subsystemSlot<T>();
        return slot < bySlot_.size() ? static_cast<T*>(bySlot_[slot]) : nullptr;
    }

    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }
    PrefStore& prefs() { return prefs_; }
    Random& random() { return random_; }
    ProjectSettings& settings() { return settings_; }
    const Paths& paths() const { return config_.paths; }
    const EngineConfig& config() const { return config_; }
    ApplicationState& application() { return app_; }
    RoutineScheduler& routines() { return *routines_; }
    int screenWidth() const { return config_.screenWidth; }
    int screenHeight() const { return config_.screenHeight; }

    // Number of active, enabled behaviours with an update (for tests and the overlay).
    std::size_t updateListSize() const { return update_.size(); }
    std::size_t objectCount() const;
    // Grows whenever an object moves to another parent, for caches of what lies above objects.
    std::uint64_t hierarchyChanges() const { return hierarchyChanges_; }

private:
    friend class GameObject;
    friend class Behaviour;
    friend class Component;

    static std::size_t nextSubsystemSlot();
    template <class T> static std::size_t subsystemSlot() {
        static const std::size_t slot = nextSubsystemSlot();
        return slot;
    }
    void addSubsystem(std::type_index type, std::size_t slot, std::unique_ptr<Subsystem> s);
    void runPendingStarts();
    void runUpdates(std::vector<Behaviour*>& list, int which);
    void compact(std::vector<Behaviour*>& list, int which);
    void processDestroys();

    // Lifecycle plumbing for GameObject and Behaviour.
    void activateTree(GameObject& obj);
    void deactivateTree(GameObject& obj);
    void activateComponent(Component& c);
    void enableBehaviour(Behaviour& b);
    void disableBehaviour(Behaviour& b);
    void destroyObjectNow(GameObject& obj);
    void destroyComponentNow(Component& c);
    void runOnDestroy(GameObject& obj);

    EngineConfig config_;
    TimeState time_;
    PrefStore prefs_;
    Random random_;
    ProjectSettings settings_;
    ApplicationState app_;
    std::unique_ptr<RoutineScheduler> routines_;

    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> persistent_;
    Scene* activeScene_ = nullptr;
    int nextSceneHandle_ = 1;

    std::vector<Behaviour*> update_, fixed_, late_;
    int iterating_[3] = {0, 0, 0};
    bool needsCompact_[3] = {false, false, false};
    std::vector<Ref<Behaviour>> pendingStarts_;

    struct PendingDestroy {
        Ref<Object> target;
        double due;
    };
    std::vector<PendingDestroy> pendingDestroys_;

    std::unordered_map<std::type_index, std::unique_ptr<Subsystem>> subsystems_;
    std::vector<Subsystem*> bySlot_;
    // In phase order; replaced (never changed) when a subsystem comes, so a phase walks the list
    // it started with without copying it.
    std::shared_ptr<const std::vector<Subsystem*>> ordered_ = std::make_shared<std::vector<Subsystem*>>();
    double fixedAccumulator_ = 0;
    std::uint64_t hierarchyChanges_ = 0;
    bool quitRequested_ = false;
    bool shutDown_ = false;
    Engine* previous_ = nullptr;
};

} // namespace engine
