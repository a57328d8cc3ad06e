// The root of the controller scene: where the game finds the player, the owner of the init,
// frame and physics callback lists, and the global switches missions use.
#pragma once

#include "engine/core/callback_list.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

#include <string>

namespace engine {
class Animator;
class TrafficSpawner;
} // namespace engine

namespace game {

class IPlayerControl;

class GameManager : public engine::Behaviour {
public:
    // The registered instance; on a miss (or a destroyed one) the loaded scenes are searched
    // and what is found, possibly nothing, is cached.
    static GameManager* Instance();

    engine::CallbackList m_InitAllBehavior;
    engine::CallbackList m_TickUpdate;
    engine::CallbackList m_FixedTickUpdate;
    engine::Ref<engine::Animator> Player;
    engine::Ref<engine::GameObject> PlayerMesh;
    engine::Ref<engine::Component> shooting; // the player's Shooting controller
    engine::Ref<engine::Component> Controller; // the player's input bridge, an IPlayerControl
    engine::Ref<engine::TrafficSpawner> AICreator;
    bool CanDrive = true;

    void awake() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onDestroy() override;

    void InitAllBehavior();
    void SetControlls(bool value);
    void SetPlayerPosition(engine::Transform* t);
    void TimeScale(float time);
    void Ads();
    void GoogleAnalytic(std::string str);

    // The player's root transform, or null when no player is set up.
    engine::Transform* playerTransform() const;
    // The player's control switch (the Controller), or null.
    IPlayerControl* playerControl() const;

private:
    static engine::Ref<GameManager> s_instance;
};

} // namespace game
