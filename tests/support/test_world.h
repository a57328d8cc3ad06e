// A fresh headless engine for one test: a temporary data directory (removed afterwards),
// a fixed seed and a fixed frame time. Tests build objects in code or load small scene
// fixtures and step frames, fixed steps or seconds of game time.
#pragma once

#include "engine/core/engine.h"

#include <memory>
#include <string>

namespace engine::testing {

class TestWorld {
public:
    explicit TestWorld(float frameTime = 1.0f / 60.0f, std::uint64_t seed = 1);
    // Reuses an existing data directory (a "second run" of the game); it is not removed.
    TestWorld(const std::string& dataDir, float frameTime, std::uint64_t seed = 1);
    ~TestWorld();

    Engine& engine() { return *engine_; }
    Engine* operator->() { return engine_.get(); }
    const std::string& dataDir() const { return dataDir_; }
    float frameTime() const { return frameTime_; }

    void step(int frames = 1);
    // Steps whole frames until at least this much unscaled time has passed.
    void stepSeconds(float seconds);
    // Steps frames until the given number of fixed steps has run.
    void stepFixed(int steps);

    GameObject& create(const std::string& name, GameObject* parent = nullptr);

    // Ends this run like the game does (scenes unloaded, prefs flushed) and starts a new
    // engine on the same data directory.
    void restart();

private:
    void makeEngine();
    std::string dataDir_;
    bool ownsDir_ = true;
    float frameTime_;
    std::uint64_t seed_;
    std::unique_ptr<Engine> engine_;
};

// A temporary directory removed with its contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace engine::testing
