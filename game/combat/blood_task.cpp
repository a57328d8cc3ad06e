#include "game/combat/blood_task.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/reflect/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/framework/ui_manager.h"

#include <algorithm>

namespace game {

using namespace engine;

void BloodTask::StartGame() {
    UIManager* hud = UIManager::Instance();
    BloodSlider = hud ? hud->PlayerSlider.get() : nullptr;
    fillImage = hud ? hud->SliderFillImage.get() : nullptr;
    // Without the HUD's bar there is nothing to drain, and nothing could ever run out.
    if (!BloodSlider) {
        Log::warning("BloodTask on '" + gameObject().path() +
                     "': the HUD has no PlayerSlider; the task does not start");
        return;
    }
    if (Image* fill = fillImage.get())
        tween::color(*fill, Color(1.0f, 0.0f, 0.0f, 1.0f), 3.0f).setLoops(-1, LoopType::Yoyo);
    CanDecrease = true;
    drainTarget_ = BloodSlider->value();
    if (Transform* car = CarObject.get())
        car->setParent(nullptr, true);
}

void BloodTask::update() {
    if (!CanDecrease)
        return;
    Slider* bar = BloodSlider.get();
    if (!bar)
        return;
    // The bar eases towards a target that falls at the task's rate, one 0.1 s tween at a time.
    // A tween of its own each frame would leave the older ones pulling the bar back to their
    // stale targets (it would drain at a fraction of the rate, by the frame rate), and a paused
    // game, whose frames take no time, would pile up tweens that never end.
    const float dt = Time::deltaTime();
    if (dt > 0.0f) {
        drainTarget_ = std::min(drainTarget_, bar->value()) - BloodDecreaseSpeed * 0.5f * dt;
        if (!drain_.isActive())
            drain_ = tween::value(*bar, drainTarget_, 0.1f);
    }
    if (bar->value() <= 0.0f)
        OnBloodLose.invoke();
}

KARVOSSA_REFLECT(BloodTask) {
    reflect::Class<BloodTask>("BloodTask")
        .base<Behaviour>()
        .field("BloodDecreaseSpeed", &BloodTask::BloodDecreaseSpeed)
        .field("CanDecrease", &BloodTask::CanDecrease)
        .field("CarObject", &BloodTask::CarObject)
        .field("TaskUI", &BloodTask::TaskUI)
        .field("BloodSlider", &BloodTask::BloodSlider)
        .field("fillImage", &BloodTask::fillImage)
        .field("OnBloodLose", &BloodTask::OnBloodLose)
        .op("StartGame", &BloodTask::StartGame);
}

} // namespace game
