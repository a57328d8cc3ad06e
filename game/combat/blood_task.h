// BloodTask: a mission task in which the player's health bar drains while it runs. StartGame()
// takes the HUD's health bar, makes its fill pulse red, detaches CarObject from its parent and
// starts the drain; every frame after that the bar eases down by BloodDecreaseSpeed × 0.5 per
// second, and once it is empty OnBloodLose is raised, every frame, until the authored reaction
// ends the task (by switching it off).
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace engine {
class Image;
class Slider;
class Transform;
} // namespace engine

namespace game {

class BloodTask : public engine::Behaviour {
public:
    float BloodDecreaseSpeed = 0.0f;
    bool CanDecrease = false;
    engine::Ref<engine::Transform> CarObject;
    engine::Ref<engine::GameObject> TaskUI; // authored; nothing reads it
    engine::Ref<engine::Slider> BloodSlider;
    engine::Ref<engine::Image> fillImage;
    engine::Event OnBloodLose;

    void update() override;

    void StartGame();

private:
    engine::Tween drain_;
    float drainTarget_ = 0.0f;
};

} // namespace game
