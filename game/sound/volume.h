// Volume: the stored sound on/off switch ("Volume": 0 on, 1 off) with its two buttons; it sets
// the listener volume when the screen starts and when a button is pressed.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace game {

class Volume : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> OnBtn;
    engine::Ref<engine::GameObject> OffBtn;

    void start() override;
    void VolumeOn();
    void VolumeOff();
    void AutoVolumeDetect();
};

} // namespace game
