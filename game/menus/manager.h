// The scene-event facade of a mission scene: one object that authored events and cut-scene
// signals call to act on the player, the HUD, the camera and the music, which live in the
// controller scene and so cannot be named by the mission scene's own references.
//
// Arming the player's weapons (WeaponAutoEquip, through the shooting controller) joins the
// facade with the firearms.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>

namespace engine {
class TargetGroup;
class Transform;
} // namespace engine

namespace game {

class Manager : public engine::Behaviour {
public:
    // The registered facade: the first live one; a registration whose object was destroyed
    // (a scene change) is replaced by the next facade created.
    static Manager* instance();

    // The player's graph layer that holds the injured posture.
    static constexpr int kInjuredLayer = 4;

    void awake() override;
    void onDestroy() override;

    void PlayerPostionYouWantToSet(engine::Transform* T);
    void AnimationsWantToPlay(std::string T);
    void ChangeScene(std::string Str);
    void PlayBgClip(int no);
    void PlayerMesh(bool b);
    void Focus(bool B);
    void TimeScale(int i);
    void ChangeTargetGroup(engine::TargetGroup* group);
    void SetPlayerInjured();

private:
    static engine::Ref<Manager> s_instance;
};

} // namespace game
