// The dealer-level bar on the HUD: every delivery advances it by a fixed step; a full bar raises
// the stored dealer level and fires that level's authored events (which unlock drugs among other
// things). When the dealer mode starts, the events of every level reached so far fire again, so
// that what lives only in memory (the unlocks) comes back. Its small record, the Progresslevels
// entry (a level's authored events), lives here beside it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <vector>

namespace engine {
class Slider;
class Text;
} // namespace engine

namespace game {

struct Progresslevels {
    int LevelNo = -1;
    engine::Event OnLevelReached;        // on reaching the level, and again on every start
    engine::Event OnLevelOneTimeReached; // only at the moment the level is reached
};

class ProgessController : public engine::Behaviour {
public:
    engine::Ref<engine::Slider> ProgressSlider;
    engine::Ref<engine::Text> txtSlider;
    float ProgressValue = 0.25f;
    std::vector<Progresslevels> progessLevel;
    engine::Event OnLevelUpgrade;

    void StartProgress();
    void UpdateProgress();
    void OnProgressComplete();
    void ProgressCheckAfterComeBack();

private:
    engine::Tween step_;
    engine::Tween reset_;
};

} // namespace game
