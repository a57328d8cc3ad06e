// A test world whose scene manager reads the scene tests' fixture content.
#pragma once

#include "engine/scene/scene_manager.h"
#include "tests/engine/scene/scene_test_types.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace scenetest {

class SceneTest : public ::testing::Test {
protected:
    SceneTest() {
        registerTypes();
        scenes().setContentDir(fixtures());
        Holder::Instance = nullptr;
        Recorder::log.clear();
    }

    SceneManager& scenes() { return SceneManager::of(world.engine()); }
    // Loads a scene and switches it in at once, as at start-up.
    Scene* loadNow(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single) {
        auto op = scenes().loadScene(name, mode);
        scenes().finishPendingNow();
        return op->scene();
    }
    template <class T> T* component(const std::string& path) {
        GameObject* g = world->findByPath(path);
        return g ? g->getComponent<T>() : nullptr;
    }

    engine::testing::TestWorld world;
};

} // namespace scenetest
