// The environment loader of a mission level: it adds the controller scene to the level and,
// once the game manager is there, starts the level's activities. Its loading panel shows the
// load's progress on a bar and as a percentage when it has them (loadingSlider, loadingText).
#pragma once

#include "engine/core/callback_list.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

#include <memory>
#include <string>

namespace engine {
class SceneLoadOperation;
class Slider;
class Text;
} // namespace engine

namespace game {

class ActivityManager;

class EnvironmentSceneLoadManager : public engine::Behaviour {
public:
    static EnvironmentSceneLoadManager* Instance();

    std::shared_ptr<engine::SceneLoadOperation> operation;
    engine::Ref<engine::GameObject> Loading;
    engine::Ref<engine::Slider> loadingSlider;
    engine::Ref<engine::Text> loadingText;
    engine::Ref<ActivityManager> activityManager;
    // Callbacks run once the level's activities are initialised. Entries whose object has
    // been destroyed (a previous level's) are never called.
    static engine::CallbackList initi;

    void awake() override;
    void start() override;
    void onDestroy() override;

    void Init();
    void LoadScene(std::string str);
    void InitActivities();

private:
    engine::Routine loadRoutine(std::string scene);
    static engine::Ref<EnvironmentSceneLoadManager> s_instance;
};

} // namespace game
