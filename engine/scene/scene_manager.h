// The scene manager: loads scene files by name or build index, single or additive, now or
// asynchronously, keeps the persistent scene (objects that survive scene changes), the active
// scene, reloads and unloads. The build order is content/build.json ({"scenes": [names]}).
//
// A load makes the scene's objects without lifecycle calls and switches the scene in at the
// end of the frame: a single load first unloads every other loaded scene (never the
// persistent one), then the new scene wakes up (awake, onEnable, depth-first) and becomes the
// active one. Every switch-in sets the time scale back to 1. A scene file that fails to load
// is refused whole with one error line naming the file, the object path and the field; what
// was loaded before stays.
//
// An asynchronous load makes its objects over several frames, at most objectsPerFrame() each
// frame (at the end of the frame); progress is the share made × 0.9. The frame after the last
// object is made the scene is switched in and the load reports done, so a caller polling once
// per frame sees 0.9 at least once.
#pragma once

#include "engine/core/engine.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class LoadSceneMode { Single, Additive };

class SceneBuilder;

class SceneLoadOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    const std::string& sceneName() const { return name_; }
    // The scene once it has been made (null before, and after a failure).
    Scene* scene() const { return scene_; }

private:
    friend class SceneManager;
    std::string name_;
    int buildIndex_ = -1;
    LoadSceneMode mode_ = LoadSceneMode::Single;
    bool async_ = false;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
    bool built_ = false;
    std::string error_;
    Scene* scene_ = nullptr;
    std::unique_ptr<SceneBuilder> builder_;
};

class SceneManager final : public Subsystem {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager() override;
    static SceneManager& of(Engine& engine) { return engine.subsystem<SceneManager>(); }
    // The running engine's scene manager.
    static SceneManager& instance();

    // Where scenes, templates and assets are read from (the engine's content folder unless
    // set; tests point it at their fixtures).
    const std::string& contentDir() const { return contentDir_; }
    void setContentDir(std::string dir);

    // The build order from build.json (read on first use).
    const std::vector<std::string>& buildScenes();
    int sceneCountInBuild() { return static_cast<int>(buildScenes().size()); }
    int buildIndexOf(const std::string& name);
    std::string sceneNameAt(int buildIndex);
    // Whether a scene of that name can be loaded (in the build or present as a file).
    bool sceneExists(const std::string& name);

    // Loads made now and switched in at the end of the frame. The operation is never null: an
    // unknown scene or a file that fails to load logs one error line and reports failed()
    // (and never done).
    std::shared_ptr<SceneLoadOperation> loadScene(const std::string& name,
                                                  LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<SceneLoadOperation> loadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // Loads made over several frames; a file error is found (and reported) on the way.
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(const std::string& name,
                                                       LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(int buildIndex,
                                                       LoadSceneMode mode = LoadSceneMode::Single);
    // Loads the active scene again by its build index (by name when it has none).
    std::shared_ptr<SceneLoadOperation> reloadActiveScene();
    // Unloads a loaded scene at the end of the frame; false when none has that name.
    bool unloadScene(const std::string& name);

    // Switches in the loads that are made and carries out pending unloads now. For start-up
    // and tests, outside a frame.
    void finishPendingNow();

    Scene* activeScene() const { return engine_.activeScene(); }
    bool setActiveScene(Scene* scene);
    // A scene of that name that is loaded (not still loading or unloading), or null.
    Scene* loadedScene(const std::string& name) const;
    Scene& persistentScene() { return engine_.persistentScene(); }
    // Moves an object's root to the persistent scene, which single loads leave alone.
    void keepAcrossLoads(GameObject& obj) { engine_.markPersistent(obj); }

    int objectsPerFrame() const { return objectsPerFrame_; }
    void setObjectsPerFrame(int n) { objectsPerFrame_ = n > 0 ? n : 1; }
    bool loadsPending() const { return !pending_.empty() || !unloads_.empty(); }

    int order() const override { return 100; }
    void endOfFrame() override;
    void shutdown() override;

private:
    std::shared_ptr<SceneLoadOperation> start(const std::string& name, int buildIndex, LoadSceneMode mode,
                                              bool async);
    std::string sceneFile(const std::string& name) const;
    bool buildSome(SceneLoadOperation& op, std::size_t budget);
    void fail(SceneLoadOperation& op, const std::string& error);
    void switchIn(SceneLoadOperation& op);
    void process(bool atEndOfFrame);

    Engine& engine_;
    std::string contentDir_;
    bool buildRead_ = false;
    std::vector<std::string> build_;
    std::vector<std::shared_ptr<SceneLoadOperation>> pending_;
    std::vector<std::string> unloads_;
    int objectsPerFrame_ = 256;
};

} // namespace engine
