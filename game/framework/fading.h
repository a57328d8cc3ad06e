// The full-screen fade panel of the controller scene, FadeCall for authored fades, and the
// environment loader that adds the controller scene to a mission level and starts its activity.
#pragma once

#include "engine/core/callback_list.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"

#include <memory>
#include <string>

namespace engine {
class FadeGroup;
class SceneLoadOperation;
} // namespace engine

namespace game {

class ActivityManager;

// The value is also the fade's target alpha.
enum class FadingMode { FadeOut = 0, FadeIn = 1 };

class Fading : public engine::Behaviour {
public:
    static Fading* Instance();

    bool InitFromGameManager = true;
    engine::Ref<engine::FadeGroup> Fader;
    bool FadeOutOnLoad = false;
    engine::Event OnFadeEnd;

    void awake() override;
    void start() override;
    void onDestroy() override;

    void Init();
    void DoFading(FadingMode Mode, float Speed, float wait);
    void DoFadingDo();

private:
    engine::Routine fade(FadingMode mode, float speed, float wait);
    engine::RoutineHandle running_;
    static engine::Ref<Fading> s_instance;
};

class FadeCall : public engine::Behaviour {
public:
    FadingMode Mode = FadingMode::FadeOut;
    float Speed = 1.0f;
    float wait = 1.0f;
    void Fade();
};

class EnvironmentSceneLoadManager : public engine::Behaviour {
public:
    static EnvironmentSceneLoadManager* Instance();

    std::shared_ptr<engine::SceneLoadOperation> operation;
    engine::Ref<engine::GameObject> Loading;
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
