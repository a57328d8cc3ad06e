/*
 * Keeps the dealer level in the "DrugLevel" preference and the bar's fill in "SliderProgress", and
 * mirrors both on the HUD. StartProgress takes the HUD's slider and label and restores them from
 * the preferences. UpdateProgress then tweens the slider by one step, and its completion,
 * OnProgressComplete, stores the fill and raises the level when the bar is full.
 */
#include "game/business/progess_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/reflect/reflect.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/business/business_util.h"
#include "game/framework/ui_manager.h"

namespace game {

using engine::Prefs;
using engine::Ref;

namespace {

// Steps of 0.25 from an empty bar give 0.25, 0.5, 0.75 and 1.0, so the fourth one levels up; a
// fill that lands slightly under 1 still counts as full.
constexpr float kFullBar = 0.9f;

std::string levelText(int level) {
    return "Level  " + std::to_string(level);
}

} // namespace

void ProgessController::StartProgress() {
    if (UIManager* hud = UIManager::Instance()) {
        ProgressSlider = hud->ProgressSlider;
        txtSlider = hud->ProgressSliderInsideTxt;
    } else {
        engine::Log::warning("ProgessController on " + gameObject().path() +
                             ": no UIManager is loaded; the dealer-level bar is not shown");
    }
    if (ProgressSlider)
        ProgressSlider->gameObject().setActive(true);
    setLabel(txtSlider.get(), levelText(Prefs::getInt("DrugLevel")));
    if (ProgressSlider)
        ProgressSlider->setValue(Prefs::getFloat("SliderProgress"));
    ProgressCheckAfterComeBack();
}

void ProgessController::ProgressCheckAfterComeBack() {
    const int reached = Prefs::getInt("DrugLevel");
    if (reached < 0)
        return;
    // Going level by level fires the events in rising order, whatever the order of progessLevel: a
    // stored level of 2 fires the entries of 0, then 1, then 2.
    for (int level = 0; level <= reached; ++level)
        for (const Progresslevels& entry : progessLevel)
            if (entry.LevelNo == level)
                entry.OnLevelReached.invoke();
}

void ProgessController::UpdateProgress() {
    if (!ProgressSlider) {
        logMissing(*this, "ProgressSlider", "the dealer level does not rise");
        return;
    }
    // A step that comes while the last one still moves finishes that one first, so that no
    // step is lost and a full bar levels up only once.
    if (step_.isActive())
        step_.complete();
    // Completing step_ may just have raised the level and started reset_, so reset_ is finished
    // second. From 0.75 with a step under way, the bar goes to 1, back to 0, and the new step aims
    // at 0.25.
    if (reset_.isActive())
        reset_.complete();
    Ref<ProgessController> self = this;
    step_ = engine::tween::value(*ProgressSlider, ProgressSlider->value() + ProgressValue, 1.0f)
                .setDelay(0.4f)
                .onComplete([self] {
                    if (self)
                        self->OnProgressComplete();
                });
}

void ProgessController::OnProgressComplete() {
    if (!ProgressSlider)
        return;
    const float value = ProgressSlider->value();
    Prefs::setFloat("SliderProgress", value);
    if (value < kFullBar)
        return;
    const int level = Prefs::getInt("DrugLevel") + 1;
    Prefs::setInt("DrugLevel", level);
    setLabel(txtSlider.get(), levelText(level));
    for (const Progresslevels& entry : progessLevel) {
        if (entry.LevelNo != level)
            continue;
        entry.OnLevelReached.invoke();
        entry.OnLevelOneTimeReached.invoke();
    }
    OnLevelUpgrade.invoke();
    // The empty fill is stored before the bar visibly runs down, so a StartProgress during that
    // second does not restore a full bar. A fill beyond kFullBar is not carried over.
    Prefs::setFloat("SliderProgress", 0.0f);
    reset_ = engine::tween::value(*ProgressSlider, 0.0f, 1.0f);
}

namespace reflect = engine::reflect;

KARVOSSA_REFLECT(ProgessController) {
    reflect::Record<Progresslevels>("Progresslevels")
        .field("LevelNo", &Progresslevels::LevelNo)
        .field("OnLevelReached", &Progresslevels::OnLevelReached)
        .field("OnLevelOneTimeReached", &Progresslevels::OnLevelOneTimeReached);
    reflect::Class<ProgessController>("ProgessController")
        .base<engine::Behaviour>()
        .field("ProgressSlider", &ProgessController::ProgressSlider)
        .field("txtSlider", &ProgessController::txtSlider)
        .field("ProgressValue", &ProgessController::ProgressValue)
        .field("progessLevel", &ProgessController::progessLevel)
        .field("OnLevelUpgrade", &ProgessController::OnLevelUpgrade)
        .op("StartProgress", &ProgessController::StartProgress)
        .op("UpdateProgress", &ProgessController::UpdateProgress)
        .op("OnProgressComplete", &ProgessController::OnProgressComplete)
        .op("ProgressCheckAfterComeBack", &ProgessController::ProgressCheckAfterComeBack);
}

} // namespace game
